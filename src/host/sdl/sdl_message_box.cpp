// A refusal shown in a small message window as well, for programs started from a desktop
// entry: their standard error reaches nobody. The entries say so on their Exec line
// (env PIXNAB_MESSAGE_WINDOW=1 ...); from a terminal or a script the variable is unset, and
// nothing ever waits for a click.
#include <cstdlib>
#include <cstring>

#include "host/sdl/sdl_host.hpp"

namespace pc::sdl {

namespace {
constexpr const char* message_window_variable = "PIXNAB_MESSAGE_WINDOW";

bool message_window_asked() {
  const char* value = std::getenv(message_window_variable);
  return value != nullptr && std::strcmp(value, "1") == 0;
}
}  // namespace

void Host::show_refusal(const std::string& line) {
  // The video subsystem started first makes SDL show the box through its own display
  // driver; without one it would try other tools (zenity) first. Without a display there is
  // nothing to show, and standard error has the line anyway.
  if (!message_window_asked() || !has_display()) return;
  // Blocks until the user closes it.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title_.c_str(), line.c_str(), nullptr);
}

}  // namespace pc::sdl
