/*
 * Turns a file's bytes into a picture, trying the palette bitmap reader first and stb_image for
 * what that reader declines. A palette bitmap keeps its indexes; the rest becomes RGB, each pixel
 * laid over the background. A failure on either path comes back as a reason.
 */
#include "pixprep/picture_decoder.hpp"

#include <stb_image.h>

#include <limits>
#include <memory>
#include <string>

#include "pixprep/palette_bitmap.hpp"

namespace pixprep {

namespace {

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

Expected<Picture> refused(std::string reason) { return Expected<Picture>::failure(std::move(reason)); }

// stb's reason, which may quote bytes of the damaged file (a PNG chunk type): only printable
// ASCII of it reaches the terminal.
std::string decoder_reason() {
  std::string reason = stbi_failure_reason() ? stbi_failure_reason() : "unknown error";
  // Works for signed and unsigned char alike: byte 0x80 is -128, below 0x20, or 128, above 0x7E.
  for (char& c : reason)
    if (c < 0x20 || c > 0x7E) c = '?';
  return reason;
}

}  // namespace

Expected<Picture> decode_picture(std::span<const std::uint8_t> file, Rgb background) {
  if (file.empty()) return refused("the file is empty");
  // A damaged palette bitmap is refused here and not retried with stb_image.
  if (auto palette = read_palette_bitmap(file)) {
    if (!palette->ok()) return refused(palette->error());
    return Picture(std::move(palette->value()));
  }
  if (file.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return refused("the file is too large to decode");
  const auto size = static_cast<int>(file.size());

  int width = 0, height = 0, channels = 0;
  // Reads only the header, so the pixel limit below is applied before the picture is decoded.
  if (!stbi_info_from_memory(file.data(), size, &width, &height, &channels))
    return refused("not a picture pixprep can read (" + decoder_reason() + ")");
  if (width <= 0 || height <= 0) return refused("the picture is empty");
  // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32.
  if (std::uint64_t(width) * std::uint64_t(height) > max_pixels)
    return refused("its " + std::to_string(width) + " x " + std::to_string(height) + " pixels are more than the " +
                   std::to_string(max_pixels) + " pixels pixprep takes");

  constexpr int rgba = 4;
  // Asking for four channels makes stb supply an opacity of 255 where the file has none.
  std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(file.data(), size, &width, &height, &channels, rgba));
  if (!pixels) return refused("cannot decode it (" + decoder_reason() + ")");

  RgbImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
  image.pixels.resize(std::size_t{image.width} * image.height);
  const stbi_uc* p = pixels.get();
  for (Rgb& out : image.pixels) {
    out = laid_over(p[0], p[1], p[2], p[3], background);
    p += rgba;
  }
  return Picture(std::move(image));
}

}  // namespace pixprep
