#pragma once
// The graphics library's own state, shared by its operations: whether graphics was started
// and is on screen now, driver and mode, the screen's largest coordinates, viewport, drawing
// colour, palette and the last error. It is global, as the real library's is; the functions
// here are for the library's files only.
#include <array>
#include <cstdint>
#include <string>

#include "base/ega_colours.hpp"

namespace graphics_library {

struct Viewport {
  std::int16_t left = 0;  // screen coordinates, corners included
  std::int16_t top = 0;
  std::int16_t right = 0;
  std::int16_t bottom = 0;
  bool clip = true;
};

struct LibraryState {
  bool started = false;        // from a successful initgraph to closegraph
  bool in_graphics = false;    // false from restorecrtmode to setgraphmode
  bool driver_linked = false;  // registerfarbgidriver was given the EGA/VGA driver
  std::int16_t driver = 0;
  std::int16_t mode = 0;
  std::int16_t max_x = 0;  // 0 until the first start, then kept after closegraph
  std::int16_t max_y = 0;
  Viewport viewport;
  std::int16_t color = 15;
  std::array<std::uint8_t, 16> palette = ega::default_palette;  // a mode starts with the registers' own
  std::int16_t last_error = 0;
  // The file names the error texts ending in "(" report.
  std::string driver_file = "EGAVGA.BGI";
  std::string font_file = "TRIP.CHR";
};

// The one state, defined in library_state.cpp. Reached inline: putpixel asks it for every pixel.
extern LibraryState state;
inline LibraryState& library() { return state; }

// The program stopped with the library's "BGI Error" for an access to the display before the
// start, after closegraph, or while the text mode is restored.
[[noreturn]] void stop_off_screen();

// Stops the program with the library's "BGI Error" unless graphics is on screen.
inline void require_graphics_screen() {
  if (!state.started || !state.in_graphics) stop_off_screen();
}

}  // namespace graphics_library
