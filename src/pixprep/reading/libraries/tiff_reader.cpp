/*
 * Decodes a TIFF held in memory through libtiff's RGBA interface and hands it out one stored row
 * at a time. libtiff pulls its bytes through callbacks that share one input record with the
 * reader; short reads and reported errors are noted there, and the reader turns the notes into its
 * own error text. The header is read first, then start() sizes a buffer for one band of rows, and
 * read_row() refills that buffer whenever the next row lies past it. Rows can only be taken in
 * order, and start() must come before the first.
 */
#include "pixprep/reading/libraries/tiff_reader.hpp"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pixprep/reading/damage.hpp"

namespace pixprep {

namespace {

// Where libtiff's reads and reports go. It is given no memory map, so every read comes
// through here and one that comes up short is seen.
struct TiffInput {
  std::span<const std::uint8_t> file;
  std::uint64_t at = 0;
  // Once set it stays set, so failure() tells a file that ends early from one that is damaged.
  bool ran_out = false;
  bool failed = false;
};

tmsize_t read_from_memory(thandle_t handle, void* into, tmsize_t count) {
  auto* input = static_cast<TiffInput*>(handle);
  // A seek may have left the position past the end; zero bytes are then left, where a plain
  // subtraction would wrap round to a huge count.
  const std::uint64_t left = input->at < input->file.size() ? input->file.size() - input->at : 0;
  const std::uint64_t wanted = count > 0 ? static_cast<std::uint64_t>(count) : 0;
  const std::uint64_t given = std::min(left, wanted);
  if (given < wanted) input->ran_out = true;
  if (given > 0) std::memcpy(into, input->file.data() + input->at, static_cast<std::size_t>(given));
  input->at += given;
  return static_cast<tmsize_t>(given);
}
tmsize_t refuse_write(thandle_t, void*, tmsize_t) { return 0; }
toff_t seek_in_memory(thandle_t handle, toff_t offset, int whence) {
  auto* input = static_cast<TiffInput*>(handle);
  const std::uint64_t base = whence == SEEK_CUR ? input->at : whence == SEEK_END ? input->file.size() : 0;
  // The offset is unsigned, so a step backwards arrives as a wrapped value and the addition wraps
  // it back: from 20, an offset of -4 gives 16.
  input->at = base + offset;
  return input->at;
}
// The bytes belong to the caller, so closing the TIFF has nothing to release.
int close_nothing(thandle_t) { return 0; }
toff_t size_of_memory(thandle_t handle) { return static_cast<TiffInput*>(handle)->file.size(); }
int map_nothing(thandle_t, void**, toff_t*) { return 0; }
void unmap_nothing(thandle_t, void*, toff_t) {}

// libtiff's errors are noted, its words never shown; warnings go unsaid. Returning 1 keeps
// libtiff's own handlers (which print) from being called.
int note_error(TIFF*, void* user, const char*, const char*, va_list) {
  static_cast<TiffInput*>(user)->failed = true;
  return 1;
}
int say_nothing(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The largest single allocation libtiff may make for a damaged file's claims.
constexpr tmsize_t largest_allocation = tmsize_t{256} << 20;

class TiffReader final : public PictureReader {
 public:
  explicit TiffReader(std::span<const std::uint8_t> file) { input_.file = file; }
  ~TiffReader() override {
    // The image state refers to the open TIFF, so it is ended before the TIFF is closed. Either
    // step is skipped if read_header() stopped before reaching it.
    if (begun_) TIFFRGBAImageEnd(&image_);
    if (tiff_) TIFFClose(tiff_);
  }
  // libtiff keeps the address of input_, and the destructor releases its handles, so a copy would
  // point into another reader and release them twice.
  TiffReader(const TiffReader&) = delete;
  TiffReader& operator=(const TiffReader&) = delete;

  Expected<void> read_header() {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return Error{"there is not enough memory to read it"};
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, largest_allocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, note_error, &input_);
    TIFFOpenOptionsSetWarningHandlerExtR(options, say_nothing, &input_);
    // "m": no memory map, so reads come through read_from_memory.
    tiff_ = TIFFClientOpenExt("picture", "rm", &input_, read_from_memory, refuse_write, seek_in_memory, close_nothing,
                              size_of_memory, map_nothing, unmap_nothing, options);
    TIFFOpenOptionsFree(options);
    if (!tiff_) return failure();
    // libtiff writes its reason here and expects room for 1024 characters; the text is dropped in
    // favour of pixprep's own words.
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tiff_, message)) {
      // Missing bytes can also make the layout look unusable, so a short read is reported first.
      if (input_.ran_out) return failure();
      return Error{unsupported("a TIFF whose colour layout libtiff cannot show")};
    }
    if (!TIFFRGBAImageBegin(&image_, tiff_, 0, message)) return failure();
    begun_ = true;
    // Rows as stored: the orientation is applied once the picture is small.
    image_.req_orientation = image_.orientation;
    if (const auto found = orientation_from_tag(image_.orientation)) orientation_ = *found;
    size_ = Size{image_.width, image_.height};
    return {};
  }

