#include "pixprep/conversion.hpp"

#include <optional>
#include <string>

#include "pixprep/bmp_writer.hpp"
#include "pixprep/rendering/display_colours.hpp"
#include "pixprep/fit.hpp"
#include "pixprep/picture_decoder.hpp"
#include "pixprep/streamed_pictures.hpp"

namespace pixprep {

namespace {

std::optional<Size> target_size(Fitting fitting, Size picture) {
  switch (fitting) {
    case Fitting::as_is: return std::nullopt;
    case Fitting::fit_screen: return fit_to_screen(picture);
    case Fitting::shrink_to_screen: return shrink_to_screen(picture);
  }
  return std::nullopt;
}

}  // namespace

// A palette picture that is neither scaled nor dithered goes through its colour table, so
// each of its colours maps once, exactly when it is one of the display colours; otherwise its
// colours go the true-colour way.
Expected<IndexedImage> convert_picture(std::span<const std::uint8_t> file, const ConversionOptions& options) {
  const Rgb background = display_colours()[options.background & 0x0F];
  // A JPEG or PNG over the limit is never held whole: with a fitting it is scaled down as it
  // is read; without one it could only be kept at its own size, and is refused.
  if (const std::optional<Size> size = streamed_picture_size(file);
      size && std::uint64_t{size->width} * size->height > max_pixels) {
    if (options.fitting == Fitting::as_is)
      return Error{"its " + std::to_string(size->width) + " x " + std::to_string(size->height) +
                   " pixels are more than the " + std::to_string(max_pixels) +
                   " pixels pixprep takes at their own size (--fit scales it down as it reads it)"};
    Expected<RgbImage> shrunk =
        decode_shrunk(file, [&](Size picture) { return *target_size(options.fitting, picture); }, background);
    if (!shrunk.ok()) return shrunk.failed();
    return map_to_display(shrunk.value(), options.dithering);
  }
  Expected<Picture> decoded = decode_picture(file, background);
  if (!decoded.ok()) return decoded.failed();
  Picture& picture = decoded.value();
  if (auto* indexed = std::get_if<IndexedImage>(&picture)) {
    if (options.dithering == Dithering::none && options.fitting == Fitting::as_is) return remap_to_display(*indexed);
    picture = expand(*indexed);
  }
  RgbImage& rgb = std::get<RgbImage>(picture);
  if (const auto size = target_size(options.fitting, Size{rgb.width, rgb.height});
      size && *size != Size{rgb.width, rgb.height})
    rgb = resample(rgb, *size);
  return map_to_display(rgb, options.dithering);
}

Expected<std::vector<std::uint8_t>> convert_to_bmp(std::span<const std::uint8_t> file,
                                                   const ConversionOptions& options) {
  Expected<IndexedImage> picture = convert_picture(file, options);
  if (!picture.ok()) return picture.failed();
  return encode_bmp(picture.value());
}

}  // namespace pixprep
