// Waiting for the X server with one poll of its connection. SDL's own timed wait looks at its
// queue and reads the connection twice before it blocks, and again when the time runs out: at
// every idle wake-up of a polling program that is most of what the host costs.
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <optional>

#include "host/sdl/sdl_x11.hpp"

namespace pc::sdl {

std::optional<bool> wait_on_window_system(SDL_Window* window, std::optional<std::chrono::milliseconds> timeout) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const std::optional<x11::Connection> x = x11::connection_of(window);
  if (!x) return std::nullopt;
  using WithDisplay = int (*)(Display*);
  static const auto pending = x11::function<WithDisplay>("XPending");
  static const auto connection = x11::function<WithDisplay>("XConnectionNumber");
  if (pending == nullptr || connection == nullptr) return std::nullopt;
  Display* display = x->display;
  // Events SDL or Xlib already hold come first, and so do those the server has sent meanwhile
  // (the notices of a title just set): read now, they wake nobody later. With none held, what
  // the host asked of the server goes out before it sleeps, and the connection is read once
  // (a flush of its own and a read of what is queued would read it twice or three times).
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
  if (pending(display) > 0) return true;
  pollfd server{connection(display), POLLIN, 0};
  const int ready = poll(&server, 1, timeout ? static_cast<int>(timeout->count()) : -1);
  // A signal ends the wait too: SDL turns some into events when it next looks.
  return ready != 0 || (ready < 0 && errno == EINTR);
#else
  (void)window;
  (void)timeout;
  return std::nullopt;
#endif
}

}  // namespace pc::sdl
