// The web page's library formats. The page's worker has the browser decode every picture it
// shows (JPEG, PNG, GIF, WebP and more) and hands pixprep the pixels; only what the browser
// could not decode comes here as bytes. The page holds no decoder of its own for those
// formats (a second decoder of outside files is only more to trust), so a file that begins as
// one of them is one the browser found damaged, and a TIFF one the page does not read.
#include <cstring>

#include "pixprep/reading/damage.hpp"
#include "pixprep/reading/library_pictures.hpp"

namespace pixprep {

namespace {

bool begins_with(std::span<const std::uint8_t> file, std::size_t at, const char* bytes, std::size_t count) {
  return file.size() >= at + count && std::memcmp(file.data() + at, bytes, count) == 0;
}

// The browser's format the bytes begin as.
const char* browser_format(std::span<const std::uint8_t> file) {
  if (begins_with(file, 0, "\xFF\xD8\xFF", 3)) return "JPEG";
  if (begins_with(file, 0, "\x89PNG\r\n\x1a\n", 8)) return "PNG";
  if (begins_with(file, 0, "GIF87a", 6) || begins_with(file, 0, "GIF89a", 6)) return "GIF";
  if (begins_with(file, 0, "RIFF", 4) && begins_with(file, 8, "WEBP", 4)) return "WebP";
  return nullptr;
}

bool is_tiff(std::span<const std::uint8_t> file) {
  return begins_with(file, 0, "II\x2a\x00", 4) || begins_with(file, 0, "MM\x00\x2a", 4);
}

}  // namespace

std::optional<Expected<PictureReaderPointer>> open_library_picture(std::span<const std::uint8_t> file) {
  if (const char* format = browser_format(file)) return Expected<PictureReaderPointer>(Error{damaged(format)});
  if (is_tiff(file)) return Expected<PictureReaderPointer>(Error{unsupported("a TIFF picture")});
  return std::nullopt;
}

}  // namespace pixprep
