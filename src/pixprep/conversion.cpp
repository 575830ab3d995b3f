/*
 * Turns a picture into display indexes or bitmap bytes. The entry points hand down to each other:
 * convert_to_bmp calls the convert_picture that takes file bytes, which opens a reader for the
 * other one, and that calls read_picture and then maps the colours. read_picture settles the sizes
 * first, then pulls one row at a time, lays it over the background and passes it to a RowSink.
 * Turning upright comes last, and a failure at one stage is handed back unchanged.
 */
#include "pixprep/conversion.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "pixprep/reading/open_picture.hpp"
#include "pixprep/rendering/display_colours.hpp"
#include "pixprep/scaling/fit.hpp"
#include "pixprep/scaling/row_resampler.hpp"
#include "pixprep/writing/bmp_writer.hpp"

namespace pixprep {

namespace {

Size target_size(Fitting fitting, Size picture) {
  switch (fitting) {
    case Fitting::as_is: return picture;
    case Fitting::fit_screen: return fit_to_screen(picture);
    case Fitting::shrink_to_screen: return shrink_to_screen(picture);
  }
  return picture;
}

std::string pixel_count(Size size) { return std::to_string(size.width) + " x " + std::to_string(size.height); }

// Where the rows go: kept as they are, or shrunk (or enlarged) as they come.
class RowSink {
 public:
  // Sets exactly one of the two members, and add and take choose by kept_. Rows already at the
  // target size bypass the resampler, so their pixels stay exact.
  RowSink(Size rows, Size target) {
    if (rows != target) {
      resampler_.emplace(rows.width, rows.height, target.width, target.height);
      return;
    }
    kept_ = RgbImage{rows.width, rows.height, {}};
    kept_->pixels.reserve(std::size_t{rows.width} * rows.height);
  }
  void add(std::span<const Rgb> row) {
    if (kept_)
      kept_->pixels.insert(kept_->pixels.end(), row.begin(), row.end());
    else
      resampler_->add_row(row);
  }
  // Moves the pixels out, so it is called once, after the last row.
  RgbImage take() && { return kept_ ? std::move(*kept_) : std::move(*resampler_).take(); }

 private:
  std::optional<RgbImage> kept_;
  std::optional<RowResampler> resampler_;
};

}  // namespace

Expected<RgbImage> read_picture(PictureReader& reader, const ConversionOptions& options) {
  const Size stored = reader.stored_size();
  if (stored.width == 0 || stored.height == 0) return Error{"the picture is empty"};
  // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and pass both limits.
  const std::uint64_t pixels = std::uint64_t{stored.width} * stored.height;
  // A picture over the limit is never held whole: with a fitting it is scaled down as it is
  // read; without one it could only be kept at its own size, and is refused.
  if (options.fitting == Fitting::as_is && pixels > max_pixels)
    return Error{"its " + pixel_count(stored) + " pixels are more than the " + std::to_string(max_pixels) +
                 " pixels pixprep takes at their own size (--fit scales it down as it reads it)"};
  if (pixels > max_streamed_pixels)
    return Error{"its " + pixel_count(stored) + " pixels are more than the " + std::to_string(max_streamed_pixels) +
                 " pixels pixprep scales down"};

  const Orientation orientation = reader.orientation();
  // Rows arrive as stored and are resized before they are turned, so the fitting is reckoned on
  // the upright size and its answer turned back. A picture stored 800 x 600 that needs a quarter
  // turn is fitted as 600 x 800, which fit_screen makes 360 x 350, so its rows are resampled to
  // 350 x 360.
  const Size target = turned_size(target_size(options.fitting, turned_size(stored, orientation)), orientation);
  // A reader that can decode smaller is asked for no less than twice the new size, so that
  // the area resampling still does the averaging.
  const Size at_least = target == stored
                            ? stored
                            : Size{std::min<std::uint32_t>(stored.width, 2 * std::uint64_t{target.width}),
                                   std::min<std::uint32_t>(stored.height, 2 * std::uint64_t{target.height})};
  const Expected<Size> started = reader.start(at_least);
  if (!started.ok()) return started.failed();
  // The reader settles the size it will really deliver, so the sink and both row buffers follow
  // this and not at_least.
  const Size rows = *started;

  // The mask keeps the index within the sixteen display colours.
  const Rgb background = display_colours()[options.background & 0x0F];
  RowSink sink(rows, target);
  std::vector<Rgba> row(rows.width);
  std::vector<Rgb> opaque(rows.width);
  for (std::uint32_t y = 0; y < rows.height; ++y) {
    // One unreadable row fails the whole picture; the rows gathered so far are dropped.
    if (const auto read = reader.read_row(row); !read.ok()) return read.failed();
    std::transform(row.begin(), row.end(), opaque.begin(),
                   [&](const Rgba& p) { return laid_over(p.r, p.g, p.b, p.a, background); });
    sink.add(opaque);
  }
  return turned_upright(std::move(sink).take(), orientation);
}

Expected<IndexedImage> convert_picture(PictureReader& reader, const ConversionOptions& options) {
  const Expected<RgbImage> picture = read_picture(reader, options);
  if (!picture.ok()) return picture.failed();
  return map_to_display(picture.value(), options.dithering);
}

Expected<IndexedImage> convert_picture(std::span<const std::uint8_t> file, const ConversionOptions& options) {
  Expected<PictureReaderPointer> reader = open_picture(file);
  if (!reader.ok()) return reader.failed();
  return convert_picture(*reader.value(), options);
}

Expected<std::vector<std::uint8_t>> convert_to_bmp(std::span<const std::uint8_t> file,
                                                   const ConversionOptions& options) {
  Expected<IndexedImage> picture = convert_picture(file, options);
  if (!picture.ok()) return picture.failed();
  return encode_bmp(picture.value());
}

}  // namespace pixprep
