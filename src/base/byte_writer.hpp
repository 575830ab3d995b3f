#pragma once
// The one writer of binary formats: bytes appended in order, numbers little-endian, byte by
// byte. Writing into memory cannot fail; the file is written whole afterwards.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace base {

// `value` as sizeof(T) little-endian bytes at `out`, which must have room for them.
template <std::unsigned_integral T>
void store_little_endian(std::span<std::uint8_t, sizeof(T)> out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

class ByteWriter {
 public:
  ByteWriter() = default;
  explicit ByteWriter(std::size_t expected_bytes) { bytes_.reserve(expected_bytes); }

  template <std::unsigned_integral T>
  ByteWriter& write(T value) {
    std::uint8_t field[sizeof(T)];
    store_little_endian<T>(field, value);
    bytes_.insert(bytes_.end(), field, field + sizeof(T));
    return *this;
  }
  ByteWriter& u8(std::uint8_t value) { return write(value); }
  ByteWriter& u16(std::uint16_t value) { return write(value); }
  ByteWriter& u32(std::uint32_t value) { return write(value); }
  ByteWriter& bytes(std::span<const std::uint8_t> data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  ByteWriter& fill(std::size_t count, std::uint8_t value) {
    bytes_.insert(bytes_.end(), count, value);
    return *this;
  }

  std::size_t size() const { return bytes_.size(); }
  std::span<const std::uint8_t> written() const { return bytes_; }
  // Hands the bytes over, leaving the writer empty.
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace base
