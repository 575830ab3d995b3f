// The process's allocator, set once before the first window. The window's surface (about 5 MB
// at the default size, 8 MB in full screen) is made again at every change of the window's size
// when the window system has no shared memory to lend. glibc raises its threshold for giving
// such blocks their own mapping each time one is freed, after which they come from the heap,
// which it rarely shrinks: the peak memory would grow with every size. A fixed threshold keeps
// them mapped, and returned when freed.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "host/sdl/sdl_host.hpp"

namespace pc::sdl {

void keep_large_blocks_returnable() {
#if defined(__GLIBC__)
  constexpr int mapped_from_bytes = 256 * 1024;
  mallopt(M_MMAP_THRESHOLD, mapped_from_bytes);
#endif
}

}  // namespace pc::sdl
