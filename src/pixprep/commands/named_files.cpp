#include "pixprep/commands/named_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "files/whole_files.hpp"
#include "pixprep/commands/pipe_writes.hpp"

namespace pixprep {

namespace {

// A write's result, true when it succeeded.
struct Written {
  Expected<void> result;
  explicit operator bool() const { return result.ok(); }
};

}  // namespace

std::string input_label(const std::string& name) { return is_standard_stream(name) ? "standard input" : name; }
std::string output_label(const std::string& name) { return is_standard_stream(name) ? "standard output" : name; }

Expected<std::vector<std::uint8_t>> read_input(const std::string& name) {
  if (!is_standard_stream(name)) return files::read_whole_file(name, max_input_bytes, files::Accept::streams_too);
  return files::read_all(STDIN_FILENO, max_input_bytes);
}

Expected<void> write_output(const std::string& name, std::span<const std::uint8_t> bytes) {
  if (!is_standard_stream(name)) return files::replace_file(name, {bytes});
  if (::isatty(STDOUT_FILENO)) return Error{"standard output is a terminal; redirect it or give a file name"};
  // A file behind standard output cannot be swapped for a new one, but what a failed write
  // (a full disk, a file-size limit) put in it is taken out again, so nothing is half written.
  struct stat status {};
  const bool regular = ::fstat(STDOUT_FILENO, &status) == 0 && S_ISREG(status.st_mode);
  const off_t start = regular ? ::lseek(STDOUT_FILENO, 0, SEEK_CUR) : -1;
  Expected<void> written =
      with_pipe_signal_held([&] { return Written{files::write_all(STDOUT_FILENO, bytes)}; }).result;
  if (!written.ok() && start >= 0) (void)::ftruncate(STDOUT_FILENO, start);
  return written;
}

}  // namespace pixprep
