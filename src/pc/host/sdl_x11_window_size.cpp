// The window's real size, asked of the X server. SDL records the size it asked for when it
// enters or leaves full screen, but with no window manager nobody carries that out, and the
// window keeps its size. Xlib's names clash with ours, so this file alone includes SDL's
// window-system header; it calls the library SDL itself loaded rather than linking it.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <optional>

#include "pc/pixel_rect.hpp"

namespace pc::sdl {

std::optional<PixelSize> window_size_on_screen(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  static void* const x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
  if (x11 == nullptr) return std::nullopt;
  using GetWindowAttributes = Status (*)(Display*, ::Window, XWindowAttributes*);
  static const auto get = reinterpret_cast<GetWindowAttributes>(dlsym(x11, "XGetWindowAttributes"));
  XWindowAttributes attributes{};
  if (get == nullptr || get(info.info.x11.display, info.info.x11.window, &attributes) == 0) return std::nullopt;
  return PixelSize{attributes.width, attributes.height};
#else
  (void)window;
  return std::nullopt;
#endif
}

}  // namespace pc::sdl
