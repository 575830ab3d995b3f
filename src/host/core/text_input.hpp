#pragma once
// Typed text from the host's input method (UTF-8, so keyboard layouts and compose keys work)
// as BIOS key words: each character that code page 437 has becomes its code; a character it
// lacks queues nothing, and the others typed with it still arrive.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pc {

std::vector<std::uint16_t> key_words_for_text(std::string_view utf8);

// One typed character (a Unicode code point, as the page gives it): its key word, none where
// code page 437 lacks it.
std::optional<std::uint16_t> key_word_for_character(char32_t character);

}  // namespace pc
