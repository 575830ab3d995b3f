// pixprep's side of the page, the module the page's worker loads (convert-worker.js) the first
// time a picture needs converting or a clip making into a PNG, so that the programs' own
// module stays small: a clip to a PNG as `pixprep png` writes it, and the conversions of
// pictures given as bytes, each handed back as bytes. Messages go to standard error, which the
// worker hands to the page. No streams and no files: the module needs neither (and is the
// smaller for it).
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graphics/clip_file.hpp"
#include "pixprep/commands/command_line.hpp"
#include "pixprep/commands/commands.hpp"
#include "pixprep/conversion.hpp"
#include "pixprep/reading/bmp_reader.hpp"
#include "pixprep/rendering/display_colours.hpp"
#include "pixprep/scaling/fit.hpp"
#include "pixprep/writing/bmp_writer.hpp"

namespace {

// One line of standard error.
void report(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
}

// The page's names for the ways of rendering, those of pixprep's --dither.
std::optional<pixprep::Dithering> dithering_named(const char* name) {
  const std::optional<pixprep::Dithering> dithering = pixprep::dithering_named(name);
  if (!dithering) report(std::string("unknown way of rendering: ") + name);
  return dithering;
}

// The bytes handed to the page in a block of its own, which it frees; their count in `size`.
std::uint8_t* hand_over(const std::vector<std::uint8_t>& bytes, std::uint32_t* size) {
  auto* block = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
  if (block == nullptr) {
    report("not enough memory for the converted picture");
    return nullptr;
  }
  std::memcpy(block, bytes.data(), bytes.size());
  *size = static_cast<std::uint32_t>(bytes.size());
  return block;
}

}  // namespace

extern "C" {

// A clip file's bytes to a PNG in the display colours, as `pixprep png` writes it: its preview
// and its export. The PNG, or nothing with the reason on standard error.
EMSCRIPTEN_KEEPALIVE std::uint8_t* web_clip_to_png(const std::uint8_t* file, std::uint32_t length,
                                                   std::uint32_t* size) {
  const base::Expected<std::vector<std::uint8_t>> clip = clip::parse_clip(std::span(file, length));
  if (!clip.ok()) {
    report(clip.error());
    return nullptr;
  }
  const base::Expected<std::vector<std::uint8_t>> png = pixprep::clip_png(clip.value(), pixprep::PngOptions{});
  if (!png.ok()) {
    report(png.error());
    return nullptr;
  }
  return hand_over(png.value(), size);
}

// The size --fit gives a picture of width x height, as width * 65536 + height (both fit in
// 16 bits: at most 640 x 350), so the page can have the browser shrink a large one first.
EMSCRIPTEN_KEEPALIVE std::uint32_t web_fit_size(std::uint32_t width, std::uint32_t height) {
  const pixprep::Size fitted = pixprep::fit_to_screen({width, height});
  return fitted.width << 16 | fitted.height;
}

// A picture the browser decoded, `width` x `height` RGBA pixels, which the browser may have
// shrunk from the picture's own `full_width` x `full_height`: fitted to the screen as --fit
// fits that picture, transparent pixels over black, rendered to the display colours by
// `method`. The bitmap pixnab draws, or nothing with the reason on standard error.
EMSCRIPTEN_KEEPALIVE std::uint8_t* web_rgba_to_bmp(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height,
                                                   std::uint32_t full_width, std::uint32_t full_height,
                                                   const char* method, std::uint32_t* size) {
  const std::optional<pixprep::Dithering> dithering = dithering_named(method);
  if (!dithering) return nullptr;
  if (width == 0 || height == 0 || full_width == 0 || full_height == 0) {
    report("the picture has no pixels");
    return nullptr;
  }
  pixprep::RgbImage picture{width, height, {}};
  picture.pixels.reserve(std::size_t{width} * height);
  const pixprep::Rgb black = pixprep::display_colours()[0];
  for (std::size_t at = 0; at < std::size_t{width} * height * 4; at += 4)
    picture.pixels.push_back(pixprep::laid_over(rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3], black));
  const pixprep::Size fitted = pixprep::fit_to_screen({full_width, full_height});
  if (fitted != pixprep::Size{width, height}) picture = pixprep::resample(picture, fitted);
  return hand_over(pixprep::encode_bmp(pixprep::map_to_display(picture, *dithering)), size);
}

// A picture file's bytes converted by pixprep's own readers, for pictures the browser does
// not show and for a palette bitmap converted with its own colours: fitted to the screen when
// `fit` is not 0, else at its own size. The bitmap, or nothing with the reason on standard error.
EMSCRIPTEN_KEEPALIVE std::uint8_t* web_file_to_bmp(const std::uint8_t* file, std::uint32_t length, int fit,
                                                   const char* method, std::uint32_t* size) {
  const std::optional<pixprep::Dithering> dithering = dithering_named(method);
  if (!dithering) return nullptr;
  pixprep::ConversionOptions options;
  options.dithering = *dithering;
  options.fitting = fit != 0 ? pixprep::Fitting::fit_screen : pixprep::Fitting::as_is;
  base::Expected<std::vector<std::uint8_t>> bitmap = pixprep::convert_to_bmp(std::span(file, length), options);
  if (!bitmap.ok()) {
    report(bitmap.error());
    return nullptr;
  }
  return hand_over(bitmap.value(), size);
}

// 1 when the file is a palette bitmap whose colour table is not the display palette (so
// pixnab, which never reads the table, shows it in other colours than its own), else 0.
EMSCRIPTEN_KEEPALIVE int web_has_own_palette(const std::uint8_t* file, std::uint32_t length) {
  const auto bitmap = pixprep::open_bmp(std::span(file, length));
  if (!bitmap.ok()) return 0;
  const std::span<const pixprep::Rgb> table = bitmap.value()->colour_table();
  const auto& display = pixprep::display_colours();
  for (std::size_t index = 0; index < table.size() && index < display.size(); ++index)
    if (table[index] != display[index]) return 1;
  return 0;
}
}
