#include "pc/text_screen.hpp"

#include <gtest/gtest.h>

TEST(TextScreen, LineEndsReturnToColumnZeroAndBackspaceOnlyMovesTheCursor) {
  pc::TextScreen text;
  text.write("\nFilename : ab\bc");
  EXPECT_EQ(text.row_text(0), "");
  EXPECT_EQ(text.row_text(1), "Filename : ac");
  EXPECT_EQ(text.cursor_row(), 1);
  EXPECT_EQ(text.cursor_column(), 13);
  text.write("\rX");
  EXPECT_EQ(text.row_text(1), "Xilename : ac");
}

TEST(TextScreen, WrapsAtEightyColumnsAndScrollsAtTheBottom) {
  pc::TextScreen text;
  text.write(std::string(80, 'a') + "b");
  EXPECT_EQ(text.row_text(1), "b");
  for (int i = 0; i < 30; ++i) text.write("line " + std::to_string(i) + "\n");
  EXPECT_EQ(text.row_text(23), "line 29");
  EXPECT_EQ(text.row_text(0), "line 6");  // "b" took row 1, so "line 0" followed it there
  EXPECT_EQ(text.cursor_row(), 24);
  EXPECT_EQ(text.cell(0, 24).character, ' ');
  EXPECT_EQ(text.cell(0, 0).attribute, 0x07);
}
