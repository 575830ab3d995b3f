#pragma once
// The one way a picture comes in: its rows, one at a time from the first stored, as 8-bit
// red, green, blue and opacity. Each format's reader implements it over the field's own
// library (or our byte reader for BMP and PNM), and a web page implements it over pixels
// the browser decoded, so every picture takes the same route: read rows, shrink them as they
// arrive, render, write.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pixprep/image.hpp"
#include "pixprep/reading/orientation.hpp"
#include "pixprep/scaling/fit.hpp"

namespace pixprep {

struct Rgba {
  std::uint8_t r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

class PictureReader {
 public:
  virtual ~PictureReader() = default;

  // The picture's size as its rows are stored, before its orientation is applied.
  virtual Size stored_size() const = 0;
  // How the stored rows are turned to stand upright: a photograph's EXIF orientation, or a
  // bitmap whose rows run from the bottom.
  virtual Orientation orientation() const { return Orientation::upright; }

  // Called once before the first row, with the smallest stored size that will do: a reader
  // whose library can decode at a reduced size for less work and memory (JPEG at 1/2, 1/4,
  // 1/8, WebP scaled as it decodes) may give its rows at a size between that and its own.
  // Returns the size the rows will have.
  virtual Expected<Size> start(Size at_least) {
    (void)at_least;
    return stored_size();
  }
  // The next row, start()'s width of pixels, or why the picture's data cannot give it.
  virtual Expected<void> read_row(std::span<Rgba> row) = 0;
  // A palette picture's colour table (none for others), for a caller that asks whether the
  // picture's colours are the display palette's.
  virtual std::span<const Rgb> colour_table() const { return {}; }
};

using PictureReaderPointer = std::unique_ptr<PictureReader>;

}  // namespace pixprep
