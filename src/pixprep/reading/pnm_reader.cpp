/*
 * Reads the six PNM kinds, plain and raw, straight from the file's bytes. The header step takes
 * the kind, the size and, except for bitmaps, the largest sample value, and leaves the byte reader
 * at the first pixel. Each read_row() carries on from there, so rows must be read in order.
 * Samples are scaled to 8 bits and every pixel comes out opaque.
 */
#include "pixprep/reading/pnm_reader.hpp"

#include <string>

#include "base/byte_reader.hpp"
#include "pixprep/reading/damage.hpp"

namespace pixprep {

namespace {

constexpr std::uint32_t largest_sample = 65535;

bool is_space(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// The text side of the format: numbers between white space and comments.
class Numbers {
 public:
  // It holds only a reference to the byte reader, so a fresh one can be made for each row and goes
  // on where the last stopped.
  explicit Numbers(base::ByteReader& in) : in_(in) {}

  // The next decimal number, at most `largest`; a bitmap's plain pixels are single digits
  // that need no space between them.
  Expected<std::uint32_t> next(std::uint32_t largest, bool one_digit = false) {
    if (const auto skipped = skip_space(); !skipped.ok()) return skipped.failed();
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (in_.remaining() > 0) {
      const std::uint8_t c = peek();
      if (!is_digit(c)) break;
      (void)in_.skip(1);
      value = value * 10 + (c - '0');
      // Checking after each digit stops a long run of digits before the 64-bit value can overflow.
      if (value > largest) return Error{damaged("PNM")};
      ++digits;
      // With one_digit set, "101" gives three pixels rather than one number.
      if (one_digit) break;
    }
    if (digits == 0) return Error{in_.remaining() == 0 ? ends_early("PNM") : damaged("PNM")};
    return static_cast<std::uint32_t>(value);
  }

 private:
  // Reads a byte and steps back, so the caller must first know that one remains.
  std::uint8_t peek() {
    const std::size_t at = in_.position();
    const std::uint8_t c = in_.u8().value();
    (void)in_.seek(at);
    return c;
  }
  Expected<void> skip_space() {
    while (in_.remaining() > 0) {
      const std::uint8_t c = peek();
      if (c == '#') {
        // A comment runs through its newline; if the file ends inside it, the outer loop stops too
        // and the file is said to end early.
        while (in_.remaining() > 0 && in_.u8().value() != '\n') {}
      } else if (is_space(c)) {
        (void)in_.skip(1);
      } else {
        return {};
      }
    }
    return Error{ends_early("PNM")};
  }
  base::ByteReader& in_;
};

class PnmReader final : public PictureReader {
 public:
  PnmReader(std::span<const std::uint8_t> file) : in_(file) {}

  Expected<void> read_header() {
    std::uint8_t p = 0, kind = 0;
    (void)in_.read_fields(p, kind);
    // Relies on the caller having matched looks_like_pnm(), which limits the digit to 1 to 6.
    kind_ = kind - '0';
    Numbers numbers(in_);
    const auto width = numbers.next(UINT32_MAX);
    if (!width.ok()) return width.failed();
    const auto height = numbers.next(UINT32_MAX);
    if (!height.ok()) return height.failed();
    size_ = Size{*width, *height};
    // Kinds 1 and 4 are bitmaps, whose header has no largest value.
    if (kind_ != 1 && kind_ != 4) {
      const auto largest = numbers.next(largest_sample);
      if (!largest.ok()) return largest.failed();
      // Samples are divided by this value, so zero has to be refused here.
      if (*largest == 0) return Error{damaged("PNM")};
      largest_ = *largest;
    }
    // Raw pixels follow exactly one byte of white space.
    if (raw()) {
      const auto separator = in_.u8();
      if (!separator.ok()) return Error{ends_early("PNM")};
      // Only one byte is taken, since a further one that looks like white space may already be
      // pixel data.
      if (!is_space(*separator)) return Error{damaged("PNM")};
    }
    return {};
  }

  Size stored_size() const override { return size_; }

  Expected<void> read_row(std::span<Rgba> row) override {
    const std::uint32_t channels = kind_ == 3 || kind_ == 6 ? 3 : 1;
    if (kind_ == 4) {
      // Each raw bitmap row fills whole bytes: 10 pixels take (10 + 7) / 8 = 2 bytes.
      const auto bytes = in_.bytes((std::size_t{size_.width} + 7) / 8);
      if (!bytes.ok()) return Error{ends_early("PNM")};
      // The leftmost pixel is the highest bit, so x = 9 is bit 6 of the second byte.
      for (std::uint32_t x = 0; x < size_.width; ++x) row[x] = bit((*bytes)[x / 8] >> (7 - x % 8) & 1);
      return {};
    }
    Numbers numbers(in_);
    for (std::uint32_t x = 0; x < size_.width; ++x) {
      std::uint8_t sample[3] = {};
      for (std::uint32_t c = 0; c < channels; ++c) {
        Expected<std::uint32_t> value = kind_ == 1 ? numbers.next(1, true)
                                        : raw()    ? raw_sample()
                                                   : numbers.next(largest_);
        if (!value.ok()) return value.failed();
        if (kind_ == 1) {
          row[x] = bit(*value);
          continue;
        }
        // Plain numbers were already limited by next(); a raw sample can still exceed the header's
        // largest value.
        if (*value > largest_) return Error{damaged("PNM")};
        // Scales to 0 to 255, rounding to nearest: 7 out of 15 gives (1785 + 7) / 15 = 119.
        sample[c] = static_cast<std::uint8_t>((std::uint64_t{*value} * 255 + largest_ / 2) / largest_);
      }
      if (kind_ == 1) continue;
      row[x] = channels == 3 ? Rgba{sample[0], sample[1], sample[2], 255} : Rgba{sample[0], sample[0], sample[0], 255};
    }
    return {};
  }

 private:
  bool raw() const { return kind_ >= 4; }
  // A bitmap's 1 is black.
  static Rgba bit(std::uint32_t value) {
    const std::uint8_t level = value ? 0 : 255;
    return Rgba{level, level, level, 255};
  }
  Expected<std::uint32_t> raw_sample() {
    // A largest value above 255 means two bytes for each raw sample, the high byte first.
    if (largest_ > 255) {
      const auto value = in_.read_big_endian<std::uint16_t>();
      if (!value.ok()) return Error{ends_early("PNM")};
      return std::uint32_t{*value};
    }
    const auto value = in_.u8();
    if (!value.ok()) return Error{ends_early("PNM")};
    return std::uint32_t{*value};
  }

  base::ByteReader in_;
  unsigned kind_ = 0;  // the digit of the magic number
  Size size_{0, 0};
  std::uint32_t largest_ = 1;
};

}  // namespace

bool looks_like_pnm(std::span<const std::uint8_t> file) {
  // The white space after the digit is required, so text that merely starts with "P1" is not taken
  // for a picture.
  return file.size() >= 3 && file[0] == 'P' && file[1] >= '1' && file[1] <= '6' && is_space(file[2]);
}

Expected<PictureReaderPointer> open_pnm(std::span<const std::uint8_t> file) {
  // If the header fails, the reader is destroyed on return and only the error goes out.
  auto reader = std::make_unique<PnmReader>(file);
  if (const auto header = reader->read_header(); !header.ok()) return header.failed();
  return PictureReaderPointer(std::move(reader));
}

}  // namespace pixprep
