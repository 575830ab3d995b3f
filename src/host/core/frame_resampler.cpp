#include "host/core/frame_resampler.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace pc {

namespace {

// Sum of colours by shares that add up to a whole share, each byte alike, as mix() does.
std::uint32_t mix_span(const std::uint32_t* pixels, int count, const std::uint32_t* shares) {
  std::uint32_t even = 0x800080, odd = 0x800080;
  for (int i = 0; i < count; ++i) {
    const std::uint32_t c = pixels[i];
    even += (c & 0xFF00FF) * shares[i];
    odd += ((c >> 8) & 0xFF00FF) * shares[i];
  }
  return ((even >> 8) & 0xFF00FF) | (odd & 0xFF00FF00);
}

// An output row blending two rows resized across, by their shares. Neighbouring output pixels
// often blend the same two colours (a source pixel repeated across, a run of one colour), and
// a colour blended with itself is that colour: each blend is computed once for its run.
void blend_rows(const std::uint32_t* upper, std::uint32_t upper_share, const std::uint32_t* lower,
                std::uint32_t lower_share, std::uint32_t* out, std::size_t count) {
  std::uint32_t last_upper = ~upper[0], last_lower = 0, blended = 0;
  for (std::size_t x = 0; x < count; ++x) {
    const std::uint32_t u = upper[x], l = lower[x];
    if (u != last_upper || l != last_lower) {
      blended = u == l ? u : mix(u, upper_share, l, lower_share);
      last_upper = u;
      last_lower = l;
    }
    out[x] = blended;
  }
}

// The output pixel of `span` across a row of indexes, enlarged: one source pixel's colour, or
// two blended by their shares. Inlined: it is called for every output pixel of a row.
[[gnu::always_inline]] inline std::uint32_t enlarged_across(const std::uint8_t* indexes, const AxisSpan& span,
                                                            const std::uint32_t* colours, const std::uint32_t* shares) {
  const std::uint8_t first = indexes[span.first];
  // A colour blended with itself is that colour.
  if (span.count == 1 || indexes[span.first + 1] == first) return colours[first];
  const auto at = static_cast<std::size_t>(span.shares_at);
  return mix(colours[first], shares[at], colours[indexes[span.first + 1]], shares[at + 1]);
}

// Areas at most this wide go the narrow way: per row, a few pixels cost less computed in place
// than resized across into a kept row and copied out.
constexpr int narrow_width = 8;

}  // namespace

void FrameResampler::Axis::build(int source_extent, int output_extent) {
  spans.assign(static_cast<std::size_t>(output_extent), AxisSpan{});
  shares.clear();
  widest = 0;
  identity = source_extent == output_extent;
  source_pixels = source_extent;
  // Measured in units of 1/(source * output): source pixel j spans [j * output, (j + 1) * output),
  // output pixel i spans [i * source, (i + 1) * source). All exact in integers.
  const long long source = source_extent, output = output_extent;
  for (long long i = 0; i < output; ++i) {
    const long long begin = i * source, end = (i + 1) * source;
    AxisSpan& span = spans[static_cast<std::size_t>(i)];
    span.first = static_cast<int>(begin / output);
    const int last = static_cast<int>((end - 1) / output);
    span.count = last - span.first + 1;
    span.shares_at = static_cast<int>(shares.size());
    // Rounded by the running total, so the shares always add up to a whole one.
    long long covered = 0;
    std::uint32_t given = 0;
    for (int j = span.first; j <= last; ++j) {
      covered += std::min(end, (j + 1) * output) - std::max(begin, j * output);
      const auto upto = static_cast<std::uint32_t>((covered * whole_share + source / 2) / source);
      shares.push_back(upto - given);
      given = upto;
    }
    widest = std::max(widest, span.count);
  }
}

void FrameResampler::prepare(PixelSize source, PixelSize output) {
  if (source == source_ && output == output_) return;
  source_ = source;
  output_ = output;
  columns_.build(source.width, output.width);
  rows_.build(source.height, output.height);
  across_rows_.assign(static_cast<std::size_t>(rows_.widest) * output.width, 0);
  source_colours_.assign(static_cast<std::size_t>(source.width), 0);
  across_row_of_.assign(static_cast<std::size_t>(rows_.widest), -1);
  covered_.assign(static_cast<std::size_t>(rows_.widest), nullptr);
  narrow_across_.assign(static_cast<std::size_t>(source.height) * narrow_width, 0);
}

