// The programs as the web page runs them: pixnab and rvxview on the page's host, as their
// native mains run them in the window, each called by the page's script with a file name in
// the page's in-memory file system. Each returns the exit status; messages go to standard
// error, which the page shows. pixprep's conversions are a module of their own, which the
// page's worker loads only when it needs them (worker/pixprep_calls.cpp), so this one holds
// no more than the page needs to show a picture.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/library_reset.hpp"
#include "host/core/host.hpp"
#include "host/core/run.hpp"
#include "pc/code_page_437.hpp"
#include "pc/machine.hpp"
#include "pixnab/pixnab.hpp"
#include "pixprep/rendering/display_colours.hpp"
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
  std::fflush(stderr);
  return status;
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

// The display palette as a bitmap's colour table holds it, 16 x (blue, green, red, 0): the
// page compares a bitmap's table with it, and asks pixprep's reader in its worker only when
// they differ.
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
}
