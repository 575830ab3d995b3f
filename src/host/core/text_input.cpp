/*
 * Turns text into key words by way of code page 437, one word per code, in order.
 */
#include "host/core/text_input.hpp"

#include "pc/code_page_437.hpp"
#include "pc/keyboard.hpp"

namespace pc {

std::vector<std::uint16_t> key_words_for_text(std::string_view utf8) {
  std::vector<std::uint16_t> words;
  for (const char code : code_page_437_from_utf8(utf8)) words.push_back(key_word_for_char(static_cast<unsigned char>(code)));
  return words;
}

}  // namespace pc
