/*
 * Reads a whole input and writes a whole output, each either a named file or a standard stream.
 * Named files go through the whole-file helpers, whose error text is passed on; the streams go
 * through descriptor calls, whose failures are read from errno.
 */
#include "pixprep/named_files.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/whole_files.hpp"
#include "pixprep/whole_file.hpp"

namespace pixprep {

namespace {

constexpr std::size_t read_chunk_bytes = std::size_t{1} << 20;

std::string too_large() { return "the input is larger than " + std::to_string(max_input_bytes >> 20) + " MiB"; }

}  // namespace

std::string input_label(const std::string& name) { return is_standard_stream(name) ? "standard input" : name; }
std::string output_label(const std::string& name) { return is_standard_stream(name) ? "standard output" : name; }

Expected<std::vector<std::uint8_t>> read_input(const std::string& name) {
  if (!is_standard_stream(name)) {
    FileBytes file = read_file_whole(name);
    if (!file.error.empty()) return Error{file.error};
    return std::move(file.bytes);
  }
  std::vector<std::uint8_t> bytes;
  for (;;) {
    const std::size_t before = bytes.size();
    if (!files::read_up_to(STDIN_FILENO, bytes, read_chunk_bytes)) return Error{std::strerror(errno)};
    // Checked after each chunk, so endless input is refused soon after it passes the limit.
    if (bytes.size() > max_input_bytes) return Error{too_large()};
    // A short chunk marks the end. An input of exactly 1 MiB fills the first chunk, so a second
    // round that adds nothing ends the loop.
    if (bytes.size() - before < read_chunk_bytes) return bytes;
  }
}

Expected<void> write_output(const std::string& name, std::span<const std::uint8_t> bytes) {
  if (!is_standard_stream(name)) {
    if (const std::string error = write_file_whole(name, bytes); !error.empty()) return Error{error};
    return {};
  }
  if (::isatty(STDOUT_FILENO)) return Error{"standard output is a terminal; redirect it or give a file name"};
  if (!files::write_all(STDOUT_FILENO, bytes)) return Error{std::strerror(errno)};
  return {};
}

}  // namespace pixprep
