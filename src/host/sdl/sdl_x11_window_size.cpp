// The window's real size, asked of the X server. SDL records the size it asked for when it
// enters or leaves full screen, but with no window manager nobody carries that out, and the
// window keeps its size.
#include <optional>

#include "host/sdl/sdl_x11.hpp"
#include "pc/pixel_rect.hpp"

namespace pc::sdl {

std::optional<PixelSize> window_size_on_screen(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const std::optional<x11::Connection> x = x11::connection_of(window);
  if (!x) return std::nullopt;
  using GetWindowAttributes = Status (*)(Display*, ::Window, XWindowAttributes*);
  static const auto get = x11::function<GetWindowAttributes>("XGetWindowAttributes");
  XWindowAttributes attributes{};
  if (get == nullptr || get(x->display, x->window, &attributes) == 0) return std::nullopt;
  return PixelSize{attributes.width, attributes.height};
#else
  (void)window;
  return std::nullopt;
#endif
}

}  // namespace pc::sdl
