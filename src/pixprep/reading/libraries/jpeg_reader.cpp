#include "pixprep/reading/libraries/jpeg_reader.hpp"

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <optional>
#include <string>
#include <vector>

#include "pixprep/reading/damage.hpp"
#include "pixprep/reading/exif_orientation.hpp"

namespace pixprep {

namespace {

constexpr int exif_marker = JPEG_APP0 + 1;
// A progressive JPEG keeps every DCT coefficient of the picture until its last scan: 2 bytes
// each, 3 to 6 bytes a pixel. Past this libjpeg refuses (it has no disk to spill to here).
constexpr long largest_memory = long{1} << 30;

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back
// to the setjmp of `guarded`. A warning (corrupt or missing data that libjpeg would paper
// over) is kept, and the reader refuses the picture after the call that met it.
struct ErrorManager {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  int error_code = 0;    // the fatal error's message code
  int warning_code = 0;  // the first warning of damage, other than the end of the data
  bool ran_out = false;  // libjpeg asked for more than the file holds
};

[[noreturn]] void jump_out(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  errors->error_code = info->err->msg_code;
  std::longjmp(errors->jump, 1);
}

// Warnings that say nothing about the pixels: an unknown JFIF revision or Adobe code, a bad
// ICC profile (not used here), stray bytes between segments.
bool harmless(int code) {
  return code == JWRN_ADOBE_XFORM || code == JWRN_JFIF_MAJOR || code == JWRN_BOGUS_ICC || code == JWRN_EXTRANEOUS_DATA;
}

void keep_warning(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  if (level >= 0 || harmless(info->err->msg_code)) return;
  if (info->err->msg_code == JWRN_JPEG_EOF)
    errors->ran_out = true;
  else if (errors->warning_code == 0)
    errors->warning_code = info->err->msg_code;
}

class JpegReader final : public PictureReader {
 public:
  explicit JpegReader(std::span<const std::uint8_t> file) : file_(file) {
    info_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = jump_out;
    errors_.manager.emit_message = keep_warning;
    created_ = guarded([this] {
      jpeg_create_decompress(&info_);
      info_.mem->max_memory_to_use = largest_memory;
    });
  }
  ~JpegReader() override {
    if (created_) jpeg_destroy_decompress(&info_);
  }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;

  Expected<void> read_header() {
    if (!created_) return Error{"there is not enough memory to read it"};
    const bool done = guarded([this] {
      jpeg_mem_src(&info_, file_.data(), static_cast<unsigned long>(file_.size()));
      jpeg_save_markers(&info_, exif_marker, 0xFFFF);
      jpeg_read_header(&info_, TRUE);
    });
    if (const auto checked = outcome(done); !checked.ok()) return checked;
    for (jpeg_saved_marker_ptr marker = info_.marker_list; marker; marker = marker->next)
      if (marker->marker == exif_marker)
        if (const auto found = exif_orientation({marker->data, marker->data_length})) {
          orientation_ = *found;
          break;
        }
    return {};
  }

  Size stored_size() const override { return Size{info_.image_width, info_.image_height}; }
  Orientation orientation() const override { return orientation_; }

  Expected<Size> start(Size at_least) override {
    cmyk_ = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
    info_.out_color_space = cmyk_ ? JCS_CMYK : JCS_RGB;
    info_.scale_num = 1;
    info_.scale_denom = scale_denominator(stored_size(), at_least);
    const bool done = guarded([this] { jpeg_start_decompress(&info_); });
    if (const auto checked = outcome(done); !checked.ok()) return checked.failed();
    scanline_.resize(std::size_t{info_.output_width} * static_cast<std::size_t>(info_.output_components));
    return Size{info_.output_width, info_.output_height};
  }

