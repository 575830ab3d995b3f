#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/sdl/sdl_host.hpp"

namespace pc::sdl {

namespace {

// Drivers SDL can fall back to that show nothing to anyone.
bool is_invisible_driver(const char* name) {
  for (const char* invisible : {"offscreen", "dummy", "evdev"})
    if (std::strcmp(name, invisible) == 0) return true;
  return false;
}

void set_default_hints() {
  // The user's environment may override any of these (SDL_RENDER_DRIVER=opengl, ...).
  const auto by_default = [](const char* name, const char* value) {
    SDL_SetHintWithPriority(name, value, SDL_HINT_DEFAULT);
  };
  // The window's surface is the window system's own framebuffer (shared memory under X11);
  // SDL must not put an OpenGL context behind it, which costs its driver's start-up and memory
  // in every run just to show one small picture (bench/README.md has the figures).
  by_default(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A viewer may wait for a key for hours: let the screen saver come.
  by_default(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Ctrl+C in the terminal stops the program as it stops any other; SDL would turn it into a
  // window close.
  by_default(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

}  // namespace

Video::Video() {
  set_default_hints();
  keep_large_blocks_returnable();
  // A named display that refuses the first connection (a server busy starting up, or under a
  // heavy load) gets a few more tries before the machine counts as having none.
  const bool display_named = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
  if (std::getenv("DISPLAY") != nullptr) tolerate_wakeups_to_closed_windows();
  for (int attempt = 0; attempt < (display_named ? 5 : 1); ++attempt) {
    if (attempt > 0) SDL_Delay(100);
    started_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (started_) break;
  }
  if (!started_) {
    if (display_named) std::fprintf(stderr, "The display could not be used: %s\n", SDL_GetError());
    return;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  usable_ = driver != nullptr && !is_invisible_driver(driver) && SDL_GetNumVideoDisplays() > 0;
}

Video::~Video() {
  if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

}  // namespace pc::sdl
