#pragma once
// Whole files in and out. Output never leaves a partial file (files::replace_file): on failure
// an existing target is left as it was.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pixprep {

// An empty string on success, else the reason as strerror gives it.
std::string write_file_whole(const std::string& name, std::span<const std::uint8_t> bytes);

// The whole file, or the reason it cannot be read. Files over max_input_bytes are refused.
inline constexpr std::size_t max_input_bytes = std::size_t{256} << 20;
struct FileBytes {
  std::vector<std::uint8_t> bytes;
  std::string error;
};
FileBytes read_file_whole(const std::string& name);

}  // namespace pixprep
