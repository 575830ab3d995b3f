/*
 * Encodes pictures as PNG in memory through libpng. Each encode function chooses a bit depth,
 * colour type and row size and passes a row-filling lambda to a fresh PngEncoder, which writes the
 * header, the rows and the end in the order libpng needs while append collects the bytes. libpng
 * leaves a failed call by a long jump, so the encoding calls run under png_guarded and a failure
 * comes back as an Error.
 */
#include "pixprep/writing/png_writer.hpp"

#include <png.h>

#include <algorithm>
#include <utility>

#include "pixprep/png_calls.hpp"
#include "pixprep/rendering/colour_mapping.hpp"
#include "pixprep/rendering/display_colours.hpp"

namespace pixprep {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The io pointer is the encoder's out_, as given to png_set_write_fn, so successive pieces of
// output join up in file order.
void append(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
// Memory needs no flushing, but a null flush function would make libpng use its own, which takes
// the io pointer for a FILE.
void flush_nothing(png_structp) {}
// libpng requires that an error handler does not return; the jump abandons the remaining calls and
// encode then reports failure.
[[noreturn]] void jump_out(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void say_nothing(png_structp, png_const_charp) {}

// One PNG: the header, the palette if any, then each row as `row(y, into)` fills it.
class PngEncoder {
 public:
  // A failed allocation leaves a null pointer here, which encode turns into an error.
  PngEncoder() {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_out, say_nothing);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~PngEncoder() {
    if (png_) png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
  }
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  // Call this once per encoder, since it ends the PNG and moves out_ away. row_bytes must cover a
  // full row at the given width, depth and colour type.
  template <typename FillRow>
  base::Expected<Bytes> encode(Size size, int bit_depth, int colour_type, std::size_t row_bytes, FillRow&& fill_row) {
    if (!png_ || !info_) return base::Error{"there is not enough memory to write the PNG"};
    // The row is sized before the guarded calls because a long jump runs no destructors; a buffer
    // owned inside them could leak.
    row_.assign(row_bytes, 0);
    const bool done = guarded([&] {
      png_set_write_fn(png_, &out_, append, flush_nothing);
      png_set_IHDR(png_, info_, size.width, size.height, bit_depth, colour_type, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[16];
        for (std::size_t i = 0; i < 16; ++i)
          palette[i] = png_color{display_colours()[i].r, display_colours()[i].g, display_colours()[i].b};
        // The palette must be set before png_write_info, which writes it out.
        png_set_PLTE(png_, info_, palette, 16);
      }
      png_write_info(png_, info_);
      for (std::uint32_t y = 0; y < size.height; ++y) {
        fill_row(y, row_.data());
        png_write_row(png_, row_.data());
      }
      png_write_end(png_, info_);
    });
    if (!done) return base::Error{"the PNG encoder failed"};
    return std::move(out_);
  }

 private:
  // libpng calls that may jump out (png_calls.hpp); fill_row writes into a row that already has its size.
  template <typename Calls>
  bool guarded(Calls&& calls) {
    return png_guarded(png_, std::forward<Calls>(calls));
  }

  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  Bytes out_;
  Bytes row_;
};

}  // namespace

base::Expected<Bytes> encode_png(const IndexedImage& picture, PngColours colours) {
  if (colours == PngColours::rgb) return encode_png(expand(picture));
  // Two pixels a byte, the left one in the high nibble.
  return PngEncoder().encode(Size{picture.width, picture.height}, 4, PNG_COLOR_TYPE_PALETTE,
                             (std::size_t{picture.width} + 1) / 2, [&](std::uint32_t y, png_bytep row) {
                               for (std::uint32_t x = 0; x < picture.width; ++x) {
                                 const auto index = static_cast<std::uint8_t>(picture.at(x, y) & 0x0F);
                                 // The left pixel assigns the whole byte, clearing what the
                                 // previous row left there, and the right one adds the low nibble:
                                 // indexes 3 and 10 give 0x30, then 0x3A.
                                 row[x / 2] = static_cast<std::uint8_t>(x % 2 ? (row[x / 2] | index) : index << 4);
                               }
                             });
}

base::Expected<Bytes> encode_png(const RgbImage& picture) {
  return PngEncoder().encode(Size{picture.width, picture.height}, 8, PNG_COLOR_TYPE_RGB, std::size_t{picture.width} * 3,
                             [&](std::uint32_t y, png_bytep row) {
                               for (std::uint32_t x = 0; x < picture.width; ++x) {
                                 const Rgb c = picture.at(x, y);
                                 row[3 * x] = c.r, row[3 * x + 1] = c.g, row[3 * x + 2] = c.b;
                               }
                             });
}

base::Expected<Bytes> encode_png_rgba(Size size, std::span<const std::uint8_t> rgba) {
  const std::size_t row_bytes = std::size_t{size.width} * 4;
  // This keeps the row copies inside rgba: a 2 x 3 picture must bring exactly 8 * 3 = 24 bytes.
  if (rgba.size() != row_bytes * size.height) return base::Error{"the pixels do not fill the picture"};
  return PngEncoder().encode(size, 8, PNG_COLOR_TYPE_RGB_ALPHA, row_bytes, [&](std::uint32_t y, png_bytep row) {
    std::copy_n(rgba.data() + row_bytes * y, row_bytes, row);
  });
}

}  // namespace pixprep
