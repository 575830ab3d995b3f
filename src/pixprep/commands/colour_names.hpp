#pragma once
// The names of the sixteen display colours, as the man page lists them, for options that
// take a colour.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pixprep {

// By display index: "black", "red", ..., "light cyan", "white".
const std::array<std::string_view, 16>& display_colour_names();

// A display index from a name (any case; a space, '-' or '_' between words or none; "gray"
// for "grey") or from its index 0 to 15. Nothing for anything else.
std::optional<std::uint8_t> parse_display_colour(const std::string& text);

}  // namespace pixprep
