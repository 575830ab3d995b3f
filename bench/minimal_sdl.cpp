// The least an SDL2 program can do to show our kind of picture, to measure the programs
// against (bench/README.md). It opens a 1280 x 960 window and then, as the first argument says:
//   (none)    uploads one 640 x 480 frame to a renderer, presents it and exits. It takes SDL's
//             defaults, so the renderer is chosen by the environment (SDL_RENDER_DRIVER,
//             SDL_FRAMEBUFFER_ACCELERATION) exactly as for the programs;
//   surface   the same frame enlarged into the window's own surface, sent, and exits: the
//             window host's path (with its default of no framebuffer acceleration);
//   follow    a grey window in which a red outline from (200, 200) follows the pointer: on each
//             batch of events the old edges are painted over and the new ones drawn in the
//             window's surface, only those rectangles are sent, and it blocks in SDL's event
//             wait in between. The floor for dragging a rubber band. Ends when the window closes.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int window_width = 1280;
constexpr int window_height = 960;

int fail(const char* what) {
  std::fprintf(stderr, "minimal_sdl: %s: %s\n", what, SDL_GetError());
  return 1;
}

std::uint32_t stripe(int x) { return (x / 40 % 2) ? 0xAA0000 : 0x0000AA; }

int show_with_renderer(SDL_Window* window) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 640, 480) : nullptr;
  if (!texture) return fail("renderer");
  std::vector<std::uint32_t> frame(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) frame[y * 640 + x] = stripe(x);
  SDL_UpdateTexture(texture, nullptr, frame.data(), 640 * sizeof(std::uint32_t));
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  return 0;
}

int show_in_surface(SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface || surface->format->BytesPerPixel != 4) return fail("window surface");
  std::vector<std::uint32_t> frame(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) frame[y * 640 + x] = stripe(x);
  SDL_LockSurface(surface);
  for (int y = 0; y < std::min(surface->h, window_height); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < std::min(surface->w, window_width); ++x) row[x] = frame[(y / 2) * 640 + x / 2];
  }
  SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(window);
  return 0;
}

// The outline's four edges from the anchor to (x, y), one pixel wide.
std::array<SDL_Rect, 4> edges(int x0, int y0, int x1, int y1) {
  const int left = std::min(x0, x1), right = std::max(x0, x1), top = std::min(y0, y1), bottom = std::max(y0, y1);
  return {SDL_Rect{left, top, right - left + 1, 1}, SDL_Rect{left, bottom, right - left + 1, 1},
          SDL_Rect{left, top, 1, bottom - top + 1}, SDL_Rect{right, top, 1, bottom - top + 1}};
}

int follow(SDL_Window* window) {
  constexpr int anchor = 200;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return fail("window surface");
  const std::uint32_t grey = SDL_MapRGB(surface->format, 0xAA, 0xAA, 0xAA);
  const std::uint32_t red = SDL_MapRGB(surface->format, 0xAA, 0, 0);
  SDL_FillRect(surface, nullptr, grey);
  SDL_UpdateWindowSurface(window);
  int x = anchor, y = anchor;
  for (;;) {
    SDL_Event e;
    if (!SDL_WaitEvent(&e)) return fail("event wait");
    int new_x = x, new_y = y;
    do {
      if (e.type == SDL_QUIT) return 0;
      if (e.type == SDL_MOUSEMOTION) new_x = e.motion.x, new_y = e.motion.y;
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) SDL_UpdateWindowSurface(window);
    } while (SDL_PollEvent(&e));
    if (new_x == x && new_y == y) continue;
    std::array<SDL_Rect, 8> sent{};
    const auto old_edges = edges(anchor, anchor, x, y);
    const auto new_edges = edges(anchor, anchor, new_x, new_y);
    for (std::size_t i = 0; i < 4; ++i) {
      SDL_FillRect(surface, &old_edges[i], grey);
      sent[i] = old_edges[i];
    }
    for (std::size_t i = 0; i < 4; ++i) {
      SDL_FillRect(surface, &new_edges[i], red);
      sent[4 + i] = new_edges[i];
    }
    SDL_UpdateWindowSurfaceRects(window, sent.data(), static_cast<int>(sent.size()));
    x = new_x, y = new_y;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "";
  // The window host's own choice for its surface: the window system's framebuffer, not one
  // emulated through a renderer (which on a machine without a GPU starts software OpenGL).
  if (std::strcmp(mode, "") != 0) SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail("init");
  SDL_Window* window = SDL_CreateWindow("minimal_sdl", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, window_width,
                                        window_height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) return fail("window");
  int status = 0;
  if (std::strcmp(mode, "follow") == 0) {
    status = follow(window);
  } else if (std::strcmp(mode, "surface") == 0) {
    status = show_in_surface(window);
  } else {
    status = show_with_renderer(window);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}
