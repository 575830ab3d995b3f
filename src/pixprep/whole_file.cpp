#include "pixprep/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/file_descriptor.hpp"
#include "files/whole_files.hpp"

namespace pixprep {

std::string write_file_whole(const std::string& name, std::span<const std::uint8_t> bytes) {
  return files::replace_file(name, {bytes});
}

FileBytes read_file_whole(const std::string& name) {
  files::FileDescriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return {{}, std::strerror(errno)};
  struct stat status{};
  if (::fstat(file.get(), &status) != 0) return {{}, std::strerror(errno)};
  if (S_ISDIR(status.st_mode)) return {{}, std::strerror(EISDIR)};
  FileBytes result;
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {{}, std::strerror(errno)};
    }
    if (n == 0) break;
    if (result.bytes.size() + static_cast<std::size_t>(n) > max_input_bytes)
      return {{}, "the file is larger than " + std::to_string(max_input_bytes >> 20) + " MiB"};
    result.bytes.insert(result.bytes.end(), chunk, chunk + n);
  }
  return result;
}

}  // namespace pixprep
