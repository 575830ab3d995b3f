// The native build's library formats, each recognised by its signature.
#include "pixprep/reading/library_pictures.hpp"

#include "pixprep/reading/libraries/gif_reader.hpp"
#include "pixprep/reading/libraries/jpeg_reader.hpp"
#include "pixprep/reading/libraries/png_reader.hpp"
#include "pixprep/reading/libraries/tiff_reader.hpp"
#include "pixprep/reading/libraries/webp_reader.hpp"
#include "pixprep/reading/picture_signatures.hpp"

namespace pixprep {

// The first signature that matches decides: an error from that reader goes back to the caller as
// it is, and no other format is tried.
std::optional<Expected<PictureReaderPointer>> open_library_picture(std::span<const std::uint8_t> file) {
  if (looks_like_jpeg(file)) return open_jpeg(file);
  if (looks_like_png(file)) return open_png(file);
  if (looks_like_gif(file)) return open_gif(file);
  if (looks_like_webp(file)) return open_webp(file);
  if (looks_like_tiff(file)) return open_tiff(file);
  // An empty optional means no signature matched, which callers can tell apart from a held error.
  return std::nullopt;
}

}  // namespace pixprep
