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

#include "base/byte_reader.hpp"
#include "base/byte_writer.hpp"
#include "files/open_for_reading.hpp"
#include "files/whole_files.hpp"
#include "graphics/image_block.hpp"

namespace clip {

namespace {

using Bytes = std::vector<std::uint8_t>;

base::Error failure(std::string reason) { return base::Error{std::move(reason)}; }

// "1 byte", "3 bytes": a reason may count a single byte.
std::string byte_count(std::size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

}  // namespace

// The reasons say first, in plain words, what the file is to the user (not a clip at all, or a
// clip that was cut short), then what was found, for whoever wants to know more.
base::Expected<Bytes> parse_clip(std::span<const std::uint8_t> file_bytes) {
  const std::string not_a_clip = "not a clip file: ";
  if (file_bytes.empty()) return failure(not_a_clip + "the file is empty");
  base::ByteReader in(file_bytes);
  const base::Expected<std::uint32_t> length_field = in.u32();
  if (!length_field.ok())
    return failure(not_a_clip + "the file has only " + byte_count(file_bytes.size()) +
                   ", fewer than its 4-byte length");
  const std::uint32_t length = length_field.value();
  if (length == 0) return failure(not_a_clip + "its length field is 0");
  if (length > image_block::max_length)
    return failure(not_a_clip + "its length field is " + std::to_string(length) + ", above the limit of " +
                   std::to_string(image_block::max_length));
  const std::size_t behind = in.remaining();
  const base::Expected<std::span<const std::uint8_t>> block = in.bytes(length);
  if (!block.ok())
    return failure("the clip is cut short: its length field is " + std::to_string(length) + " but only " +
                   byte_count(behind) + (behind == 1 ? " follows it" : " follow it"));
  const base::Expected<image_block::Geometry> geometry = image_block::read_header(block.value());
  if (!geometry.ok())
    return failure(not_a_clip + "its length " + std::to_string(length) + " is too small to hold the picture's size");
  if (geometry.value().block_bytes() > length)
    return failure(not_a_clip + "a picture of " + std::to_string(geometry.value().width) + " x " +
                   std::to_string(geometry.value().height) + " pixels needs " +
                   std::to_string(geometry.value().block_bytes()) + " bytes, more than its length " +
                   std::to_string(length));
  // Bytes after the L bytes are ignored, as a reader of L bytes never sees them.
  return Bytes(block.value().begin(), block.value().end());
}

base::Expected<Bytes> read_clip_file(const std::string& name) {
  const base::Expected<files::OpenFile> file = files::open_for_reading(name);
  if (!file.ok()) return file.failed();
  const int fd = file.value().descriptor.get();

  Bytes bytes;
  if (const auto read = files::read_up_to(fd, bytes, length_field_bytes); !read.ok()) return read.failed();
  if (const auto length = base::ByteReader(bytes).u32(); length.ok()) {
    if (length.value() != 0 && length.value() <= image_block::max_length) {
      if (const auto read = files::read_up_to(fd, bytes, length.value()); !read.ok()) return read.failed();
    }
  }
  return parse_clip(bytes);
}

std::vector<std::uint8_t> encode_clip(std::span<const std::uint8_t> block_and_trailing) {
  base::ByteWriter file(length_field_bytes + block_and_trailing.size());
  file.u32(static_cast<std::uint32_t>(block_and_trailing.size())).bytes(block_and_trailing);
  return file.take();
}

base::Expected<void> write_clip_file(const std::string& name, std::uint32_t size,
                                     std::span<const std::uint8_t> bitmap) {
  if (bitmap.size() < size) return failure("the block buffer holds fewer bytes than the length to write");
  const std::vector<std::uint8_t> file = encode_clip(bitmap.first(size));
  return files::replace_file(name, {std::span<const std::uint8_t>(file)});
}

}  // namespace clip
