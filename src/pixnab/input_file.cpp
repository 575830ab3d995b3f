#include "pixnab/input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pixnab {

InputFile::InputFile(const char* name) {
  // Opened without waiting, so that a named pipe with no writer is refused rather than
  // waited on; the picture is read again from the start for every pass, so only a regular
  // file will do.
  const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error_ = std::strerror(errno);
    return;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    error_ = std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    error_ = std::strerror(EISDIR);
  } else if (!S_ISREG(info.st_mode)) {
    error_ = "not a regular file";
  }
  if (!error_.empty()) {
    ::close(fd);
    return;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file_.reset(::fdopen(fd, "rb"));
  if (!file_) {
    error_ = std::strerror(errno);
    ::close(fd);
    return;
  }
  size_bytes_ = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

std::size_t InputFile::read(std::span<std::uint8_t> into) {
  if (!file_ || into.empty()) return 0;
  return std::fread(into.data(), 1, into.size(), file_.get());
}

void InputFile::seek(std::uint64_t offset) {
  if (!file_) return;
  std::clearerr(file_.get());
  // Past the end, stand at the end: a place further than the file system lets a file reach
  // makes the seek fail, and the reads would then start wherever the file stood.
  fseeko(file_.get(), static_cast<off_t>(std::min(offset, size_bytes_)), SEEK_SET);
}

}  // namespace pixnab
