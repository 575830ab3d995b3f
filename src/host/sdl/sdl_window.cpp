// The window: created at the screen's default size, resizable, with the picture kept at 4:3
// and its pixels crisp. The frame is resized on the processor straight into the window's own
// surface, by area along each axis where the picture is not a whole multiple of it (so each
// emulated pixel is a solid block with only its edges blended) and by repeating pixels along
// the others. Only the rectangles that changed are resized and sent to the window system,
// through memory shared with the X server where it can be (sdl_x11_framebuffer.cpp; small
// areas through its connection), through SDL's window surface elsewhere.
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/exit_status.hpp"
#include "host/sdl/sdl_host.hpp"
#include "host/sdl/sdl_icon.hpp"
#include "pc/halt.hpp"

namespace pc::sdl {

namespace {

constexpr int minimum_width = 320;
constexpr int minimum_height = 240;

// Changed areas up to this many pixels are resized into a buffer of their own and put through
// the X connection, not into the shared memory. An outline's upright edge is a few pixels in
// every row of the window, each row in another page of its memory: finding those pages was
// most of what resizing the edge there cost. In a buffer of their own its pixels lie together,
// and the server copies them into the window as it would from the shared memory.
constexpr long long largest_put_area = 32 * 1024;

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

// Rows of 0x00RRGGBB pixels made black.
void fill_black(std::uint8_t* pixels, int pitch, PixelSize size) {
  for (int y = 0; y < size.height; ++y)
    std::memset(pixels + static_cast<std::size_t>(y) * pitch, 0, static_cast<std::size_t>(size.width) * 4);
}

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
  // SDL's surface is made only where the shared framebuffer cannot be: each holds the
  // window's every pixel.
  shared_ = SharedFramebuffer::open(window_.get());
  if (!shared_ && SDL_GetWindowSurface(window_.get()) == nullptr) fail("window surface");
  size_changed();
  SDL_StartTextInput();
}

void Window::size_changed() {
  drawn_surface_ = nullptr;
  shared_drawn_ = false;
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

void Window::draw(const Canvas& canvas, Presentation& presentation, const PixelRect& picture, const PixelRect& area) {
  const int bytes_per_pixel = canvas.format == nullptr ? 4 : canvas.format->BytesPerPixel;
  std::uint8_t* destination = canvas.pixels + static_cast<std::size_t>(picture.y + area.y) * canvas.pitch +
                              static_cast<std::size_t>(picture.x + area.x) * bytes_per_pixel;
  if (canvas.format == nullptr || canvas.format->format == SDL_PIXELFORMAT_RGB888) {
    // The frame's own format (0x00RRGGBB in 32 bits): written in place.
    presentation.resampler().resample(presentation.frame(), area, reinterpret_cast<std::uint32_t*>(destination),
                                      static_cast<std::size_t>(canvas.pitch) / sizeof(std::uint32_t));
    return;
  }
  // Any other format: resized into a buffer of the area's size, then converted into place.
  converted_.resize(static_cast<std::size_t>(area.width) * area.height);
  presentation.resampler().resample(presentation.frame(), area, converted_.data(),
                                    static_cast<std::size_t>(area.width));
  SDL_ConvertPixels(area.width, area.height, SDL_PIXELFORMAT_RGB888, converted_.data(),
                    area.width * static_cast<int>(sizeof(std::uint32_t)), canvas.format->format, destination,
                    canvas.pitch);
}

std::optional<Window::Canvas> Window::shared_canvas() {
  bool made_anew = false;
  std::uint32_t* pixels = shared_->pixels(size_, made_anew);
  if (pixels == nullptr) return std::nullopt;
  if (made_anew) shared_drawn_ = false;
  return Canvas{reinterpret_cast<std::uint8_t*>(pixels), static_cast<int>(shared_->pitch_pixels() * 4), nullptr, size_,
                shared_drawn_};
}

std::optional<Window::Canvas> Window::surface_canvas(SDL_Surface* surface) {
  if (surface == nullptr) return std::nullopt;
  // Where no window manager carried out a change of size, SDL's surface may be larger than the
  // window; the picture is laid out for what the window really shows.
  const PixelSize layout{std::min(size_.width, surface->w), std::min(size_.height, surface->h)};
  return Canvas{static_cast<std::uint8_t*>(surface->pixels), surface->pitch, surface->format, layout,
                surface == drawn_surface_ && layout == drawn_size_};
}

bool Window::present(Machine& m, Presentation& presentation) {
  // The window shows the last frame and nothing changed since: no need to wait until the
  // server has read it, which reads the connection.
  if (shared_ && shared_drawn_ && !presentation.changed(m)) return false;
  std::optional<Canvas> canvas;
  if (shared_) {
    canvas = shared_canvas();
    // A server that stopped answering for it: SDL's surface from now on, drawn whole.
    if (!canvas) shared_.reset();
  }
  SDL_Surface* surface = nullptr;
  std::optional<SurfaceLock> lock;
  if (!shared_) {
    surface = SDL_GetWindowSurface(window_.get());
    if (surface == nullptr) return false;
    lock.emplace(surface);
    if (!lock->locked()) return false;
    canvas = surface_canvas(surface);
  }
  const PixelSize layout = canvas->size;
  const PixelRect picture = picture_rect(layout.width, layout.height);
  sent_.clear();
  const auto drawn =
      presentation.present(m, {picture.width, picture.height},
                           canvas->holds_last_frame ? Presentation::Output::kept : Presentation::Output::lost,
                           [&](const PixelRect& area, Presentation::Areas areas) {
                             if (areas == Presentation::Areas::changed && shared_ && area.area() <= largest_put_area &&
                                 put(presentation, picture, area))
                               return;
                             if (areas == Presentation::Areas::whole) {
                               shared_behind_ = false;
                               // Bars only where the picture leaves some; the picture covers all the rest.
                               if (picture != PixelRect{0, 0, layout.width, layout.height}) {
                                 if (surface != nullptr) {
                                   const SDL_Rect window{0, 0, layout.width, layout.height};
                                   SDL_FillRect(surface, &window, SDL_MapRGB(surface->format, 0, 0, 0));
                                 } else {
                                   fill_black(canvas->pixels, canvas->pitch, layout);
                                 }
                               }
                               sent_.push_back({0, 0, layout.width, layout.height});
                             } else {
                               sent_.push_back({picture.x + area.x, picture.y + area.y, area.width, area.height});
                             }
                             draw(*canvas, presentation, picture, area);
                           });
  lock.reset();
  if (!drawn) return false;
  if (shared_) {
    shared_drawn_ = true;
    if (!shared_->send(sent_)) {
      shared_.reset();
      size_changed();  // all of it again, through SDL's surface
    }
    return true;
  }
  drawn_surface_ = surface;
  drawn_size_ = layout;
  SDL_UpdateWindowSurfaceRects(window_.get(), sent_.data(), static_cast<int>(sent_.size()));
  return true;
}

bool Window::put(Presentation& presentation, const PixelRect& picture, const PixelRect& area) {
  area_pixels_.resize(static_cast<std::size_t>(area.width) * area.height);
  presentation.resampler().resample(presentation.frame(), area, area_pixels_.data(),
                                    static_cast<std::size_t>(area.width));
  const SDL_Rect at{picture.x + area.x, picture.y + area.y, area.width, area.height};
  if (!shared_->put(at, area_pixels_.data(), static_cast<std::size_t>(area.width))) return false;
  shared_behind_ = true;
  return true;
}

bool Window::draw_last_frame_whole(Presentation& presentation) {
  const std::optional<Canvas> canvas = shared_canvas();
  if (!canvas) return false;
  const PixelRect picture = picture_rect(canvas->size.width, canvas->size.height);
  const IndexedFrame& frame = presentation.frame();
  // Laid out as the last present laid it out, or that frame is not what the window showed.
  if (presentation.resampler().source_size() != PixelSize{frame.width, frame.height} ||
      presentation.resampler().output_size() != PixelSize{picture.width, picture.height})
    return false;
  if (picture != PixelRect{0, 0, canvas->size.width, canvas->size.height})
    fill_black(canvas->pixels, canvas->pitch, canvas->size);
  draw(*canvas, presentation, picture, {0, 0, picture.width, picture.height});
  shared_behind_ = false;
  return true;
}

void Window::show_again(Presentation& presentation) {
  if (shared_) {
    if (!shared_drawn_) return;
    bool made_anew = false;
    if (shared_->pixels(size_, made_anew) == nullptr || made_anew ||
        (shared_behind_ && !draw_last_frame_whole(presentation))) {
      shared_drawn_ = false;  // drawn whole at the next present
      return;
    }
    const SDL_Rect all{0, 0, size_.width, size_.height};
    shared_->send(std::span(&all, 1));
    return;
  }
  if (drawn_surface_ != nullptr) SDL_UpdateWindowSurface(window_.get());
}

void Window::set_title(const std::string& title) {
  if (shared_ && shared_->set_title(title)) {
    title_shared_ = true;
    return;
  }
  // Two connections carry no order between them: the last title sent on the other is carried
  // out before this one is sent.
  if (shared_ && title_shared_) shared_->sync();
  title_shared_ = false;
  SDL_SetWindowTitle(window_.get(), title.c_str());
}

void Window::toggle_fullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_.get(), fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  size_changed();
}

void Window::set_host_cursor_hidden(bool hidden) { SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE); }

}  // namespace pc::sdl
