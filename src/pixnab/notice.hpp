#pragma once
// A short message for the user in the middle of region selection: shown on the text screen,
// as the save dialog is, until a key is pressed now (keys typed before stay queued for the
// selection); then the graphics screen comes back with its picture and the display palette,
// the library's other settings at their defaults as after a save. The caller hides the
// pointer around it.
#include <cstdint>
#include <string>
#include <string_view>

namespace pixnab {

void show_notice(std::string_view message);

// 110406 as "110,406": sizes in messages are easier to read with separators.
std::string with_thousands(std::uint32_t n);

}  // namespace pixnab
