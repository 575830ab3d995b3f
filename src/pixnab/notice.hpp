#pragma once
// A short message for the user in the middle of region selection: shown on the text screen,
// as the save dialog is, until a key is pressed; then the graphics screen comes back exactly
// as it was, picture and display palette included. The caller hides the pointer around it.
#include <cstdint>
#include <string>
#include <string_view>

namespace pixnab {

void show_notice(std::string_view message);

// 110406 as "110,406": sizes in messages are easier to read with separators.
std::string with_thousands(std::uint32_t n);

}  // namespace pixnab
