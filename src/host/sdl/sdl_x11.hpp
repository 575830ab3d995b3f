#pragma once
// The X server behind SDL's windows, for the few things SDL does not ask it well: the Xlib SDL
// itself loaded (the same library, so what is set in it reaches SDL's connection too), and a
// window's connection. Xlib's names (Window, Display, Status, ...) clash with ours: only the
// sdl_x11_ files include this header.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <optional>

namespace pc::sdl::x11 {

// libX11, loaded once and kept for the run; null where the system has none.
inline void* library() {
  static void* const loaded = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
  return loaded;
}

// One of its functions by name, as the pointer type given; null where it is missing.
template <typename Function>
Function function(const char* name) {
  void* const loaded = library();
  return loaded == nullptr ? nullptr : reinterpret_cast<Function>(dlsym(loaded, name));
}

// libXext (the shared memory extension), loaded the same way.
inline void* extension_library() {
  static void* const loaded = library() == nullptr ? nullptr : dlopen("libXext.so.6", RTLD_NOW | RTLD_GLOBAL);
  return loaded;
}

template <typename Function>
Function extension_function(const char* name) {
  void* const loaded = extension_library();
  return loaded == nullptr ? nullptr : reinterpret_cast<Function>(dlsym(loaded, name));
}

#if defined(SDL_VIDEO_DRIVER_X11)
// The server's errors on a connection of the host's own are counted into `*errors` instead of
// reaching SDL's handler, which ends the program: its owner decides what they mean. One such
// connection at a time (sdl_x11_errors.cpp). False where the host's handler is not in place
// (it is put there before SDL starts, or never).
bool count_errors(Display* display, unsigned long* errors);
void stop_counting_errors(Display* display);

struct Connection {
  Display* display;
  ::Window window;
};

// The X connection and window of an SDL window; none where SDL does not run it on X11 or
// libX11 is not there to call.
inline std::optional<Connection> connection_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  if (library() == nullptr) return std::nullopt;
  return Connection{info.info.x11.display, info.info.x11.window};
}
#endif

}  // namespace pc::sdl::x11
