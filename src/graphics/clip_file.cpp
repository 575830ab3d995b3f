// Clip files: a 4-byte little-endian length L, then L bytes (the image block and two bytes
// with no meaning).
//
// Reader: every length is checked against the bytes really read, and no more is read than
// the length field asks for (at most 4 + 65,535 bytes).
//
// Writer contract: it writes L, then the first L bytes of the block buffer, into a new file
// in the target's directory, flushes it to disk, and renames it over the target. On any
// failure the new file is removed and an existing target is left exactly as it was; the
// reason is returned as strerror gives it.
#include "graphics/clip_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "graphics/image_block.hpp"

namespace clip {

namespace {

constexpr std::size_t length_field_bytes = 4;

// An open file descriptor, closed when it goes out of scope unless closed (and checked) first.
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
  // Closes now; false (errno set) if the close reported an error.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string reason_for(int error) { return std::strerror(error); }

// Reads until `count` bytes or the end of the file; false (errno set) on a read error.
bool read_up_to(int fd, std::vector<std::uint8_t>& into, std::size_t count) {
  const std::size_t start = into.size();
  into.resize(start + count);
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, into.data() + start + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      into.resize(start + got);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  into.resize(start + got);
  return true;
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

std::uint32_t read_le32(std::span<const std::uint8_t> bytes) {
  return bytes[0] | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
}

ReadResult failure(std::string reason) { return ReadResult{{}, std::move(reason)}; }

// The directory part of a path, with its separator ("" for a bare name).
std::string directory_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string base_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Creates a new file beside the target under a name nobody else has. The mode 0666 lets the
// umask decide the permissions, as for any newly created file.
int create_temporary(const std::string& target, std::string& temporary_name) {
  static std::mt19937_64 random{std::random_device{}()};
  const std::string prefix = directory_of(target) + "." + base_of(target) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_name = prefix + std::to_string(random() % 1000000000) + ".tmp";
    const int fd = ::open(temporary_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

ReadResult parse_clip(std::span<const std::uint8_t> file_bytes) {
  if (file_bytes.empty()) return failure("the file is empty");
  if (file_bytes.size() < length_field_bytes)
    return failure("the file has " + std::to_string(file_bytes.size()) + " bytes, too few for its 4-byte length");
  const std::uint32_t length = read_le32(file_bytes);
  if (length == 0) return failure("its length field is 0");
  if (length > image_block::max_length)
    return failure("its length field is " + std::to_string(length) + ", above the limit of 65535");
  const std::size_t behind = file_bytes.size() - length_field_bytes;
  if (behind < length)
    return failure("its length field is " + std::to_string(length) + " but only " + std::to_string(behind) +
                   " bytes follow it");
  const auto block = file_bytes.subspan(length_field_bytes, length);
  const std::optional<image_block::Geometry> geometry = image_block::read_header(block);
  if (!geometry)
    return failure("its length " + std::to_string(length) + " is too small to hold an image block header");
  if (geometry->block_bytes() > length)
    return failure("its image block of " + std::to_string(geometry->width) + " x " + std::to_string(geometry->height) +
                   " pixels needs " + std::to_string(geometry->block_bytes()) + " bytes, more than its length " +
                   std::to_string(length));
  // Bytes after the L bytes are ignored, as a reader of L bytes never sees them.
  return ReadResult{std::vector<std::uint8_t>(block.begin(), block.end()), {}};
}

ReadResult read_clip_file(const std::string& name) {
  FileDescriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return failure(reason_for(errno));
  struct stat status{};
  if (::fstat(file.get(), &status) != 0) return failure(reason_for(errno));
  if (S_ISDIR(status.st_mode)) return failure(reason_for(EISDIR));

  std::vector<std::uint8_t> bytes;
  if (!read_up_to(file.get(), bytes, length_field_bytes)) return failure(reason_for(errno));
  if (bytes.size() == length_field_bytes) {
    const std::uint32_t length = read_le32(bytes);
    if (length != 0 && length <= image_block::max_length && !read_up_to(file.get(), bytes, length))
      return failure(reason_for(errno));
  }
  return parse_clip(bytes);
}

std::string write_clip_file(const std::string& name, std::uint32_t size, std::span<const std::uint8_t> bitmap) {
  if (bitmap.size() < size) return "the block buffer holds fewer bytes than the length to write";

  std::string temporary_name;
  FileDescriptor file(create_temporary(name, temporary_name));
  if (!file.valid()) return reason_for(errno);
  auto abandon = [&](int error) {
    ::unlink(temporary_name.c_str());
    return reason_for(error);
  };

  const std::uint8_t length_field[length_field_bytes] = {
      static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size >> 16),
      static_cast<std::uint8_t>(size >> 24)};
  if (!write_all(file.get(), length_field, sizeof length_field) || !write_all(file.get(), bitmap.data(), size) ||
      ::fsync(file.get()) != 0) {
    const int error = errno;
    return abandon(error);
  }
  if (!file.close()) return abandon(errno);
  if (::rename(temporary_name.c_str(), name.c_str()) != 0) return abandon(errno);

  // Make the rename itself durable; the clip is already complete, so a failure here is not one.
  const std::string directory = directory_of(name);
  FileDescriptor dir(::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
  return {};
}

}  // namespace clip
