#include "host/sdl/sdl_icon.hpp"

#include <memory>

#include "host/core/app_icon.hpp"

namespace pc::sdl {

namespace {
// Large enough for a task bar on a dense display; window managers scale it down.
constexpr int icon_pixels = 64;

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
}  // namespace

void set_window_icon(SDL_Window* window) {
  std::vector<std::uint8_t> rgba = app_icon_rgba(icon_pixels);
  // SDL copies the pixels into the window's icon property, so the surface may go at once.
  const std::unique_ptr<SDL_Surface, SurfaceDeleter> icon(SDL_CreateRGBSurfaceWithFormatFrom(
      rgba.data(), icon_pixels, icon_pixels, 32, icon_pixels * 4, SDL_PIXELFORMAT_RGBA32));
  if (icon) SDL_SetWindowIcon(window, icon.get());
}

}  // namespace pc::sdl
