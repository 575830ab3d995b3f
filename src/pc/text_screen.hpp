#pragma once
// The 80 x 25 colour text screen: cells of character and attribute, a cursor, and the
// teletype rules of the BIOS (carriage return, line feed, backspace, bell, wrap and scroll).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/changed_rects.hpp"

namespace pc {

struct TextCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;  // light grey on black
};

class TextScreen {
 public:
  static constexpr int columns = 80;
  static constexpr int rows = 25;
  static constexpr int cell_width = 8;
  static constexpr int cell_height = 16;

  void clear();
  // Teletype output of one byte: '\r', '\n', '\b' and '\a' act, everything else is shown.
  void put(std::uint8_t c);
  void write(std::string_view s) {
    for (char c : s) put(static_cast<std::uint8_t>(c));
  }

  const TextCell& cell(int column, int row) const { return cells_[row * columns + column]; }
  int cursor_column() const { return cursor_column_; }
  int cursor_row() const { return cursor_row_; }
  // The characters of one row, trailing blanks removed (for tests and screen readers).
  std::string row_text(int row) const;

  bool unchanged() const { return changed_.empty(); }
  // The cells changed since the last call (the cursor's old and new cells among them), as
  // rectangles of the 640 x 400 screen they are drawn on.
  std::vector<PixelRect> take_changed_rects() {
    return changed_.take({0, 0, columns * cell_width, rows * cell_height});
  }

 private:
  void teletype(std::uint8_t c);
  void scroll_up();
  void cell_changed(int column, int row) {
    changed_.add({column * cell_width, row * cell_height, cell_width, cell_height});
  }
  std::array<TextCell, columns * rows> cells_{};
  int cursor_column_ = 0;
  int cursor_row_ = 0;
  ChangedRects changed_;
};

}  // namespace pc
