#pragma once
// A file opened for binary reading ("rb") and closed when it goes out of scope, whichever way
// the program leaves: a return, an exit, or the window being closed.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

#include "base/expected.hpp"

namespace pixnab {

class InputFile {
 public:
  // The open file, or why it could not be opened (the system's text, as "No such file or
  // directory"). The picture is read again from the start for every pass, so only a regular
  // file will do.
  static base::Expected<InputFile> open(const char* name);

  // Its length in bytes when it was opened.
  std::uint64_t size_bytes() const { return size_bytes_; }

  // Reads up to into.size() bytes; gives how many arrived (fewer at the end of the file).
  std::size_t read(std::span<std::uint8_t> into);
  // Seeks to an offset from the start; a place past the end is allowed, reads there give none.
  void seek(std::uint64_t offset);

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  InputFile(std::FILE* file, std::uint64_t size_bytes) : file_(file), size_bytes_(size_bytes) {}

  std::unique_ptr<std::FILE, Closer> file_;
  std::uint64_t size_bytes_ = 0;
};

}  // namespace pixnab
