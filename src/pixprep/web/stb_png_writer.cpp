// The web page's PNG writer: its build has no libpng, so stb_image_write writes the page's
// clip previews, as 8-bit RGB (stb writes no indexed PNGs) or RGBA.
#include "pixprep/writing/png_writer.hpp"

#include <stb_image_write.h>

#include "pixprep/rendering/colour_mapping.hpp"

namespace pixprep {

namespace {

using Bytes = std::vector<std::uint8_t>;

void append(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

base::Expected<Bytes> encoded(Size size, int channels, const std::uint8_t* pixels) {
  Bytes out;
  const int width = static_cast<int>(size.width);
  if (!stbi_write_png_to_func(append, &out, width, static_cast<int>(size.height), channels, pixels, width * channels))
    return base::Error{"the PNG encoder failed"};
  return out;
}

}  // namespace

base::Expected<Bytes> encode_png(const IndexedImage& picture, PngColours) { return encode_png(expand(picture)); }

base::Expected<Bytes> encode_png(const RgbImage& picture) {
  Bytes rgb;
  rgb.reserve(picture.pixels.size() * 3);
  for (const Rgb& c : picture.pixels) rgb.insert(rgb.end(), {c.r, c.g, c.b});
  return encoded(Size{picture.width, picture.height}, 3, rgb.data());
}

base::Expected<Bytes> encode_png_rgba(Size size, std::span<const std::uint8_t> rgba) {
  if (rgba.size() != std::size_t{size.width} * 4 * size.height)
    return base::Error{"the pixels do not fill the picture"};
  return encoded(size, 4, rgba.data());
}

}  // namespace pixprep
