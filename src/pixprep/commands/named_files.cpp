#include "pixprep/commands/named_files.hpp"

#include <unistd.h>

#include "files/whole_files.hpp"

namespace pixprep {

std::string input_label(const std::string& name) { return is_standard_stream(name) ? "standard input" : name; }
std::string output_label(const std::string& name) { return is_standard_stream(name) ? "standard output" : name; }

Expected<std::vector<std::uint8_t>> read_input(const std::string& name) {
  if (!is_standard_stream(name)) return files::read_whole_file(name, max_input_bytes, files::Accept::streams_too);
  return files::read_all(STDIN_FILENO, max_input_bytes);
}

Expected<void> write_output(const std::string& name, std::span<const std::uint8_t> bytes) {
  if (!is_standard_stream(name)) return files::replace_file(name, {bytes});
  if (::isatty(STDOUT_FILENO)) return Error{"standard output is a terminal; redirect it or give a file name"};
  return files::write_all(STDOUT_FILENO, bytes);
}

}  // namespace pixprep
