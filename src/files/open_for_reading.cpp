#include "files/open_for_reading.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "files/system_error.hpp"

namespace files {

base::Expected<OpenFile> open_for_reading(const std::string& name, Accept accept) {
  // A regular file is opened without waiting, so that a named pipe with no writer is refused
  // rather than waited on; a reader of streams waits for the writer as any reader would.
  const int flags = O_RDONLY | O_CLOEXEC | (accept == Accept::regular_files ? O_NONBLOCK : 0);
  FileDescriptor file(::open(name.c_str(), flags));
  if (!file.valid()) return system_error(errno);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return system_error(errno);
  if (S_ISDIR(status.st_mode)) return system_error(EISDIR);
  if (accept == Accept::regular_files) {
    if (!S_ISREG(status.st_mode)) return not_a_regular_file();
    if (::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK) != 0) return system_error(errno);
  }
  const std::uint64_t size_bytes =
      S_ISREG(status.st_mode) && status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
  return OpenFile{std::move(file), size_bytes};
}

}  // namespace files
