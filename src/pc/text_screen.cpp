#include "pc/text_screen.hpp"

#include <algorithm>

namespace pc {

void TextScreen::clear() {
  cells_.fill(TextCell{});
  cursor_column_ = cursor_row_ = 0;
  changed_.add_everything();
}

void TextScreen::scroll_up() {
  std::copy(cells_.begin() + columns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - columns, cells_.end(), TextCell{});
  changed_.add_everything();
}

void TextScreen::put(std::uint8_t c) {
  // The cell written or left by the cursor, and the cell the cursor moves to.
  cell_changed(cursor_column_, cursor_row_);
  teletype(c);
  cell_changed(cursor_column_, cursor_row_);
}

void TextScreen::teletype(std::uint8_t c) {
  switch (c) {
    case '\r': cursor_column_ = 0; return;
    case '\n':
      // DOS text streams turn '\n' into CR LF on the console.
      cursor_column_ = 0;
      break;
    case '\b':
      if (cursor_column_ > 0) --cursor_column_;
      return;
    case '\a': return;
    default:
      cells_[cursor_row_ * columns + cursor_column_] = TextCell{c, 0x07};
      if (++cursor_column_ < columns) return;
      cursor_column_ = 0;
      break;
  }
  if (++cursor_row_ == rows) {
    scroll_up();
    cursor_row_ = rows - 1;
  }
}

std::string TextScreen::row_text(int row) const {
  std::string s;
  for (int c = 0; c < columns; ++c) s.push_back(static_cast<char>(cell(c, row).character));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace pc
