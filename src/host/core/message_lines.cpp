#include "host/core/message_lines.hpp"

namespace pc {

namespace {

// Where to break a word that is too long for a line, at most `room` characters in.
std::size_t break_point(std::string_view word, std::size_t room) {
  const std::size_t slash = word.substr(0, room).rfind('/');
  return slash != std::string_view::npos && slash + 1 >= room / 2 ? slash + 1 : room;
}

void lay_out_paragraph(std::string_view paragraph, std::size_t columns, std::vector<std::string>& lines) {
  std::string line;
  std::size_t at = 0;
  while (at < paragraph.size()) {
    if (paragraph[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = paragraph.find(' ', at);
    if (end == std::string_view::npos) end = paragraph.size();
    std::string_view word = paragraph.substr(at, end - at);
    at = end;
    const std::size_t needed = line.empty() ? word.size() : line.size() + 1 + word.size();
    if (needed <= columns) {
      if (!line.empty()) line += ' ';
      line += word;
      continue;
    }
    // The word starts a line of its own, broken as often as it must be.
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    while (word.size() > columns) {
      const std::size_t cut = break_point(word, columns);
      lines.emplace_back(word.substr(0, cut));
      word.remove_prefix(cut);
    }
    line = word;
  }
  lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> message_lines(std::string_view text, std::size_t columns) {
  if (columns == 0) columns = 1;
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    lay_out_paragraph(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start), columns,
                      lines);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace pc
