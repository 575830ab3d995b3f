// Starting, switching and closing graphics. The one driver this library has is the EGA/VGA
// driver; it is built in, so neither a linked driver nor a driver directory is needed.
#include <optional>

#include "graphics/graphics.hpp"
#include "graphics/library_state.hpp"
#include "pc/machine.hpp"

const LinkedDriver EGAVGA_driver_far = {"EGAVGA"};

namespace {

using graphics_library::library;

struct ModeInfo {
  std::int16_t driver;
  std::int16_t mode;
  pc::VideoMode video_mode;
  std::int16_t max_x;
  std::int16_t max_y;
};

// The 16-colour modes of the EGA/VGA driver that the display provides.
constexpr ModeInfo modes[] = {
    {graphics_driver_ega, graphics_mode_ega_high, pc::VideoMode::graphics_640x350, 639, 349},
    {graphics_driver_vga, graphics_mode_vga_medium, pc::VideoMode::graphics_640x350, 639, 349},
    {graphics_driver_vga, graphics_mode_vga_high, pc::VideoMode::graphics_640x480, 639, 479},
};

std::optional<ModeInfo> find_mode(std::int16_t driver, std::int16_t mode) {
  for (const ModeInfo& m : modes)
    if (m.driver == driver && m.mode == mode) return m;
  return std::nullopt;
}

// Enters the mode with a cleared screen and every setting at its default.
void enter_mode(const ModeInfo& info) {
  auto& lib = library();
  pc::VideoMemory& video = pc::machine().video;
  video.set_mode(info.video_mode);
  lib.driver = info.driver;
  lib.mode = info.mode;
  lib.max_x = info.max_x;
  lib.max_y = info.max_y;
  lib.viewport = {0, 0, info.max_x, info.max_y, true};
  lib.color = 15;
  lib.palette = ega::default_palette;
  for (int i = 0; i < 16; ++i) video.set_palette_register(i, lib.palette[i]);
  lib.in_graphics = true;
}

}  // namespace

std::int16_t registerfarbgidriver(const LinkedDriver* driver) {
  if (driver != &EGAVGA_driver_far) {
    library().last_error = graphics_invalid_driver;
    return graphics_invalid_driver;
  }
  library().driver_linked = true;
  return graphics_driver_vga;
}

void initgraph(std::int16_t* graphdriver, std::int16_t* graphmode, const char* /*pathtodriver*/) {
  auto& lib = library();
  auto fail = [&](std::int16_t error) {
    lib.last_error = error;
    if (graphdriver != nullptr) *graphdriver = error;  // as the real library reports it too
  };
  if (graphdriver == nullptr || graphmode == nullptr) return fail(graphics_invalid_driver);
  pc::Machine& machine = pc::machine();
  if (!machine.has_display()) return fail(graphics_not_detected);

  std::int16_t driver = *graphdriver;
  std::int16_t mode = *graphmode;
  if (driver == graphics_detect) {
    // The display is a VGA: its best 16-colour mode.
    driver = graphics_driver_vga;
    mode = graphics_mode_vga_high;
  }
  if (driver != graphics_driver_ega && driver != graphics_driver_vga) return fail(graphics_invalid_driver);
  const std::optional<ModeInfo> info = find_mode(driver, mode);
  if (!info) return fail(graphics_invalid_mode);

  *graphdriver = driver;
  *graphmode = mode;
  machine.open_window();
  enter_mode(*info);
  lib.started = true;
  lib.last_error = graphics_ok;
}

std::int16_t getgraphmode() { return library().mode; }

void setgraphmode(std::int16_t mode) {
  auto& lib = library();
  if (!lib.started) graphics_library::require_graphics_screen();  // stops
  const std::optional<ModeInfo> info = find_mode(lib.driver, mode);
  if (!info) {
    lib.last_error = graphics_invalid_mode;
    return;
  }
  enter_mode(*info);
}

void restorecrtmode() {
  auto& lib = library();
  if (!lib.started) return;
  pc::machine().video.set_mode(pc::VideoMode::text_80x25);
  lib.in_graphics = false;
}

void closegraph() {
  auto& lib = library();
  if (!lib.started) {
    lib.last_error = graphics_not_installed;
    return;
  }
  pc::machine().video.set_mode(pc::VideoMode::text_80x25);
  pc::machine().close_window();
  lib.started = false;
  lib.in_graphics = false;
}

std::int16_t getmaxx() { return library().max_x; }
std::int16_t getmaxy() { return library().max_y; }
