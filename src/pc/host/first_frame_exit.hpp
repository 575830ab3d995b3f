#pragma once
// The benchmarks' one switch in the programs: built with FIRST_FRAME_EXIT (a CMake option, off
// in every other build), a program ends as soon as its first frame is on the screen, so that
// bench/ can time the start-up and measure the memory at that point.
#include "base/exit_status.hpp"
#include "pc/halt.hpp"

namespace pc {

inline void end_here_if_first_frame_exit() {
#if defined(FIRST_FRAME_EXIT)
  throw Halt{base::exit_ok};
#endif
}

}  // namespace pc
