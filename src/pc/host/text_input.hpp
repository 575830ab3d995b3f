#pragma once
// Typed text from the host's input method (UTF-8, so keyboard layouts and compose keys work)
// as BIOS key words. The programs take file names and single keys, so only printable ASCII is
// passed on: a character outside it could only end up in a file name as a byte that is not
// valid UTF-8 on this system, so it is dropped rather than mapped to the PC's code page.
#include <cstdint>
#include <string_view>
#include <vector>

namespace pc {

std::vector<std::uint16_t> key_words_for_text(std::string_view utf8);

}  // namespace pc
