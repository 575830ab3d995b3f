// A message window's lines: words kept whole where they fit, a long path broken after a '/',
// no line ever wider than asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/message_lines.hpp"

namespace {

using Lines = std::vector<std::string>;

// A line may fill its width exactly: "a clip file:" is 12 characters and "/home/user/pictures/" is
// 20. The blank at a break is dropped, a word with no slash is cut at the width, and empty text
// still gives one empty line.
TEST(MessageLines, WrapsAtBlanksAndBreaksLongWordsAfterASlash) {
  struct Case {
    std::string text;
    std::size_t columns;
    Lines lines;
  };
  const Case cases[] = {
      {"short", 20, {"short"}},
      {"a clip file: not a clip file", 12, {"a clip file:", "not a clip", "file"}},
      {"two\n\nparagraphs", 20, {"two", "", "paragraphs"}},
      {"rvxview: /home/user/pictures/holiday/clip.rvx: cut short",
       20,
       {"rvxview:", "/home/user/pictures/", "holiday/clip.rvx:", "cut short"}},
      {"abcdefghijklmnopqrstuvwxyz", 10, {"abcdefghij", "klmnopqrst", "uvwxyz"}},
      {"", 10, {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::message_lines(c.text, c.columns), c.lines) << c.text;
}

TEST(MessageLines, NoLineIsWiderThanAsked) {
  std::string text = "pixnab: ";
  // Builds one unbroken word of 350 characters, so even the 72-column case has to break inside it.
  for (int i = 0; i < 40; ++i) text += "/folder" + std::to_string(i);
  text += ": not a BMP file";
  for (std::size_t columns : {20u, 41u, 72u})
    for (const std::string& line : pc::message_lines(text, columns)) EXPECT_LE(line.size(), columns) << line;
}

}  // namespace
