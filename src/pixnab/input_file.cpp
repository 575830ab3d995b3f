#include "pixnab/input_file.hpp"

#include <algorithm>
#include <cerrno>

#include "files/open_for_reading.hpp"
#include "files/system_error.hpp"

namespace pixnab {

base::Expected<InputFile> InputFile::open(const char* name) {
  base::Expected<files::OpenFile> opened = files::open_for_reading(name);
  if (!opened.ok()) return opened.failed();
  std::FILE* file = ::fdopen(opened->descriptor.get(), "rb");
  if (file == nullptr) return files::system_error(errno);
  opened->descriptor.release();  // the stream closes it now
  return InputFile(file, opened->size_bytes);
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
