// The web page's library formats. The page's worker has the browser decode every picture it
// shows (JPEG, PNG, GIF, WebP and more) and hands pixprep the pixels; only what the browser
// could not decode comes here as bytes. The page holds no decoder of its own for those
// formats (a second decoder of outside files is only more to trust), so a file that begins as
// one of them is one the browser found damaged, and a TIFF one the page does not read.
#include "pixprep/reading/damage.hpp"
#include "pixprep/reading/library_pictures.hpp"
#include "pixprep/reading/picture_signatures.hpp"

namespace pixprep {

namespace {

// The browser's format the bytes begin as.
const char* browser_format(std::span<const std::uint8_t> file) {
  if (looks_like_jpeg(file)) return "JPEG";
  if (looks_like_png(file)) return "PNG";
  if (looks_like_gif(file)) return "GIF";
  if (looks_like_webp(file)) return "WebP";
  return nullptr;
}

}  // namespace

std::optional<Expected<PictureReaderPointer>> open_library_picture(std::span<const std::uint8_t> file) {
  if (const char* format = browser_format(file)) return Expected<PictureReaderPointer>(Error{damaged(format)});
  if (looks_like_tiff(file)) return Expected<PictureReaderPointer>(Error{unsupported("a TIFF picture")});
  return std::nullopt;
}

}  // namespace pixprep
