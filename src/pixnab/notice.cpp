#include "pixnab/notice.hpp"

#include <algorithm>
#include <vector>

#include "graphics/fixed_palette.hpp"
#include "graphics/graphics.hpp"
#include "graphics/image_block.hpp"
#include "pc/console.hpp"
#include "pc/keyboard.hpp"
#include "pixnab/saved_area.hpp"

namespace pixnab {

void show_notice(std::string_view message) {
  // The whole screen does not fit one block: keep it as strips of rows that each do.
  const int maxx = getmaxx();
  const int maxy = getmaxy();
  const int strip_rows = static_cast<int>(image_block::max_rows(static_cast<std::uint32_t>(maxx + 1)));
  std::vector<SavedArea> screen;
  for (int top = 0; top <= maxy; top += strip_rows) {
    const int bottom = std::min(maxy, top + strip_rows - 1);
    screen.emplace_back(std::int16_t{0}, static_cast<std::int16_t>(top), static_cast<std::int16_t>(maxx),
                        static_cast<std::int16_t>(bottom));
  }

  const std::int16_t graphmode = getgraphmode();
  restorecrtmode();
  pc::dos_puts("\n");
  pc::dos_puts(message);
  pc::dos_puts("\n\npress any key to continue");
  // Keys typed while the outline was dragged belong to the selection that goes on (a queued
  // Esc still ends it): they are set aside, so that only a key pressed now dismisses the
  // notice, and put back after it.
  std::vector<std::uint16_t> typed_ahead;
  while (bioskey(1) != 0) typed_ahead.push_back(static_cast<std::uint16_t>(bioskey(0)));
  pc::dos_getch();
  for (const std::uint16_t key : typed_ahead) bioskey_write(key);
  setgraphmode(graphmode);

  // Selection runs over the converter's picture, which is always shown in the fixed palette.
  setallpalette(&fixed_display_palette);
  for (const SavedArea& strip : screen) strip.restore();
}

std::string with_thousands(std::uint32_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

}  // namespace pixnab
