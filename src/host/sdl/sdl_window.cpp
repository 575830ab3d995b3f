// The window: created at the screen's default size, resizable, with the picture kept at 4:3
// and its pixels crisp. The frame is resized on the processor straight into the window's own
// surface, by area along each axis where the picture is not a whole multiple of it (so each
// emulated pixel is a solid block with only its edges blended) and by repeating pixels along
// the others. Only the rectangles that changed are resized and sent to the window system.
#include <cstdio>

#include "base/exit_status.hpp"
#include "host/sdl/sdl_host.hpp"
#include "host/sdl/sdl_icon.hpp"
#include "pc/halt.hpp"

namespace pc::sdl {

namespace {

constexpr int minimum_width = 320;
constexpr int minimum_height = 240;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "Cannot open the window: %s: %s\n", what, SDL_GetError());
  throw Halt{base::exit_failure};
}

// Holds a surface locked while it is written, where it needs that.
class SurfaceLock {
 public:
  explicit SurfaceLock(SDL_Surface* surface) : surface_(surface) {
    locked_ = !SDL_MUSTLOCK(surface) || SDL_LockSurface(surface) == 0;
  }
  ~SurfaceLock() {
    if (locked_ && SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  }
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;
  bool locked() const { return locked_; }

 private:
  SDL_Surface* surface_;
  bool locked_ = false;
};

}  // namespace

Window::Window(const std::string& title) {
  PixelSize size = default_window_size(0, 0);
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) size = default_window_size(usable.w, usable.h);
  window_.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, size.width,
                                 size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!window_) fail("window");
  set_window_icon(window_.get());
  SDL_SetWindowMinimumSize(window_.get(), minimum_width, minimum_height);
  if (SDL_GetWindowSurface(window_.get()) == nullptr) fail("window surface");
  size_changed();
  SDL_StartTextInput();
}

void Window::size_changed() {
  drawn_surface_ = nullptr;
  // Drawing is in pixels, mouse events in the window's points; the two differ only where the
  // window system scales windows (never on X11, which alone can be asked the real size).
  PixelSize pixels, points;
  SDL_GetWindowSizeInPixels(window_.get(), &pixels.width, &pixels.height);
  SDL_GetWindowSize(window_.get(), &points.width, &points.height);
  const std::optional<PixelSize> on_screen = window_size_on_screen(window_.get());
  size_ = on_screen.value_or(pixels);
  points_ = on_screen.value_or(points);
  // Out of full screen, SDL's surface must cover the real window: told its real size, SDL
  // makes the surface anew for it.
  if (on_screen && *on_screen != points && (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) == 0)
    SDL_SetWindowSize(window_.get(), on_screen->width, on_screen->height);
}

bool Window::size_still_right() const {
  const std::optional<PixelSize> on_screen = window_size_on_screen(window_.get());
  return !on_screen || *on_screen == size_;
}

void Window::draw(SDL_Surface* surface, Presentation& presentation, const PixelRect& picture, const PixelRect& area) {
  std::uint8_t* destination = static_cast<std::uint8_t*>(surface->pixels) +
                              static_cast<std::size_t>(picture.y + area.y) * surface->pitch +
                              static_cast<std::size_t>(picture.x + area.x) * surface->format->BytesPerPixel;
  if (surface->format->format == SDL_PIXELFORMAT_RGB888) {
    // The frame's own format (0x00RRGGBB in 32 bits): written in place.
    presentation.resampler().resample(presentation.frame(), area, reinterpret_cast<std::uint32_t*>(destination),
                                      static_cast<std::size_t>(surface->pitch) / sizeof(std::uint32_t));
    return;
  }
  // Any other format: resized into a buffer of the area's size, then converted into place.
  converted_.resize(static_cast<std::size_t>(area.width) * area.height);
  presentation.resampler().resample(presentation.frame(), area, converted_.data(),
                                    static_cast<std::size_t>(area.width));
  SDL_ConvertPixels(area.width, area.height, SDL_PIXELFORMAT_RGB888, converted_.data(),
                    area.width * static_cast<int>(sizeof(std::uint32_t)), surface->format->format, destination,
                    surface->pitch);
}

bool Window::present(Machine& m, Presentation& presentation) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
  if (surface == nullptr) return false;
  // Where no window manager carried out a change of size, SDL's surface may be larger than the
  // window; the picture is laid out for what the window really shows.
  const PixelSize layout{std::min(size_.width, surface->w), std::min(size_.height, surface->h)};
  const PixelRect picture = picture_rect(layout.width, layout.height);
  const bool lost = surface != drawn_surface_ || layout != drawn_size_;
  sent_.clear();
  {
    const SurfaceLock lock(surface);
    if (!lock.locked()) return false;
    const auto drawn = presentation.present(
        m, {picture.width, picture.height}, lost ? Presentation::Output::lost : Presentation::Output::kept,
        [&](const PixelRect& area, Presentation::Areas areas) {
          if (areas == Presentation::Areas::whole) {
            // Bars only where the picture leaves some; the picture covers all the rest.
            if (picture != PixelRect{0, 0, layout.width, layout.height}) {
              const SDL_Rect window{0, 0, layout.width, layout.height};
              SDL_FillRect(surface, &window, SDL_MapRGB(surface->format, 0, 0, 0));
            }
            sent_.push_back({0, 0, layout.width, layout.height});
          } else {
            sent_.push_back({picture.x + area.x, picture.y + area.y, area.width, area.height});
          }
          draw(surface, presentation, picture, area);
        });
    if (!drawn) return false;
  }
  drawn_surface_ = surface;
  drawn_size_ = layout;
  SDL_UpdateWindowSurfaceRects(window_.get(), sent_.data(), static_cast<int>(sent_.size()));
  return true;
}

void Window::show_again() {
  if (drawn_surface_ != nullptr) SDL_UpdateWindowSurface(window_.get());
}

void Window::toggle_fullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_.get(), fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  size_changed();
}

void Window::set_host_cursor_hidden(bool hidden) { SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE); }

}  // namespace pc::sdl
