/*
 * Fixes one glibc allocator threshold; with other C libraries it does nothing.
 */
#include "pc/host/sdl_memory.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pc::sdl {

void keep_large_blocks_returnable() {
#if defined(__GLIBC__)
  constexpr int mapped_from_bytes = 256 * 1024;
  // Setting any value also switches off glibc's own adjustment of it.
  mallopt(M_MMAP_THRESHOLD, mapped_from_bytes);
#endif
}

}  // namespace pc::sdl
