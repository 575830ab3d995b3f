/*
 * Walks the first directory of a TIFF structure until it meets the orientation entry. ExifReader
 * hides the byte order, so exif_orientation settles it once from the two opening letters and then
 * reads straight on, entry after entry. A failed read gives an empty optional, which ends the
 * search with no orientation.
 */
#include "pixprep/reading/exif_orientation.hpp"

#include <algorithm>
#include <array>

#include "base/byte_reader.hpp"

namespace pixprep {

namespace {

constexpr std::array<std::uint8_t, 6> exif_prefix = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint16_t orientation_tag = 0x0112;
constexpr std::uint16_t type_short = 3;

// Reads numbers in the byte order the header named.
class ExifReader {
 public:
  ExifReader(std::span<const std::uint8_t> bytes, bool big_endian) : in_(bytes), big_endian_(big_endian) {}
  std::optional<std::uint16_t> u16() { return number<std::uint16_t>(); }
  std::optional<std::uint32_t> u32() { return number<std::uint32_t>(); }
  bool seek(std::size_t offset) { return in_.seek(offset).ok(); }

 private:
  template <typename T>
  std::optional<T> number() {
    const base::Expected<T> value = big_endian_ ? in_.read_big_endian<T>() : in_.read<T>();
    if (!value.ok()) return std::nullopt;
    return value.value();
  }
  base::ByteReader in_;
  bool big_endian_;
};

}  // namespace

std::optional<Orientation> exif_orientation(std::span<const std::uint8_t> exif) {
  // Directory offsets count from the TIFF header, so the prefix has to go before any seek.
  if (exif.size() >= exif_prefix.size() && std::equal(exif_prefix.begin(), exif_prefix.end(), exif.begin()))
    exif = exif.subspan(exif_prefix.size());
  if (exif.size() < 8) return std::nullopt;
  const bool little = exif[0] == 'I' && exif[1] == 'I';
  const bool big = exif[0] == 'M' && exif[1] == 'M';
  if (!little && !big) return std::nullopt;
  ExifReader in(exif, big);
  if (!in.seek(2)) return std::nullopt;
  const auto magic = in.u16();
  const auto directory = in.u32();
  // An empty magic also compares unequal to 42, so a failed read of it ends here too.
  if (magic != 42 || !directory || !in.seek(*directory)) return std::nullopt;
  const auto entries = in.u16();
  if (!entries) return std::nullopt;
  for (std::uint16_t i = 0; i < *entries; ++i) {
    const auto tag = in.u16();
    const auto type = in.u16();
    const auto count = in.u32();
    // A SHORT value sits in the first two of the entry's four value bytes.
    const auto value = in.u16();
    // Read only to reach the next entry: 2 + 2 + 4 + 2 + 2 = 12 bytes.
    const auto unused = in.u16();
    if (!tag || !type || !count || !value || !unused) return std::nullopt;
    if (*tag == orientation_tag) {
      if (*type != type_short || *count != 1) return std::nullopt;
      return orientation_from_tag(*value);
    }
  }
  return std::nullopt;
}

}  // namespace pixprep
