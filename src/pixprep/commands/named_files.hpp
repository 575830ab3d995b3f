#pragma once
// Inputs and outputs by the names on the command line, where "-" means standard input or
// standard output, so that pixprep fits in a pipe. Files go through files/whole_files.hpp (never
// left half written); standard output gets the bytes only once they are all made.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pixprep/image.hpp"

namespace pixprep {

// Inputs over this are refused before they are decoded.
inline constexpr std::size_t max_input_bytes = std::size_t{256} << 20;

inline bool is_standard_stream(const std::string& name) { return name == "-"; }

// How a name is shown in messages: "-" as "standard input" or "standard output".
std::string input_label(const std::string& name);
std::string output_label(const std::string& name);

// The whole input, at most max_input_bytes, or the reason it cannot be read.
Expected<std::vector<std::uint8_t>> read_input(const std::string& name);

// Writes the whole output. Standard output is refused when it is a terminal, where a picture's
// bytes would only garble the screen.
Expected<void> write_output(const std::string& name, std::span<const std::uint8_t> bytes);

}  // namespace pixprep
