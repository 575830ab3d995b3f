// The window: created at the screen's default size, resizable, with the picture kept at 4:3
// and its pixels crisp. A frame is resized on the processor, straight into the one streaming
// texture, along each axis where the picture is not a whole multiple of it (by area, so each
// emulated pixel is a solid block with only its edges blended); the renderer then repeats the
// pixels by the whole multiple along the others. 640 x 480 at 2x is thus a plain copy, and
// 640 x 350 in 1280 x 960 is resized to 640 x 960 and doubled across.
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "pc/halt.hpp"
#include "pc/host/sdl_host.hpp"
#include "pc/host/sdl_icon.hpp"

namespace pc::sdl {

namespace {

constexpr int minimum_width = 320;
constexpr int minimum_height = 240;
constexpr int fallback_refresh_hz = 60;

// The window's textures (up to 6 MB each at the default size) are freed and made again at every
// change between the text screen and graphics. glibc raises its threshold for giving such
// blocks their own mapping each time one is freed, after which they come from the heap, which
// it rarely shrinks: the peak memory would grow with every clip saved. A fixed threshold keeps
// them mapped, and returned when freed.
void keep_large_blocks_returnable() {
#if defined(__GLIBC__)
  constexpr int mapped_from_bytes = 256 * 1024;
  mallopt(M_MMAP_THRESHOLD, mapped_from_bytes);
#endif
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "Cannot open the window: %s: %s\n", what, SDL_GetError());
  throw Halt{1};
}

}  // namespace

Window::Window(const std::string& title) {
  keep_large_blocks_returnable();
  PixelSize size = default_window_size(0, 0);
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) size = default_window_size(usable.w, usable.h);
  window_.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, size.width,
                                 size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!window_) fail("window");
  set_window_icon(window_.get());
  SDL_SetWindowMinimumSize(window_.get(), minimum_width, minimum_height);

  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
  if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!renderer_) fail("renderer");
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_.get(), &info) == 0) renderer_name_ = info.name;

  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_.get());
  const int hz = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
                     ? mode.refresh_rate
                     : fallback_refresh_hz;
  refresh_interval_ = std::chrono::nanoseconds(1'000'000'000 / hz);
  SDL_StartTextInput();
}

SDL_Texture* Window::texture_for(PixelSize size) {
  if (!texture_ || texture_size_ != size) {
    // The old texture goes first: the two together would raise the peak memory at every
    // change of mode or window size.
    texture_.reset();
    texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, size.width,
                                     size.height));
    if (!texture_) fail("texture");
    SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
    texture_size_ = size;
  }
  return texture_.get();
}

void Window::present(const Frame& frame) {
  SDL_Renderer* renderer = renderer_.get();
  int output_width = 0, output_height = 0;
  SDL_GetRendererOutputSize(renderer, &output_width, &output_height);
  const PixelRect picture = picture_rect(output_width, output_height);
  const PixelSize size = resampled_size(frame.width, frame.height, picture);
  if (size.width <= 0 || size.height <= 0) return;  // nothing of the window is visible

  SDL_Texture* texture = texture_for(size);
  resampler_.prepare({frame.width, frame.height}, size);
  void* pixels = nullptr;
  int pitch_bytes = 0;
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch_bytes) != 0) return;
  resampler_.resample(frame, static_cast<std::uint32_t*>(pixels),
                      static_cast<std::size_t>(pitch_bytes) / sizeof(std::uint32_t));
  SDL_UnlockTexture(texture);

  // Bars only where the picture leaves some; the copy covers all the rest.
  if (picture != PixelRect{0, 0, output_width, output_height}) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer);
  }
  const SDL_Rect destination{picture.x, picture.y, picture.width, picture.height};
  SDL_RenderCopy(renderer, texture, nullptr, &destination);
  SDL_RenderPresent(renderer);
}

PixelRect Window::picture_in_window() const {
  int width = 0, height = 0;
  SDL_GetWindowSize(window_.get(), &width, &height);
  return picture_rect(width, height);
}

void Window::toggle_fullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_.get(), fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::set_host_cursor_hidden(bool hidden) {
  if (hidden == cursor_hidden_) return;
  SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE);
  cursor_hidden_ = hidden;
}

}  // namespace pc::sdl
