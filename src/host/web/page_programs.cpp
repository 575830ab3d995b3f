// The programs as the web page runs them: pixnab and rvxview on the page's host, as their
// native mains run them in the window, and pixprep's clip to PNG, each called by the page's
// script with file names in the page's in-memory file system. Each returns the exit status;
// messages go to standard error, which the page shows. Beside them, the conversion the
// page's worker calls with bytes in memory: no file system, no program, a bitmap back.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graphics/library_reset.hpp"
#include "host/core/host.hpp"
#include "host/core/run.hpp"
#include "pc/code_page_437.hpp"
#include "pc/machine.hpp"
#include "pixnab/pixnab.hpp"
#include "pixprep/commands/command_line.hpp"
#include "pixprep/conversion.hpp"
#include "pixprep/reading/bmp_reader.hpp"
#include "pixprep/rendering/display_colours.hpp"
#include "pixprep/scaling/fit.hpp"
#include "pixprep/writing/bmp_writer.hpp"
#include "rvxview/rvxview.hpp"

namespace {

using ProgramMain = int (*)(int, char**);

// Each run starts with the graphics library as a freshly started program finds it.
int run_program(const char* program, const char* file, ProgramMain program_main) {
  std::string name = program;
  std::string argument = file;
  char* argv[] = {name.data(), argument.data(), nullptr};
  graphics_library_reset();
  const int status = pc::run_in_page(name + " - " + argument, [&] { return program_main(2, argv); });
  std::cerr.flush();
  return status;
}

int run_pixprep(std::vector<std::string> arguments) {
  const int status = pixprep::run_command_line(arguments, std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  return status;
}

// The page's names for the ways of rendering, those of pixprep's --dither.
std::optional<pixprep::Dithering> dithering_named(const char* name) {
  const std::optional<pixprep::Dithering> dithering = pixprep::dithering_named(name);
  if (!dithering) std::cerr << "unknown way of rendering: " << name << '\n';
  return dithering;
}

// The bytes handed to the page in a block of its own, which it frees; their count in `size`.
std::uint8_t* hand_over(const std::vector<std::uint8_t>& bytes, std::uint32_t* size) {
  auto* block = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
  if (block == nullptr) {
    std::cerr << "not enough memory for the converted picture\n";
    return nullptr;
  }
  std::memcpy(block, bytes.data(), bytes.size());
  *size = static_cast<std::uint32_t>(bytes.size());
  return block;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int web_pixnab(const char* bitmap) { return run_program("pixnab", bitmap, pixnab_main); }

EMSCRIPTEN_KEEPALIVE int web_rvxview(const char* clip) { return run_program("rvxview", clip, rvxview_main); }

// The words of the text screen, for the page to mirror as text for screen readers: its rows in
// UTF-8, each with a line end, blanks at their ends left out; nothing while the screen shows
// graphics, before the program has opened its screen (a program starts in text mode before
// graphics does) or when no program runs. Written into `out`, which holds `capacity` bytes;
// gives the bytes written, or -1 when they would not fit.
EMSCRIPTEN_KEEPALIVE int web_text_screen(char* out, int capacity) {
  if (!pc::machine_installed() || !pc::machine().host().window_open() ||
      pc::machine().video.mode() != pc::VideoMode::text_80x25)
    return 0;
  const pc::TextScreen& text = pc::machine().video.text();
  std::string words;
  for (int row = 0; row < pc::TextScreen::rows; ++row) {
    std::string cells = text.row_text(row);
    std::replace(cells.begin(), cells.end(), '\0', ' ');  // an empty cell shows as a blank
    words += pc::utf8_from_code_page_437(cells) + "\n";
  }
  if (words.size() > static_cast<std::size_t>(capacity)) return -1;
  std::memcpy(out, words.data(), words.size());
  return static_cast<int>(words.size());
}

// A clip to a PNG in the display colours, as `pixprep png` writes it: its preview and its
// export.
EMSCRIPTEN_KEEPALIVE int web_clip_to_png(const char* clip, const char* png) {
  return run_pixprep({"png", "--", clip, png});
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
    std::cerr << "the picture has no pixels\n";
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
    std::cerr << bitmap.error() << '\n';
    return nullptr;
  }
  return hand_over(bitmap.value(), size);
}

// The display palette as a bitmap's colour table holds it, 16 x (blue, green, red, 0): the
// page compares a bitmap's table with it before it asks web_has_own_palette.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* web_display_table() {
  static const std::array<std::uint8_t, 64> table = [] {
    std::array<std::uint8_t, 64> bytes{};
    for (std::size_t index = 0; index < 16; ++index) {
      const pixprep::Rgb colour = pixprep::display_colours()[index];
      bytes[index * 4] = colour.b;
      bytes[index * 4 + 1] = colour.g;
      bytes[index * 4 + 2] = colour.r;
    }
    return bytes;
  }();
  return table.data();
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
