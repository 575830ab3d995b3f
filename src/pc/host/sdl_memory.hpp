#pragma once
// The one allocator setting of the window host.

namespace pc::sdl {

// The window's textures (up to 6 MB each at the default size) are freed and made again at every
// change between the text screen and graphics. glibc raises its threshold for giving such
// blocks their own mapping each time one is freed, after which they come from the heap, which
// it rarely shrinks: the peak memory would grow with every clip saved. A fixed threshold keeps
// them mapped, and returned when freed. Called before the window makes its first texture.
void keep_large_blocks_returnable();

}  // namespace pc::sdl
