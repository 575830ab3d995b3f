#include "pc/host/text_input.hpp"

#include "pc/keyboard.hpp"

namespace pc {

std::vector<std::uint16_t> key_words_for_text(std::string_view utf8) {
  std::vector<std::uint16_t> words;
  for (char ch : utf8) {
    const auto byte = static_cast<unsigned char>(ch);
    // Every byte of a multi-byte sequence has its top bit set, so skipping those bytes drops
    // whole non-ASCII characters and never a part of one.
    if (byte >= 0x20 && byte < 0x7F) words.push_back(key_word_for_char(byte));
  }
  return words;
}

}  // namespace pc
