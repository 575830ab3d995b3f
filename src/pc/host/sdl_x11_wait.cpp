// Waiting for the X server with one poll of its connection. SDL's own timed wait looks at its
// queue and reads the connection twice before it blocks, and again when the time runs out: at
// every idle wake-up of a polling program that is most of what the host costs. Like the size
// query (and for the same clash of Xlib's names with ours), this file alone includes SDL's
// window-system header and calls the Xlib SDL itself loaded.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <optional>

namespace pc::sdl {

std::optional<bool> wait_on_window_system(SDL_Window* window, std::optional<std::chrono::milliseconds> timeout) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  static void* const x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
  if (x11 == nullptr) return std::nullopt;
  using Flush = int (*)(Display*);
  using EventsQueued = int (*)(Display*, int);
  using ConnectionNumber = int (*)(Display*);
  static const auto flush = reinterpret_cast<Flush>(dlsym(x11, "XFlush"));
  static const auto queued = reinterpret_cast<EventsQueued>(dlsym(x11, "XEventsQueued"));
  static const auto connection = reinterpret_cast<ConnectionNumber>(dlsym(x11, "XConnectionNumber"));
  if (flush == nullptr || queued == nullptr || connection == nullptr) return std::nullopt;
  Display* display = info.info.x11.display;
  // Events SDL or Xlib already hold come first; what the host asked of the server goes out
  // before it sleeps.
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
  flush(display);
  if (queued(display, QueuedAlready) > 0) return true;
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
