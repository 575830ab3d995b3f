#pragma once
// libpng reports an error by jumping back to where setjmp was last called on its struct; every
// reader and writer of pixprep's runs its libpng calls through here, so that a jump returns
// false instead of leaving the program. Only trivially destroyed objects may live in the frames
// a jump leaves.
#include <csetjmp>

#include <png.h>

namespace pixprep {

template <typename Calls>
bool png_guarded(png_structp png, Calls&& calls) {
  if (setjmp(png_jmpbuf(png))) return false;
  calls();
  return true;
}

}  // namespace pixprep
