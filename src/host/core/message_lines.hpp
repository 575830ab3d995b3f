#pragma once
// A message laid out in lines for a window that must fit the screen: words are kept whole
// where they fit, and a word longer than a line (a long path) is broken after a '/' where it
// can be, anywhere otherwise, so that no line is ever wider than asked.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// `text` in lines of at most `columns` characters (counted as bytes: the text is in the
// PC's one-byte character set). Line ends in the text are kept.
std::vector<std::string> message_lines(std::string_view text, std::size_t columns);

}  // namespace pc
