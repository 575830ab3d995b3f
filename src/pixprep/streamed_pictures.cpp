#include "pixprep/streamed_pictures.hpp"

#include <string>

// The web page's build has neither libjpeg nor libpng; there, no picture is streamed and
// pictures over the limit are refused as any other.
#if PIXPREP_STREAMED_PICTURES
#include "pixprep/jpeg_rows.hpp"
#include "pixprep/png_rows.hpp"
#endif

namespace pixprep {

std::optional<Size> streamed_picture_size(std::span<const std::uint8_t> file) {
#if PIXPREP_STREAMED_PICTURES
  if (auto size = jpeg_size(file)) return size;
  return png_size(file);
#else
  (void)file;
  return std::nullopt;
#endif
}

Expected<RgbImage> decode_shrunk(std::span<const std::uint8_t> file, const TargetSize& target, Rgb background) {
  const std::optional<Size> size = streamed_picture_size(file);
  if (!size) return Error{"not a JPEG or PNG picture pixprep can scale down as it reads it"};
  if (size->width == 0 || size->height == 0) return Error{"the picture is empty"};
  if (std::uint64_t{size->width} * size->height > max_streamed_pixels)
    return Error{"its " + std::to_string(size->width) + " x " + std::to_string(size->height) +
                 " pixels are more than the " + std::to_string(max_streamed_pixels) + " pixels pixprep scales down"};
#if PIXPREP_STREAMED_PICTURES
  // The size check above read the header, so the kind is known; a JPEG cannot be a PNG.
  if (jpeg_size(file)) return shrink_jpeg(file, target);
  return shrink_png(file, target, background);
#else
  (void)target;
  (void)background;
  return Error{"not a JPEG or PNG picture pixprep can scale down as it reads it"};
#endif
}

}  // namespace pixprep
