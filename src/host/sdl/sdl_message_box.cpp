// A refusal shown in a small message window as well, for programs started from their desktop
// entry ("--desktop"): their standard error reaches nobody. From a terminal or a script
// nothing ever waits for a click.
//
// The window is the program's own, drawn with the text screen's font: it carries the
// program's WM_CLASS as its main window does, its lines are wrapped to fit the screen, and it
// goes when the program ends, however it ends (a window shown by a helper process would stay).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host/core/message_lines.hpp"
#include "host/sdl/sdl_host.hpp"
#include "pc/code_page_437.hpp"
#include "pc/text_font.hpp"

namespace pc::sdl {

namespace {

constexpr int glyph_width = 8;
constexpr int glyph_height = 16;
constexpr std::size_t most_columns = 72;
constexpr std::size_t fewest_columns = 20;
constexpr int margin_glyphs = 2;              // around the text, in glyph widths and heights
constexpr std::uint32_t text_rgb = 0xAAAAAA;  // the text screen's light grey on black
constexpr std::uint32_t hint_rgb = 0x555555;
constexpr const char* dismiss_hint = "Press any key or close this window.";

struct Layout {
  int scale;
  std::vector<std::string> lines;  // code page 437
  int width;
  int height;
};

Layout lay_out(const std::string& message) {
  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &usable);
  // Glyphs twice their size where the screen has room for a full line of them.
  const int scale = usable.w >= 2 * glyph_width * static_cast<int>(most_columns + 2 * margin_glyphs) ? 2 : 1;
  const int cell_width = glyph_width * scale;
  const int fitting = usable.w / cell_width - 2 * margin_glyphs;
  const std::size_t columns =
      std::clamp<std::size_t>(fitting > 0 ? static_cast<std::size_t>(fitting) : 0, fewest_columns, most_columns);
  Layout layout{scale, message_lines(code_page_437_from_utf8(message), columns), 0, 0};
  layout.lines.emplace_back();
  layout.lines.emplace_back(dismiss_hint);
  // Lines that would pass the bottom of the screen are left out (a message is never so long).
  const int most_lines = std::max(3, usable.h / (glyph_height * scale) - 2 * margin_glyphs);
  if (static_cast<int>(layout.lines.size()) > most_lines) {
    layout.lines.erase(layout.lines.begin() + (most_lines - 2), layout.lines.end() - 2);
  }
  std::size_t widest = 0;
  for (const std::string& line : layout.lines) widest = std::max(widest, line.size());
  layout.width = static_cast<int>(widest + 2 * margin_glyphs) * cell_width;
  layout.height = static_cast<int>(layout.lines.size() + 2 * margin_glyphs) * glyph_height * scale;
  return layout;
}

void draw(SDL_Surface* surface, const Layout& layout) {
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  const auto colour = [&](std::uint32_t rgb) {
    return SDL_MapRGB(surface->format, static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                      static_cast<std::uint8_t>(rgb));
  };
  const int cell_width = glyph_width * layout.scale;
  const int cell_height = glyph_height * layout.scale;
  for (std::size_t row = 0; row < layout.lines.size(); ++row) {
    const std::uint32_t ink = colour(row + 1 == layout.lines.size() ? hint_rgb : text_rgb);
    const std::string& line = layout.lines[row];
    for (std::size_t column = 0; column < line.size(); ++column) {
      const auto& glyph = text_font_glyphs[static_cast<std::uint8_t>(line[column])];
      const int left = (margin_glyphs + static_cast<int>(column)) * cell_width;
      const int top = (margin_glyphs + static_cast<int>(row)) * cell_height;
      for (int y = 0; y < glyph_height; ++y)
        for (int x = 0; x < glyph_width; ++x) {
          if (!(glyph[y] & (0x80 >> x))) continue;
          SDL_Rect dot{left + x * layout.scale, top + y * layout.scale, layout.scale, layout.scale};
          SDL_FillRect(surface, &dot, ink);
        }
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

}  // namespace

void show_message_window(const std::string& title, const std::string& message) {
  const Layout layout = lay_out(message);
  const WindowHandle window(
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, layout.width, layout.height, 0));
  if (!window) return;  // standard error has the message anyway
  const auto show = [&] {
    if (SDL_Surface* surface = SDL_GetWindowSurface(window.get())) {
      draw(surface, layout);
      SDL_UpdateWindowSurface(window.get());
    }
  };
  show();
  SDL_Event event;
  while (SDL_WaitEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
      case SDL_KEYDOWN:
      case SDL_MOUSEBUTTONUP: return;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) show();
        break;
      default: break;
    }
  }
}

void Host::show_refusal(const std::string& line) {
  // Without a display there is nothing to show, and standard error has the line anyway.
  if (refusals_ != Refusals::in_a_window_too || !has_display()) return;
  show_message_window(title_, line);
}

}  // namespace pc::sdl
