#pragma once
// An open file descriptor of the host system, closed when it goes out of scope unless closed
// (and the close checked) first.
#include <unistd.h>

#include <cerrno>

#include "base/expected.hpp"
#include "files/system_error.hpp"

namespace files {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Hands the descriptor over to a new owner, which closes it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now; on an error the close reported, the reason as strerror gives it.
  base::Expected<void> close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return system_error(errno);
    return {};
  }

 private:
  int fd_;
};

}  // namespace files
