#pragma once
// GIF pictures, decoded by giflib: the first frame, laid on the picture's canvas (what lies
// outside the frame is transparent), its transparent colour honoured. Rows are read as they
// come; an interlaced frame, whose rows come in four passes, is read whole first.
#include <cstdint>
#include <span>

#include "pixprep/reading/picture_reader.hpp"

namespace pixprep {

// The bytes must outlive the reader.
Expected<PictureReaderPointer> open_gif(std::span<const std::uint8_t> file);

}  // namespace pixprep
