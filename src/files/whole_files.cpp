#include "files/whole_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "files/file_descriptor.hpp"

namespace files {

namespace {

// The directory part of a path, with its separator ("" for a bare name).
std::string directory_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// Creates a new file beside the target under a name nobody else has. The name is short and not
// built from the target's, so any name the file system takes as a target also works here. The
// mode 0666 lets the umask decide the permissions, as for any newly created file.
int create_temporary(const std::string& target, std::string& temporary_name) {
  static std::mt19937_64 random{std::random_device{}()};
  const std::string prefix = directory_of(target) + ".partial-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_name = prefix + std::to_string(random() % 1000000000) + ".tmp";
    const int fd = ::open(temporary_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

base::Expected<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
  const std::uint8_t* data = bytes.data();
  std::size_t count = bytes.size();
  while (count > 0) {
    const ssize_t n = ::write(fd, data, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::Error{std::strerror(errno)};
    }
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return {};
}

base::Expected<void> read_up_to(int fd, std::vector<std::uint8_t>& into, std::size_t count) {
  const std::size_t start = into.size();
  into.resize(start + count);
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, into.data() + start + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      into.resize(start + got);
      return base::Error{std::strerror(error)};
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  into.resize(start + got);
  return {};
}

base::Expected<std::vector<std::uint8_t>> read_all(int fd, std::size_t max_bytes) {
  std::vector<std::uint8_t> bytes;
  constexpr std::size_t chunk_bytes = 65536;
  for (;;) {
    const std::size_t before = bytes.size();
    if (const auto read = read_up_to(fd, bytes, chunk_bytes); !read.ok()) return read.failed();
    if (bytes.size() > max_bytes)
      return base::Error{"the file is larger than " + std::to_string(max_bytes >> 20) + " MiB"};
    if (bytes.size() - before < chunk_bytes) return bytes;
  }
}

base::Expected<std::vector<std::uint8_t>> read_whole_file(const std::string& name, std::size_t max_bytes, Accept accept) {
  base::Expected<OpenFile> file = open_for_reading(name, accept);
  if (!file.ok()) return file.failed();
  return read_all(file.value().descriptor.get(), max_bytes);
}

base::Expected<void> replace_file(const std::string& name, std::initializer_list<std::span<const std::uint8_t>> parts) {
  if (name.empty() || name.back() == '/') return base::Error{std::strerror(EISDIR)};
  std::string temporary_name;
  FileDescriptor file(create_temporary(name, temporary_name));
  if (!file.valid()) return base::Error{std::strerror(errno)};
  auto abandon = [&](int error) {
    ::unlink(temporary_name.c_str());
    return base::Error{std::strerror(error)};
  };

  for (const auto& part : parts) {
    if (const auto written = write_all(file.get(), part); !written.ok()) {
      ::unlink(temporary_name.c_str());
      return written.failed();
    }
  }
  if (::fsync(file.get()) != 0) return abandon(errno);
  if (!file.close()) return abandon(errno);
  if (::rename(temporary_name.c_str(), name.c_str()) != 0) return abandon(errno);

  // Make the rename itself durable; the file is already complete, so a failure here is not one.
  const std::string directory = directory_of(name);
  FileDescriptor dir(::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
  return {};
}

}  // namespace files
