// Clip files: a 4-byte little-endian length L, then L bytes (the image block and two bytes
// with no meaning).
//
// Reader: every length is checked against the bytes really read, and no more is read than
// the length field asks for (at most 4 + 65,535 bytes).
//
// Writer contract: it writes L, then the first L bytes of the block buffer, through
// files::replace_file: a new file beside the target, renamed over it only when complete, so
// on any failure an existing target is left exactly as it was; the reason is returned as
// strerror gives it.
#include "graphics/clip_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/file_descriptor.hpp"
#include "files/whole_files.hpp"
#include "graphics/image_block.hpp"

namespace clip {

namespace {

constexpr std::size_t length_field_bytes = 4;

std::string reason_for(int error) { return std::strerror(error); }

std::uint32_t read_le32(std::span<const std::uint8_t> bytes) {
  return bytes[0] | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
}

ReadResult failure(std::string reason) { return ReadResult{{}, std::move(reason)}; }

// "1 byte", "3 bytes": a reason may count a single byte.
std::string byte_count(std::size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

}  // namespace

ReadResult parse_clip(std::span<const std::uint8_t> file_bytes) {
  if (file_bytes.empty()) return failure("the file is empty");
  if (file_bytes.size() < length_field_bytes)
    return failure("the file has " + byte_count(file_bytes.size()) + ", too few for its 4-byte length");
  const std::uint32_t length = read_le32(file_bytes);
  if (length == 0) return failure("its length field is 0");
  if (length > image_block::max_length)
    return failure("its length field is " + std::to_string(length) + ", above the limit of 65535");
  const std::size_t behind = file_bytes.size() - length_field_bytes;
  if (behind < length)
    return failure("its length field is " + std::to_string(length) + " but only " + byte_count(behind) +
                   (behind == 1 ? " follows it" : " follow it"));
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
  files::FileDescriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return failure(reason_for(errno));
  struct stat status{};
  if (::fstat(file.get(), &status) != 0) return failure(reason_for(errno));
  if (S_ISDIR(status.st_mode)) return failure(reason_for(EISDIR));

  std::vector<std::uint8_t> bytes;
  if (!files::read_up_to(file.get(), bytes, length_field_bytes)) return failure(reason_for(errno));
  if (bytes.size() == length_field_bytes) {
    const std::uint32_t length = read_le32(bytes);
    if (length != 0 && length <= image_block::max_length && !files::read_up_to(file.get(), bytes, length))
      return failure(reason_for(errno));
  }
  return parse_clip(bytes);
}

std::string write_clip_file(const std::string& name, std::uint32_t size, std::span<const std::uint8_t> bitmap) {
  if (bitmap.size() < size) return "the block buffer holds fewer bytes than the length to write";
  const std::uint8_t length_field[length_field_bytes] = {
      static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size >> 16),
      static_cast<std::uint8_t>(size >> 24)};
  return files::replace_file(name, {length_field, bitmap.first(size)});
}

}  // namespace clip
