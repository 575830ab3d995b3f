#include "graphics/library_state.hpp"

#include <cstdio>
#include <string_view>

#include "base/exit_status.hpp"
#include "graphics/library_reset.hpp"
#include "pc/console.hpp"
#include "pc/halt.hpp"
#include "pc/machine.hpp"

namespace graphics_library {

LibraryState state;

namespace {

// The real library prints its stop on the console and exits with status 255. The text also
// goes to standard error while a window is open, since it closes with the program.
[[noreturn]] void bgi_error_stop(std::string_view text) {
  pc::dos_puts(text);
  if (pc::machine_installed() && pc::machine().window_open()) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
  throw pc::Halt{base::exit_library_stop};
}

}  // namespace

void stop_off_screen() {
  if (!state.started) bgi_error_stop("\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n");
  bgi_error_stop("\r\nBGI Error: Not in graphics mode\r\n\r\n");
}

}  // namespace graphics_library

void graphics_library_reset() { graphics_library::state = graphics_library::LibraryState{}; }
