/*
 * Turns a colour typed as a name or a number into a display index, folding both the typed name and
 * the table's names to one spelling before comparing them.
 */
#include "pixprep/commands/colour_names.hpp"

#include <cctype>

namespace pixprep {

namespace {

// Lower case without separators, "gray" read as "grey": "Light-Gray" -> "lightgrey".
std::string folded(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '-' && c != '_') out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (const auto at = out.find("gray"); at != std::string::npos) out.replace(at, 4, "grey");
  return out;
}

}  // namespace

const std::array<std::string_view, 16>& display_colour_names() {
  // A name's position is its display index, so the order must not change.
  static constexpr std::array<std::string_view, 16> names = {
      "black",      "red",       "green",       "brown",  "blue",       "magenta",       "cyan",       "dark grey",
      "light grey", "light red", "light green", "yellow", "light blue", "light magenta", "light cyan", "white"};
  return names;
}

std::optional<std::uint8_t> parse_display_colour(const std::string& text) {
  // At most two characters, both digits, so stoi can neither throw nor overflow. "07" gives 7, and
  // "16" is refused without being tried as a name.
  if (!text.empty() && text.size() <= 2 && std::isdigit(static_cast<unsigned char>(text[0])) &&
      std::isdigit(static_cast<unsigned char>(text.back()))) {
    const int index = std::stoi(text);
    if (index < 16) return static_cast<std::uint8_t>(index);
    return std::nullopt;
  }
  const std::string wanted = folded(text);
  const auto& names = display_colour_names();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (folded(names[i]) == wanted) return static_cast<std::uint8_t>(i);
  return std::nullopt;
}

}  // namespace pixprep
