#include "pixprep/commands.hpp"

#include <span>
#include <vector>

#include "files/whole_files.hpp"
#include "graphics/clip_file.hpp"
#include "pixprep/bmp_writer.hpp"
#include "pixprep/clip_pixels.hpp"
#include "pixprep/fit.hpp"
#include "pixprep/picture_decoder.hpp"
#include "pixprep/png_writer.hpp"
#include "pixprep/thumbnail.hpp"

namespace pixprep {

namespace {

int fail(std::ostream& errors, const std::string& name, const std::string& reason) {
  errors << "pixprep: " << name << ": " << reason << '\n';
  return exit_failure;
}

// The picture in display indexes. A palette picture that is neither scaled nor dithered goes
// through its colour table, so each of its colours maps once, exactly when it is one of the
// display colours; otherwise its colours go the true-colour way.
IndexedImage to_display(Picture picture, Dithering dithering, Fitting fitting) {
  if (auto* indexed = std::get_if<IndexedImage>(&picture)) {
    if (dithering == Dithering::none && fitting == Fitting::as_is) return remap_to_display(*indexed);
    picture = expand(*indexed);
  }
  RgbImage& rgb = std::get<RgbImage>(picture);
  if (fitting == Fitting::fit_screen) {
    const Size size = fit_to_screen(Size{rgb.width, rgb.height});
    if (size != Size{rgb.width, rgb.height}) rgb = resample(rgb, size);
  }
  return map_to_display(rgb, dithering);
}

// Files over this are refused before they are decoded.
constexpr std::size_t max_input_bytes = std::size_t{256} << 20;

Expected<Picture> load(const std::string& name) {
  const Expected<std::vector<std::uint8_t>> file = files::read_whole_file(name, max_input_bytes, files::Accept::streams_too);
  if (!file.ok()) return file.failed();
  return decode_picture(file.value());
}

}  // namespace

int picture_to_bmp(const std::string& input, const std::string& output, Dithering dithering, Fitting fitting,
                   std::ostream& errors) {
  Expected<Picture> picture = load(input);
  if (!picture.ok()) return fail(errors, input, picture.error());
  const IndexedImage display = to_display(std::move(picture.value()), dithering, fitting);
  if (const auto written = files::replace_file(output, {encode_bmp(display)}); !written.ok())
    return fail(errors, output, written.error());
  if (display.width > screen_width || display.height > screen_height)
    errors << "pixprep: " << output << ": note: " << display.width << " x " << display.height
           << " is larger than the 640 x 350 screen; pixnab shows only part of it (--fit scales it)\n";
  return exit_ok;
}

int clip_to_png(const std::string& input, const std::string& output, std::uint32_t max_side, std::ostream& errors) {
  const Expected<std::vector<std::uint8_t>> clip = clip::read_clip_file(input);
  if (!clip.ok()) return fail(errors, input, clip.error());
  const std::vector<std::uint8_t> png = encode_png(shrink_to_fit(unpack_clip(clip.value()), max_side));
  if (png.empty()) return fail(errors, output, "the PNG encoder failed");
  if (const auto written = files::replace_file(output, {png}); !written.ok()) return fail(errors, output, written.error());
  return exit_ok;
}

int picture_to_clip(const std::string& input, const std::string& output, Dithering dithering, std::ostream& errors) {
  Expected<Picture> picture = load(input);
  if (!picture.ok()) return fail(errors, input, picture.error());
  const Expected<std::vector<std::uint8_t>> clip =
      pack_clip(to_display(std::move(picture.value()), dithering, Fitting::as_is));
  if (!clip.ok()) return fail(errors, input, clip.error());
  const std::vector<std::uint8_t>& block = clip.value();
  if (const auto written = clip::write_clip_file(output, static_cast<std::uint32_t>(block.size()), block); !written.ok())
    return fail(errors, output, written.error());
  return exit_ok;
}

}  // namespace pixprep
