#include "pixnab/input_file.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pixnab {

InputFile::InputFile(const char* name) : file_(std::fopen(name, "rb")) {
  if (!file_) {
    error_ = std::strerror(errno);
    return;
  }
  // A directory opens for reading here but has no bytes to give: refuse it as the system
  // would refuse to read it.
  struct stat info {};
  if (fstat(fileno(file_.get()), &info) != 0) {
    error_ = std::strerror(errno);
    file_.reset();
    return;
  }
  if (S_ISDIR(info.st_mode)) {
    error_ = std::strerror(EISDIR);
    file_.reset();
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