  Size stored_size() const override { return size_; }
  Orientation orientation() const override { return orientation_; }

  Expected<Size> start(Size) override {
    // A band is what libtiff decodes in one piece: a strip, or a row of tiles.
    std::uint32_t band = size_.height;
    if (TIFFIsTiled(tiff_)) {
      std::uint32_t tile_rows = 0;
      if (TIFFGetField(tiff_, TIFFTAG_TILELENGTH, &tile_rows) && tile_rows > 0) band = tile_rows;
    } else {
      std::uint32_t strip_rows = 0;
      if (TIFFGetFieldDefaulted(tiff_, TIFFTAG_ROWSPERSTRIP, &strip_rows) && strip_rows > 0) band = strip_rows;
    }
    // Without a rows-per-strip tag libtiff's default is a huge number meaning one strip for the
    // whole picture, so the band is cut to the picture's height.
    band_rows_ = std::min(band, size_.height);
    if (std::uint64_t{band_rows_} * size_.width > max_pixels)
      return Error{"its strips or tiles are larger than the " + std::to_string(max_pixels) +
                   " pixels pixprep decodes in one piece"};
    band_.resize(std::size_t{band_rows_} * size_.width);
    return size_;
  }

  Expected<void> read_row(std::span<Rgba> row) override {
    // All counters start at zero, so the first call fills the buffer too. With 10 rows in bands of
    // 4, it is refilled at rows 0, 4 and 8, the last time with only 2 rows.
    if (next_row_ == band_start_ + band_filled_) {
      band_start_ = next_row_;
      band_filled_ = std::min(band_rows_, size_.height - band_start_);
      image_.row_offset = static_cast<int>(band_start_);
      image_.col_offset = 0;
      // The image was begun with stop-on-error off, so libtiff may report an error and still
      // return success; the noted flag catches that.
      if (!TIFFRGBAImageGet(&image_, band_.data(), size_.width, band_filled_) || input_.failed) return failure();
    }
    const std::uint32_t* from = band_.data() + std::size_t{next_row_ - band_start_} * size_.width;
    // libtiff gives colours multiplied by their opacity; the route wants them as they are.
    for (std::uint32_t x = 0; x < size_.width; ++x) {
      const std::uint32_t alpha = TIFFGetA(from[x]);
      const auto straight = [alpha](std::uint32_t channel) {
        if (alpha == 255) return static_cast<std::uint8_t>(channel);
        if (alpha == 0) return std::uint8_t{0};
        // Adding half of alpha rounds to nearest: channel 64 at alpha 128 gives (16320 + 64) / 128
        // = 128. A channel larger than its alpha would pass 255, hence the cap.
        return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (channel * 255 + alpha / 2) / alpha));
      };
      row[x] = Rgba{straight(TIFFGetR(from[x])), straight(TIFFGetG(from[x])), straight(TIFFGetB(from[x])),
                    static_cast<std::uint8_t>(alpha)};
    }
    ++next_row_;
    return {};
  }

 private:
  Expected<void> failure() const { return Error{input_.ran_out ? ends_early("TIFF") : damaged("TIFF")}; }

  TiffInput input_;
  TIFF* tiff_ = nullptr;
  TIFFRGBAImage image_{};
  bool begun_ = false;
  Size size_{0, 0};
  Orientation orientation_ = Orientation::upright;
  std::uint32_t band_rows_ = 0, band_start_ = 0, band_filled_ = 0, next_row_ = 0;
  std::vector<std::uint32_t> band_;
};

}  // namespace

Expected<PictureReaderPointer> open_tiff(std::span<const std::uint8_t> file) {
  auto reader = std::make_unique<TiffReader>(file);
  if (const auto header = reader->read_header(); !header.ok()) return header.failed();
  return PictureReaderPointer(std::move(reader));
}

}  // namespace pixprep
