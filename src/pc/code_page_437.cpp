#include "pc/code_page_437.hpp"

namespace pc {

namespace {

constexpr std::uint8_t first_printable = 0x20;
constexpr std::uint8_t delete_code = 0x7F;

// The next character of `utf8` from `at` on, which moves past it; none for a malformed
// sequence, of which one byte is skipped (so a broken byte never swallows the next character).
std::optional<char32_t> next_character(std::string_view utf8, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(utf8[at++]);
  if (lead < 0x80) return lead;
  const int continuation = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
  if (continuation < 0 || lead >= 0xF5) return std::nullopt;
  char32_t character = lead & (0x3F >> continuation);
  for (int i = 0; i < continuation; ++i) {
    if (at + static_cast<std::size_t>(i) >= utf8.size()) return std::nullopt;
    const auto byte = static_cast<unsigned char>(utf8[at + static_cast<std::size_t>(i)]);
    if ((byte & 0xC0) != 0x80) return std::nullopt;
    character = (character << 6) | (byte & 0x3F);
  }
  at += static_cast<std::size_t>(continuation);
  // A character written with more bytes than it needs is malformed, as is a surrogate.
  constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
  if (character < least[continuation] || (character >= 0xD800 && character < 0xE000)) return std::nullopt;
  return character;
}

void append_utf8(std::string& out, char32_t c) {
  auto byte = [&out](char32_t b) { out.push_back(static_cast<char>(b)); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else {
    // The code page's characters are all in the Basic Multilingual Plane.
    byte(0xE0 | (c >> 12));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::optional<std::uint8_t> code_page_437_for(char32_t character) {
  for (unsigned code = first_printable; code < code_page_437.size(); ++code) {
    if (code != delete_code && code_page_437[code] == character) return static_cast<std::uint8_t>(code);
  }
  return std::nullopt;
}

std::string code_page_437_from_utf8(std::string_view utf8) {
  std::string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::optional<char32_t> character = next_character(utf8, at);
    if (!character) continue;
    if (const auto code = code_page_437_for(*character)) out.push_back(static_cast<char>(*code));
  }
  return out;
}

std::string utf8_from_code_page_437(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) append_utf8(out, code_page_437[static_cast<unsigned char>(byte)]);
  return out;
}

}  // namespace pc
