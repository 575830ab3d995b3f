#pragma once
// The window's icon, which window managers and task bars show: the programs' own icon.
#include <SDL.h>

namespace pc::sdl {

// Gives the window the icon; a window without one is still a working window, so a failure
// here is not reported.
void set_window_icon(SDL_Window* window);

}  // namespace pc::sdl