std::pair<int, int> FrameResampler::Axis::covering(int source_begin, int source_end) const {
  // In the units build() measures in, output pixel i meets source pixels [begin, end) where
  // (i + 1) * source > begin * output and i * source < end * output.
  const long long output = static_cast<long long>(spans.size());
  const long long first = source_begin * output / source_pixels;
  const long long end = (source_end * output + source_pixels - 1) / source_pixels;
  return {static_cast<int>(first), static_cast<int>(end)};
}

PixelRect FrameResampler::output_area_for(const PixelRect& source_area) const {
  const PixelRect inside = intersection(source_area, {0, 0, source_.width, source_.height});
  if (inside.empty()) return {};
  const auto [x0, x1] = columns_.covering(inside.x, inside.right());
  const auto [y0, y1] = rows_.covering(inside.y, inside.bottom());
  return {x0, y0, x1 - x0, y1 - y0};
}

void FrameResampler::fill_across(const std::uint32_t* source, std::uint32_t* across, int x0, int x1) const {
  for (int x = x0; x < x1; ++x) {
    const AxisSpan& span = columns_.spans[static_cast<std::size_t>(x)];
    across[x] = span.count == 1 ? source[span.first]
                                : mix_span(source + span.first, span.count, &columns_.shares[span.shares_at]);
  }
}

std::uint32_t* FrameResampler::slot_for(int source_row, bool& filled) {
  // Each output row covers consecutive source rows, no more than `widest` of them, so a row's
  // slot is never needed by another row of the same output row.
  const std::size_t slot = static_cast<std::size_t>(source_row % rows_.widest);
  filled = across_row_of_[slot] == source_row;
  across_row_of_[slot] = source_row;
  return across_rows_.data() + slot * output_.width;
}

const std::uint32_t* FrameResampler::row_across(const Frame& frame, int source_row, int x0, int x1) {
  const std::uint32_t* source = frame.pixels.data() + static_cast<std::size_t>(source_row) * source_.width;
  if (columns_.identity) return source;
  bool filled = false;
  std::uint32_t* across = slot_for(source_row, filled);
  if (!filled) fill_across(source, across, x0, x1);
  return across;
}

const std::uint32_t* FrameResampler::row_across(const IndexedFrame& frame, int source_row, int x0, int x1) {
  bool filled = false;
  std::uint32_t* across = slot_for(source_row, filled);
  if (filled) return across;
  const std::uint8_t* indexes = frame.indexes.data() + static_cast<std::size_t>(source_row) * source_.width;
  if (columns_.identity) {
    for (int x = x0; x < x1; ++x) across[x] = colours_[indexes[x]];
    return across;
  }
  if (columns_.widest <= 2) {
    // Enlarged: each output column takes one source pixel's colour, or blends two.
    const AxisSpan* spans = columns_.spans.data();
    const std::uint32_t* shares = columns_.shares.data();
    const std::uint32_t* colours = colours_;
    for (int x = x0; x < x1; ++x) across[x] = enlarged_across(indexes, spans[x], colours, shares);
    return across;
  }
  // The source columns the output columns take their colours from, as colours first.
  const AxisSpan& first = columns_.spans[static_cast<std::size_t>(x0)];
  const AxisSpan& last = columns_.spans[static_cast<std::size_t>(x1 - 1)];
  for (int x = first.first; x < last.first + last.count; ++x)
    source_colours_[static_cast<std::size_t>(x)] = colours_[indexes[x]];
  fill_across(source_colours_.data(), across, x0, x1);
  return across;
}

std::uint32_t FrameResampler::pixel_across(const Frame& frame, int source_row, int x) const {
  const std::uint32_t* source = frame.pixels.data() + static_cast<std::size_t>(source_row) * source_.width;
  const AxisSpan& span = columns_.spans[static_cast<std::size_t>(x)];
  return span.count == 1 ? source[span.first]
                         : mix_span(source + span.first, span.count, &columns_.shares[span.shares_at]);
}

std::uint32_t FrameResampler::pixel_across(const IndexedFrame& frame, int source_row, int x) const {
  // Enlarged (the only way here).
  return enlarged_across(frame.indexes.data() + static_cast<std::size_t>(source_row) * source_.width,
                         columns_.spans[static_cast<std::size_t>(x)], colours_, columns_.shares.data());
}