  Expected<void> read_row(std::span<Rgba> row) override {
    JDIMENSION got = 0;
    const bool done = guarded([&] {
      JSAMPROW rows[1] = {scanline_.data()};
      got = jpeg_read_scanlines(&info_, rows, 1);
    });
    if (const auto checked = outcome(done); !checked.ok()) return checked;
    if (got != 1) return Error{ends_early("JPEG")};
    const std::size_t width = info_.output_width;
    if (!cmyk_) {
      for (std::size_t x = 0; x < width; ++x)
        row[x] = Rgba{scanline_[3 * x], scanline_[3 * x + 1], scanline_[3 * x + 2], 255};
      return {};
    }
    // Adobe's CMYK JPEGs store the inks inverted (0 is full ink), as libjpeg gives them.
    const bool inverted = info_.saw_Adobe_marker;
    for (std::size_t x = 0; x < width; ++x) {
      const auto ink = [&](std::size_t i) {
        const unsigned v = scanline_[4 * x + i];
        return inverted ? v : 255 - v;  // how much light the ink lets through, 0-255
      };
      const unsigned k = ink(3);
      row[x] =
          Rgba{static_cast<std::uint8_t>((ink(0) * k + 127) / 255), static_cast<std::uint8_t>((ink(1) * k + 127) / 255),
               static_cast<std::uint8_t>((ink(2) * k + 127) / 255), 255};
    }
    return {};
  }

 private:
  // Runs libjpeg calls that may jump out. Only trivially destroyed objects live in the frames
  // a jump leaves.
  template <typename Calls>
  bool guarded(Calls&& calls) {
    if (setjmp(errors_.jump)) return false;
    calls();
    return true;
  }

  // What a guarded call's outcome means, in our words. The decoder reads a few bytes ahead,
  // so running out of data is damage only where bits it needed were missing (it then warns
  // that it hit a marker and fills in zeros), or where the picture comes in several scans,
  // which it reads whole before the first row: a sequential JPEG that lacks only its end
  // marker has all of its pixels.
  Expected<void> outcome(bool done) const {
    const bool several_scans = info_.progressive_mode || info_.comps_in_scan < info_.num_components;
    if (errors_.ran_out && (!done || errors_.warning_code == JWRN_HIT_MARKER || several_scans))
      return Error{ends_early("JPEG")};
    if (!done && errors_.error_code == JERR_BAD_PRECISION) return Error{unsupported("a 12-bit JPEG")};
    if (!done && errors_.error_code == JERR_IMAGE_TOO_BIG) return Error{"its size is more than a JPEG may have"};
    if (!done && (errors_.error_code == JERR_NO_BACKING_STORE || errors_.error_code == JERR_OUT_OF_MEMORY))
      return Error{"decoding it needs more than the " + std::to_string(largest_memory >> 20) +
                   " MiB pixprep lets a JPEG take (a progressive JPEG keeps all of its coefficients)"};
    if (!done || errors_.warning_code != 0) return Error{damaged("JPEG")};
    return {};
  }

  // The largest of libjpeg's scales 1/8, 1/4, 1/2 (or 1/1) that keeps at least `at_least`.
  static unsigned scale_denominator(Size full, Size at_least) {
    unsigned denominator = 8;
    while (denominator > 1 && ((full.width + denominator - 1) / denominator < at_least.width ||
                               (full.height + denominator - 1) / denominator < at_least.height))
      denominator /= 2;
    return denominator;
  }

  std::span<const std::uint8_t> file_;
  jpeg_decompress_struct info_{};
  ErrorManager errors_{};
  bool created_ = false;
  Orientation orientation_ = Orientation::upright;
  bool cmyk_ = false;
  std::vector<JSAMPLE> scanline_;
};

}  // namespace

Expected<PictureReaderPointer> open_jpeg(std::span<const std::uint8_t> file) {
  auto reader = std::make_unique<JpegReader>(file);
  if (const auto header = reader->read_header(); !header.ok()) return header.failed();
  return PictureReaderPointer(std::move(reader));
}

}  // namespace pixprep
