#pragma once
// The one reading cursor over bytes in memory. It knows how many bytes remain and refuses to
// read past them: a read that does not fit is an error value and moves nothing, never a
// silent zero. Numbers are little-endian, built byte by byte; the few formats that store them
// big-endian (EXIF from a Motorola camera, 16-bit PNM samples) ask for that by name.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/expected.hpp"

namespace base {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t position() const { return at_; }
  std::size_t remaining() const { return bytes_.size() - at_; }

  // One unsigned little-endian number of sizeof(T) bytes.
  template <std::unsigned_integral T>
  Expected<T> read() {
    if (remaining() < sizeof(T)) return short_of(sizeof(T));
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value = static_cast<T>(value | (T{bytes_[at_ + i]} << (8 * i)));
    at_ += sizeof(T);
    return value;
  }
  // The same stored most significant byte first.
  template <std::unsigned_integral T>
  Expected<T> read_big_endian() {
    if (remaining() < sizeof(T)) return short_of(sizeof(T));
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value = static_cast<T>((value << 8) | T{bytes_[at_ + i]});
    at_ += sizeof(T);
    return value;
  }
  Expected<std::uint8_t> u8() { return read<std::uint8_t>(); }
  Expected<std::uint16_t> u16() { return read<std::uint16_t>(); }
  Expected<std::uint32_t> u32() { return read<std::uint32_t>(); }

  // Several fields in file order, each as wide as its type: all of them, or none and an error.
  template <std::unsigned_integral... T>
  Expected<void> read_fields(T&... fields) {
    constexpr std::size_t total = (sizeof(T) + ...);
    if (remaining() < total) return short_of(total);
    ((fields = read<T>().value()), ...);
    return {};
  }

  // The next `count` bytes as they stand.
  Expected<std::span<const std::uint8_t>> bytes(std::size_t count);
  Expected<void> skip(std::size_t count);
  // Moves to `offset` from the start, which must lie within the bytes (their end included).
  Expected<void> seek(std::size_t offset);

 private:
  // The refusal of a read of `count` bytes here.
  Error short_of(std::size_t count) const;

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace base
