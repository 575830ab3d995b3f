#pragma once
// Typed text from the host's input method (UTF-8, so keyboard layouts and compose keys work)
// as BIOS key words: each character that code page 437 has becomes its code; a character it
// lacks queues nothing, and the others typed with it still arrive.
#include <cstdint>
#include <string_view>
#include <vector>

namespace pc {

std::vector<std::uint16_t> key_words_for_text(std::string_view utf8);

}  // namespace pc