template <typename SourceFrame>
void FrameResampler::resample_narrow(const SourceFrame& frame, const PixelRect& area, std::uint32_t* area_output,
                                     std::size_t pitch_pixels) {
  const AxisSpan& top = rows_.spans[static_cast<std::size_t>(area.y)];
  const AxisSpan& bottom = rows_.spans[static_cast<std::size_t>(area.bottom() - 1)];
  const auto width = static_cast<std::size_t>(area.width);
  const int source_rows = bottom.first + bottom.count - top.first;
  for (int r = 0; r < source_rows; ++r)
    for (int x = area.x; x < area.right(); ++x)
      narrow_across_[static_cast<std::size_t>(r) * width + static_cast<std::size_t>(x - area.x)] =
          pixel_across(frame, top.first + r, x);
  for (int y = area.y; y < area.bottom(); ++y) {
    const AxisSpan& span = rows_.spans[static_cast<std::size_t>(y)];
    std::uint32_t* out = area_output + static_cast<std::size_t>(y - area.y) * pitch_pixels;
    const std::uint32_t* upper = narrow_across_.data() + static_cast<std::size_t>(span.first - top.first) * width;
    if (span.count == 1) {
      for (std::size_t x = 0; x < width; ++x) out[x] = upper[x];
      continue;
    }
    // A few pixels: blended each, with no look for runs.
    const std::uint32_t* lower = upper + width;
    const std::uint32_t* shares = &rows_.shares[span.shares_at];
    for (std::size_t x = 0; x < width; ++x) out[x] = mix(upper[x], shares[0], lower[x], shares[1]);
  }
}

template <typename SourceFrame>
void FrameResampler::resample_area(const SourceFrame& frame, const PixelRect& area, std::uint32_t* area_output,
                                   std::size_t pitch_pixels) {
  assert((PixelRect{0, 0, output_.width, output_.height}).contains(area));
  const PixelRect& inside = area;
  if (inside.empty()) return;
  if (inside.width <= narrow_width && columns_.widest <= 2 && rows_.widest <= 2) {
    resample_narrow(frame, inside, area_output, pitch_pixels);
    return;
  }
  // The frame's rows changed since the last call, and rows kept then hold other columns: none
  // may be used again.
  std::fill(across_row_of_.begin(), across_row_of_.end(), -1);
  const int x0 = inside.x, x1 = inside.right();
  const std::size_t row_bytes = static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t);
  for (int y = inside.y; y < inside.bottom(); ++y) {
    const AxisSpan& span = rows_.spans[static_cast<std::size_t>(y)];
    std::uint32_t* out = area_output + static_cast<std::size_t>(y - inside.y) * pitch_pixels;
    if (span.count == 1) {
      std::memcpy(out, row_across(frame, span.first, x0, x1) + x0, row_bytes);
      continue;
    }
    const std::uint32_t* shares = &rows_.shares[span.shares_at];
    if (span.count == 2) {
      const std::uint32_t* upper = row_across(frame, span.first, x0, x1);
      const std::uint32_t* lower = row_across(frame, span.first + 1, x0, x1);
      blend_rows(upper + x0, shares[0], lower + x0, shares[1], out, static_cast<std::size_t>(x1 - x0));
      continue;
    }
    // Reduced: more than two rows at once.
    for (int i = 0; i < span.count; ++i)
      covered_[static_cast<std::size_t>(i)] = row_across(frame, span.first + i, x0, x1);
    for (int x = x0; x < x1; ++x) {
      std::uint32_t even = 0x800080, odd = 0x800080;
      for (int i = 0; i < span.count; ++i) {
        const std::uint32_t c = covered_[static_cast<std::size_t>(i)][x];
        even += (c & 0xFF00FF) * shares[i];
        odd += ((c >> 8) & 0xFF00FF) * shares[i];
      }
      out[x - x0] = ((even >> 8) & 0xFF00FF) | (odd & 0xFF00FF00);
    }
  }
}

void FrameResampler::resample(const Frame& frame, const PixelRect& area, std::uint32_t* area_output,
                              std::size_t pitch_pixels) {
  resample_area(frame, area, area_output, pitch_pixels);
}

void FrameResampler::resample(const IndexedFrame& frame, const IndexedFrame::Colours& colours, const PixelRect& area,
                              std::uint32_t* area_output, std::size_t pitch_pixels) {
  colours_ = colours.data();
  resample_area(frame, area, area_output, pitch_pixels);
  colours_ = nullptr;
}

}  // namespace pc
