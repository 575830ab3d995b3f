#include "pixprep/reading/libraries/png_reader.hpp"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pixprep/png_calls.hpp"
#include "pixprep/reading/damage.hpp"
#include "pixprep/reading/exif_orientation.hpp"

namespace pixprep {

namespace {

// The largest side the PNG format allows; pixprep's own pixel limits are checked after the
// header, so libpng's default limit of a million is lifted.
constexpr png_uint_32 largest_side = 0x7FFFFFFF;

// Where libpng's reads and reports go, kept apart from the reader so that the callbacks
// reach it from libpng's C side.
struct PngInput {
  std::span<const std::uint8_t> file;
  std::size_t at = 0;    // how much of the file libpng has taken
  bool ran_out = false;  // libpng asked for more than the file holds
};

[[noreturn]] void jump_out(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void say_nothing(png_structp, png_const_charp) {}

void read_from_memory(png_structp png, png_bytep into, png_size_t count) {
  auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
  if (input->file.size() - input->at < count) {
    input->ran_out = true;
    png_error(png, "end of file");
  }
  std::memcpy(into, input->file.data() + input->at, count);
  input->at += count;
}

class PngReader final : public PictureReader {
 public:
  explicit PngReader(std::span<const std::uint8_t> file) {
    input_.file = file;
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_out, say_nothing);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~PngReader() override {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  Expected<void> read_header() {
    if (!png_ || !info_) return Error{"there is not enough memory to read it"};
    const bool done = guarded([this] {
      png_set_read_fn(png_, &input_, read_from_memory);
      png_set_user_limits(png_, largest_side, largest_side);
      png_read_info(png_, info_);
    });
    if (!done) return failure();
    size_ = Size{png_get_image_width(png_, info_), png_get_image_height(png_, info_)};
    interlaced_ = png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE;
    png_uint_32 exif_bytes = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png_, info_, &exif_bytes, &exif) != 0 && exif)
      if (const auto found = exif_orientation({exif, exif_bytes})) orientation_ = *found;
    return {};
  }

  Size stored_size() const override { return size_; }
  Orientation orientation() const override { return orientation_; }

  Expected<Size> start(Size) override {
    if (interlaced_ && std::uint64_t{size_.width} * size_.height > max_pixels)
      return Error{"it is an interlaced PNG of more than the " + std::to_string(max_pixels) +
                   " pixels pixprep decodes whole (save it without interlacing)"};
    const bool done = guarded([this] {
      png_set_expand(png_);
      png_set_scale_16(png_);
      png_set_gray_to_rgb(png_);
      png_set_add_alpha(png_, 0xFF, PNG_FILLER_AFTER);
      if (interlaced_) (void)png_set_interlace_handling(png_);
      png_read_update_info(png_, info_);
    });
    if (!done) return failure().failed();
    if (png_get_rowbytes(png_, info_) != std::size_t{size_.width} * 4) return Error{damaged("PNG")};
    const std::size_t row_bytes = std::size_t{size_.width} * 4;
    if (!interlaced_) {
      pixels_.resize(row_bytes);
      return size_;
    }
    // Each pass fills in more of every row: the rows are kept until the last pass is done.
    pixels_.resize(row_bytes * size_.height);
    const int passes = png_set_interlace_handling(png_);
    const bool decoded = guarded([&] {
      for (int pass = 0; pass < passes; ++pass)
        for (std::uint32_t y = 0; y < size_.height; ++y) png_read_row(png_, pixels_.data() + row_bytes * y, nullptr);
    });
    if (!decoded) return failure().failed();
    return size_;
  }

  Expected<void> read_row(std::span<Rgba> row) override {
    const std::size_t row_bytes = std::size_t{size_.width} * 4;
    const png_byte* from = nullptr;
    if (interlaced_) {
      from = pixels_.data() + row_bytes * next_row_++;
    } else {
      if (!guarded([this] { png_read_row(png_, pixels_.data(), nullptr); })) return failure();
      from = pixels_.data();
    }
    for (std::size_t x = 0; x < size_.width; ++x, from += 4) row[x] = Rgba{from[0], from[1], from[2], from[3]};
    return {};
  }

 private:
  // libpng calls that may jump out (png_calls.hpp).
  template <typename Calls>
  bool guarded(Calls&& calls) {
    return png_guarded(png_, std::forward<Calls>(calls));
  }

  Expected<void> failure() const { return Error{input_.ran_out ? ends_early("PNG") : damaged("PNG")}; }

  PngInput input_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  Size size_{0, 0};
  bool interlaced_ = false;
  Orientation orientation_ = Orientation::upright;
  std::vector<png_byte> pixels_;  // one row, or every row of an interlaced picture
  std::size_t next_row_ = 0;
};

}  // namespace

Expected<PictureReaderPointer> open_png(std::span<const std::uint8_t> file) {
  auto reader = std::make_unique<PngReader>(file);
  if (const auto header = reader->read_header(); !header.ok()) return header.failed();
  return PictureReaderPointer(std::move(reader));
}

}  // namespace pixprep
