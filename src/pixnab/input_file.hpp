#pragma once
// A file opened for binary reading ("rb") and closed when it goes out of scope, whichever way
// the program leaves: a return, an exit, or the window being closed.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace pixnab {

class InputFile {
 public:
  explicit InputFile(const char* name);

  bool is_open() const { return file_ != nullptr; }
  // Why the file could not be opened (the system's text, as "No such file or directory").
  const std::string& error() const { return error_; }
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
  std::unique_ptr<std::FILE, Closer> file_;
  std::string error_;
  std::uint64_t size_bytes_ = 0;
};

}  // namespace pixnab
