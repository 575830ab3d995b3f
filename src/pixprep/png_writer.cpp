/*
 * Encodes a picture as a PNG in memory: an indexed one is first expanded to colours, then the
 * pixels are packed as RGB bytes and handed to stb_image_write.
 */
#include "pixprep/png_writer.hpp"

#include <stb_image_write.h>

#include "pixprep/rendering/colour_mapping.hpp"

namespace pixprep {

namespace {

// The encoder's write callback; `context` is the output vector. Appending keeps the bytes in order
// however many calls deliver them.
void append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

base::Expected<std::vector<std::uint8_t>> encode_png(const IndexedImage& picture) {
  return encode_png(expand(picture));
}

base::Expected<std::vector<std::uint8_t>> encode_png(const RgbImage& picture) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(picture.pixels.size() * 3);
  for (const Rgb& c : picture.pixels) rgb.insert(rgb.end(), {c.r, c.g, c.b});
  std::vector<std::uint8_t> out;
  const int width = static_cast<int>(picture.width);
  if (!stbi_write_png_to_func(append, &out, width, static_cast<int>(picture.height), 3, rgb.data(), width * 3))
    return base::Error{"the PNG encoder failed"};
  return out;
}

}  // namespace pixprep
