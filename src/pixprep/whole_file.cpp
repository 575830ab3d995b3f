#include "pixprep/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace pixprep {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string directory_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string base_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// A new file beside the target under a name nobody else has; 0666 lets the umask decide.
int create_beside(const std::string& target, std::string& temporary_name) {
  std::mt19937_64 random{std::random_device{}()};
  const std::string prefix = directory_of(target) + "." + base_of(target) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_name = prefix + std::to_string(random() % 1000000000) + ".tmp";
    const int fd = ::open(temporary_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool write_all(int fd, const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, data, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string write_file_whole(const std::string& name, std::span<const std::uint8_t> bytes) {
  if (name.empty() || name.back() == '/') return std::strerror(EISDIR);
  std::string temporary_name;
  FileDescriptor file(create_beside(name, temporary_name));
  if (!file.valid()) return std::strerror(errno);
  auto abandon = [&](int error) {
    ::unlink(temporary_name.c_str());
    return std::string(std::strerror(error));
  };
  if (!write_all(file.get(), bytes.data(), bytes.size()) || ::fsync(file.get()) != 0) {
    const int error = errno;
    return abandon(error);
  }
  if (!file.close()) return abandon(errno);
  if (::rename(temporary_name.c_str(), name.c_str()) != 0) return abandon(errno);
  return {};
}

FileBytes read_file_whole(const std::string& name) {
  FileDescriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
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
