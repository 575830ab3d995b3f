/*
 * Checks each move before making it, so at_ never passes the end and remaining() cannot wrap below
 * zero.
 */
#include "base/byte_reader.hpp"

#include <string>

namespace base {

Expected<std::span<const std::uint8_t>> ByteReader::bytes(std::size_t count) {
  // Compares with what is left, because at_ + count could wrap for a huge count.
  if (remaining() < count) return short_of(count);
  const auto taken = bytes_.subspan(at_, count);
  at_ += count;
  // A view into the caller's memory, not a copy, so it must not outlive it.
  return taken;
}

Expected<void> ByteReader::skip(std::size_t count) {
  if (remaining() < count) return short_of(count);
  at_ += count;
  return {};
}

Expected<void> ByteReader::seek(std::size_t offset) {
  // With 10 bytes, offset 10 passes and leaves 0 remaining; 11 is refused.
  if (offset > bytes_.size())
    return Error{"offset " + std::to_string(offset) + " lies past the end of the data at " +
                 std::to_string(bytes_.size())};
  at_ = offset;
  return {};
}

Error ByteReader::short_of(std::size_t count) const {
  return Error{std::to_string(count) + (count == 1 ? " byte" : " bytes") + " wanted at offset " + std::to_string(at_) +
               ", but the data ends at " + std::to_string(bytes_.size())};
}

}  // namespace base
