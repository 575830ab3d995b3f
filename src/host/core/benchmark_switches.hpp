#pragma once
// Switches a benchmark build turns on (bench/README.md); in every other build they do nothing.
#include "base/exit_status.hpp"
#include "pc/halt.hpp"

namespace pc {

// FIRST_FRAME_EXIT: the program ends with status 0 as soon as its first frame is shown, so
// that its start-up is measured up to the picture.
inline void end_if_measuring_first_frame() {
#if defined(FIRST_FRAME_EXIT)
  throw Halt{base::exit_ok};
#endif
}

}  // namespace pc
