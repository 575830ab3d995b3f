#pragma once
// Resizes a frame on the processor by area: each output pixel takes the colours of the source
// pixels it covers, in proportion to how much of it each one covers. Enlarged, every output
// pixel that lies inside one source pixel keeps that pixel's exact colour and only those that
// straddle an edge between two are blended, so the picture stays crisp at any size; reduced,
// the pixels it covers are averaged. No SDL here: the window host gives it the rows to fill.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/core/presentation_geometry.hpp"
#include "pc/frame.hpp"

namespace pc {

// The source pixels one output pixel covers along one axis: `count` of them from `first`,
// with shares out of `FrameResampler::whole_share` that sum to it.
struct AxisSpan {
  int first = 0;
  int count = 0;
  int shares_at = 0;  // index of the first share in the axis' share table
};

class FrameResampler {
 public:
  static constexpr std::uint32_t whole_share = 256;

  // Builds the tables for these sizes; allocates only when either size changes, so presenting
  // frame after frame at one window size allocates nothing.
  void prepare(PixelSize source, PixelSize output);
  PixelSize source_size() const { return source_; }
  PixelSize output_size() const { return output_; }

  // Fills output_size().height rows of output_size().width pixels, `pitch_pixels` apart, from a
  // frame of source_size(). Rows of a source that need no horizontal resizing are read in place.
  void resample(const Frame& frame, std::uint32_t* output, std::size_t pitch_pixels) {
    resample(frame, {0, 0, output_.width, output_.height}, output, pitch_pixels);
  }
  void resample(const IndexedFrame& frame, std::uint32_t* output, std::size_t pitch_pixels) {
    resample(frame, {0, 0, output_.width, output_.height}, output, pitch_pixels);
  }
  // The same for `area` of the output only (which must lie inside it), written from `area_output`
  // on: the place of the area's first pixel.
  void resample(const Frame& frame, const PixelRect& area, std::uint32_t* area_output, std::size_t pitch_pixels);
  // The same from a frame of colour indexes, each looked up as it is read.
  void resample(const IndexedFrame& frame, const PixelRect& area, std::uint32_t* area_output,
                std::size_t pitch_pixels) {
    resample(frame, frame.colours, area, area_output, pitch_pixels);
  }
  // The same with `colours` in place of the frame's own, such as its colours in the byte order
  // a host's pixels have: each of a colour's four bytes is mixed alike, so an opaque alpha byte
  // stays opaque.
  void resample(const IndexedFrame& frame, const IndexedFrame::Colours& colours, const PixelRect& area,
                std::uint32_t* area_output, std::size_t pitch_pixels);
  // The output pixels that take any of their colour from `source_area` of the frame: what must
  // be resized again when those source pixels change.
  PixelRect output_area_for(const PixelRect& source_area) const;

  const std::vector<AxisSpan>& columns() const { return columns_.spans; }
  const std::vector<AxisSpan>& rows() const { return rows_.spans; }

 private:
  struct Axis {
    std::vector<AxisSpan> spans;
    std::vector<std::uint32_t> shares;
    int widest = 0;         // the most source pixels one output pixel covers
    int source_pixels = 0;  // the source's extent along the axis
    bool identity = false;
    void build(int source_extent, int output_extent);
    // The output pixels [first, end) whose spans meet source pixels [begin, end).
    std::pair<int, int> covering(int source_begin, int source_end) const;
  };
  template <typename SourceFrame>
  void resample_area(const SourceFrame& frame, const PixelRect& area, std::uint32_t* area_output,
                     std::size_t pitch_pixels);
  // The same for an area a few pixels wide (an outline's upright edge), enlarged: the few
  // pixels of each source row under it resized across once, then each output row from them.
  template <typename SourceFrame>
  void resample_narrow(const SourceFrame& frame, const PixelRect& area, std::uint32_t* area_output,
                       std::size_t pitch_pixels);
  // The source row resized across, valid in output columns [x0, x1) (indexed from column 0).
  const std::uint32_t* row_across(const Frame& frame, int source_row, int x0, int x1);
  const std::uint32_t* row_across(const IndexedFrame& frame, int source_row, int x0, int x1);
  // Output column x of source row `source_row`.
  std::uint32_t pixel_across(const Frame& frame, int source_row, int x) const;
  std::uint32_t pixel_across(const IndexedFrame& frame, int source_row, int x) const;
  // Output columns [x0, x1) of a row from its source colours.
  void fill_across(const std::uint32_t* source, std::uint32_t* across, int x0, int x1) const;
  // The slot that keeps `source_row` resized across; `filled` if it holds it already.
  std::uint32_t* slot_for(int source_row, bool& filled);

  PixelSize source_{};
  PixelSize output_{};
  Axis columns_;
  Axis rows_;
  // Source rows already resized across, kept for the output rows that blend them: as many as
  // one output row can cover, each holding the row it was made from.
  std::vector<std::uint32_t> across_rows_;
  std::vector<int> across_row_of_;
  std::vector<const std::uint32_t*> covered_;
  std::vector<std::uint32_t> source_colours_;  // an indexed source row's colours
  std::vector<std::uint32_t> narrow_across_;   // a narrow area's source rows, resized across
  const std::uint32_t* colours_ = nullptr;     // an indexed frame's colours, for the call under way
};

// Mixes colours by shares out of FrameResampler::whole_share, each of their four bytes alike
// (0x00RRGGBB, or a host's own byte order with its alpha); a whole share gives the colour
// itself. Bytes 0 and 2 travel together in one word, and bytes 1 and 3 shifted down in
// another: each share is at most 256, so no byte overflows into its neighbour.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t share_a, std::uint32_t b, std::uint32_t share_b) {
  const std::uint32_t even = (a & 0xFF00FF) * share_a + (b & 0xFF00FF) * share_b + 0x800080;
  const std::uint32_t odd = ((a >> 8) & 0xFF00FF) * share_a + ((b >> 8) & 0xFF00FF) * share_b + 0x800080;
  return ((even >> 8) & 0xFF00FF) | (odd & 0xFF00FF00);
}

}  // namespace pc
