// The web page's library formats. Its build has none of the field's libraries (no libjpeg,
// libpng or giflib for emscripten here), so until the page hands pixprep the pixels the
// browser decoded (reading/decoded_pixels.hpp), JPEG, PNG and GIF are decoded whole by
// stb_image and given as rows; WebP and TIFF are not read here.
#include "pixprep/reading/library_pictures.hpp"

#include <stb_image.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "pixprep/reading/damage.hpp"

namespace pixprep {

namespace {

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

class StbPicture final : public PictureReader {
 public:
  StbPicture(Size size, std::unique_ptr<stbi_uc, StbFree> rgba) : size_(size), rgba_(std::move(rgba)) {}
  Size stored_size() const override { return size_; }
  Expected<void> read_row(std::span<Rgba> row) override {
    const stbi_uc* from = rgba_.get() + std::size_t{size_.width} * 4 * next_row_++;
    for (std::size_t x = 0; x < size_.width; ++x, from += 4) row[x] = Rgba{from[0], from[1], from[2], from[3]};
    return {};
  }

 private:
  Size size_;
  std::unique_ptr<stbi_uc, StbFree> rgba_;
  std::uint32_t next_row_ = 0;
};

// The format the bytes begin as, of those stb decodes here.
const char* stb_format(std::span<const std::uint8_t> file) {
  if (file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF) return "JPEG";
  if (file.size() >= 8 && std::memcmp(file.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return "PNG";
  if (file.size() >= 6 && std::memcmp(file.data(), "GIF8", 4) == 0) return "GIF";
  return nullptr;
}

}  // namespace

std::optional<Expected<PictureReaderPointer>> open_library_picture(std::span<const std::uint8_t> file) {
  const char* format = stb_format(file);
  if (!format) return std::nullopt;
  if (file.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return Expected<PictureReaderPointer>(Error{"the file is too large to decode"});
  const auto bytes = static_cast<int>(file.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(file.data(), bytes, &width, &height, &channels) || width <= 0 || height <= 0)
    return Expected<PictureReaderPointer>(Error{damaged(format)});
  if (std::uint64_t(width) * std::uint64_t(height) > max_pixels)
    return Expected<PictureReaderPointer>(Error{"its " + std::to_string(width) + " x " + std::to_string(height) +
                                                " pixels are more than the " + std::to_string(max_pixels) +
                                                " pixels pixprep takes here"});
  std::unique_ptr<stbi_uc, StbFree> rgba(stbi_load_from_memory(file.data(), bytes, &width, &height, &channels, 4));
  if (!rgba) return Expected<PictureReaderPointer>(Error{damaged(format)});
  const Size size{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
  return Expected<PictureReaderPointer>(PictureReaderPointer(std::make_unique<StbPicture>(size, std::move(rgba))));
}

}  // namespace pixprep
