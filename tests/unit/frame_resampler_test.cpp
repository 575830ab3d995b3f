#include "host/core/frame_resampler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using pc::FrameResampler;
using pc::PixelSize;

pc::Frame make_frame(int width, int height, std::uint32_t (*colour)(int x, int y)) {
  pc::Frame f;
  f.width = width;
  f.height = height;
  f.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) f.pixels[static_cast<std::size_t>(y) * width + x] = colour(x, y);
  return f;
}

// Colours that differ from row to row and column to column in every channel.
std::uint32_t varied(int x, int y) {
  return (static_cast<std::uint32_t>(y * 37 % 256) << 16) | (static_cast<std::uint32_t>(x * 53 % 256) << 8) |
         static_cast<std::uint32_t>((x * 7 + y * 11) % 256);
}

std::vector<std::uint32_t> resample(FrameResampler& resampler, const pc::Frame& frame, PixelSize output) {
  resampler.prepare({frame.width, frame.height}, output);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(output.width) * output.height);
  resampler.resample(frame, out.data(), static_cast<std::size_t>(output.width));
  return out;
}

int channel(std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// Where the picture is at least twice the frame, the output pixel under each source pixel's
// centre lies wholly inside it, so it shows that pixel's own colour: what the e2e tests read.
TEST(FrameResampler, TheOutputPixelAtEachSourceCentreKeepsItsExactColour) {
  const struct {
    PixelSize source, output;
  } cases[] = {
      // clang-format off
      {{640, 350}, {640, 960}},  {{640, 400}, {640, 960}},   {{640, 350}, {1440, 1080}},
      {{640, 400}, {1440, 1080}}, {{640, 480}, {1440, 1080}}, {{640, 350}, {1280, 700}},
      {{64, 35}, {171, 97}},
      // clang-format on
  };
  for (const auto& c : cases) {
    const pc::Frame frame = make_frame(c.source.width, c.source.height, varied);
    FrameResampler resampler;
    const std::vector<std::uint32_t> out = resample(resampler, frame, c.output);
    int wrong = 0;
    for (int y = 0; y < c.source.height; ++y) {
      const int oy = (2 * y + 1) * c.output.height / (2 * c.source.height);
      for (int x = 0; x < c.source.width; ++x) {
        const int ox = (2 * x + 1) * c.output.width / (2 * c.source.width);
        if (out[static_cast<std::size_t>(oy) * c.output.width + ox] != frame.at(x, y)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << c.source.width << " x " << c.source.height << " to " << c.output.width << " x "
                        << c.output.height;
  }
}

TEST(FrameResampler, RowsStraddlingTwoSourceRowsBlendThemByTheirShares) {
  // 350 rows in 960: output row 2 covers source rows 0 and 1 in the proportion 260 : 90, and
  // row 5 (1750 to 2100 in 960ths) covers rows 1 and 2 as 170 : 180.
  const pc::Frame frame = make_frame(8, 350, [](int, int y) -> std::uint32_t { return y % 2 ? 0xFFFFFF : 0x000000; });
  FrameResampler resampler;
  const std::vector<std::uint32_t> out = resample(resampler, frame, {8, 960});
  EXPECT_EQ(out[0 * 8], 0x000000u);
  EXPECT_EQ(out[1 * 8], 0x000000u);
  EXPECT_EQ(out[2 * 8], 0x424242u);  // 90/350 of white: 66 of 255
  EXPECT_EQ(out[3 * 8], 0xFFFFFFu);
  EXPECT_EQ(out[5 * 8], 0x7C7C7Cu);  // 170/350 of white: 124 of 255
  EXPECT_EQ(out[6 * 8], 0x000000u);
  // A column straddling two source columns blends the same way across.
  const pc::Frame columns = make_frame(2, 1, [](int x, int) -> std::uint32_t { return x ? 0x0000FF : 0xFF0000; });
  const std::vector<std::uint32_t> across = resample(resampler, columns, {3, 1});
  EXPECT_EQ(across[0], 0xFF0000u);
  EXPECT_EQ(across[1], 0x800080u);
  EXPECT_EQ(across[2], 0x0000FFu);
}

// Any size, enlarged or reduced: each output pixel is the area-weighted mean of the source
// pixels under it (to the rounding of the 256ths the shares are kept in), and a plain colour
// stays exactly itself.
TEST(FrameResampler, EveryPixelIsTheAreaMeanOfTheSourceUnderIt) {
  const struct {
    PixelSize source, output;
  } cases[] = {
      {{64, 35}, {64, 96}},
      {{64, 40}, {137, 96}},
      {{64, 48}, {32, 24}},
      // clang-format off
      {{64, 35}, {43, 24}}, {{64, 48}, {21, 10}}, {{7, 5}, {7, 5}},
      // clang-format on
  };
  for (const auto& c : cases) {
    const pc::Frame frame = make_frame(c.source.width, c.source.height, varied);
    FrameResampler resampler;
    const std::vector<std::uint32_t> out = resample(resampler, frame, c.output);
    const double sx = static_cast<double>(c.source.width) / c.output.width;
    const double sy = static_cast<double>(c.source.height) / c.output.height;
    int worst = 0;
    for (int oy = 0; oy < c.output.height; ++oy) {
      for (int ox = 0; ox < c.output.width; ++ox) {
        for (int shift : {0, 8, 16}) {
          double sum = 0;
          for (int y = 0; y < c.source.height; ++y) {
            const double h = std::fmin(y + 1, (oy + 1) * sy) - std::fmax(y, oy * sy);
            if (h <= 0) continue;
            for (int x = 0; x < c.source.width; ++x) {
              const double w = std::fmin(x + 1, (ox + 1) * sx) - std::fmax(x, ox * sx);
              if (w > 0) sum += w * h * channel(frame.at(x, y), shift);
            }
          }
          const int expected = static_cast<int>(std::lround(sum / (sx * sy)));
          worst = std::max(
              worst, std::abs(channel(out[static_cast<std::size_t>(oy) * c.output.width + ox], shift) - expected));
        }
      }
    }
    EXPECT_LE(worst, 2) << c.source.width << " x " << c.source.height << " to " << c.output.width << " x "
                        << c.output.height;
    const pc::Frame plain =
        make_frame(c.source.width, c.source.height, [](int, int) -> std::uint32_t { return 0xFFAA55; });
    for (std::uint32_t pixel : resample(resampler, plain, c.output)) ASSERT_EQ(pixel, 0xFFAA55u);
  }
}

TEST(FrameResampler, FillsRowsAtThePitchAndUsesNoRowOfAnEarlierFrame) {
  FrameResampler resampler;
  resampler.prepare({64, 35}, {150, 96});
  const pc::Frame first = make_frame(64, 35, varied);
  const pc::Frame second = make_frame(64, 35, [](int x, int y) { return varied(y, x); });
  constexpr std::size_t pitch = 160;
  std::vector<std::uint32_t> out(pitch * 96, 0x123456);
  resampler.resample(first, out.data(), pitch);
  resampler.resample(second, out.data(), pitch);

  FrameResampler fresh;
  const std::vector<std::uint32_t> expected = resample(fresh, second, {150, 96});
  int wrong = 0, padding_touched = 0;
  for (std::size_t y = 0; y < 96; ++y) {
    for (std::size_t x = 0; x < pitch; ++x) {
      if (x >= 150)
        padding_touched += out[y * pitch + x] != 0x123456;
      else
        wrong += out[y * pitch + x] != expected[y * 150 + x];
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(padding_touched, 0);
}

// A host resizes again only the output area a changed source rectangle reaches: after any
// change, the output must be what resizing the whole frame gives.
TEST(FrameResampler, ResizingTheAreaAChangeReachesEqualsResizingItAll) {
  const struct {
    PixelSize source, output;
  } cases[] = {
      {{64, 35}, {64, 96}}, {{64, 40}, {137, 96}}, {{64, 48}, {128, 96}}, {{64, 35}, {43, 24}}, {{64, 48}, {21, 10}},
  };
  std::uint32_t seed = 7;
  auto number = [&seed](int below) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below));
  };
  for (const auto& c : cases) {
    pc::Frame frame = make_frame(c.source.width, c.source.height, varied);
    FrameResampler resampler;
    std::vector<std::uint32_t> out = resample(resampler, frame, c.output);
    for (int change = 0; change < 50; ++change) {
      const pc::PixelRect r{number(c.source.width), number(c.source.height), 1 + number(12), 1 + number(9)};
      const pc::PixelRect inside = pc::intersection(r, {0, 0, c.source.width, c.source.height});
      const std::uint32_t colour = static_cast<std::uint32_t>(number(0x1000000));
      for (int y = inside.y; y < inside.bottom(); ++y)
        for (int x = inside.x; x < inside.right(); ++x)
          frame.pixels[static_cast<std::size_t>(y) * frame.width + x] = colour;
      const pc::PixelRect area = resampler.output_area_for(r);
      resampler.resample(frame, area, out.data() + static_cast<std::size_t>(area.y) * c.output.width + area.x,
                         static_cast<std::size_t>(c.output.width));
      FrameResampler fresh;
      ASSERT_EQ(out, resample(fresh, frame, c.output))
          << c.source.width << " x " << c.source.height << " to " << c.output.width << " x " << c.output.height
          << ", change " << change;
    }
  }
}

// The output area a changed source area reaches is exactly the output pixels whose spans
// meet it: none missed (a stale pixel in the window) and none more (resized for nothing).
TEST(FrameResampler, TheOutputAreaOfAChangeIsThePixelsWhoseSpansMeetIt) {
  const struct {
    PixelSize source, output;
  } cases[] = {
      {{640, 350}, {1280, 960}}, {{640, 350}, {1440, 1080}}, {{64, 35}, {64, 96}},
      {{64, 48}, {21, 10}},      {{7, 5}, {7, 5}},
  };
  auto expected = [](const std::vector<pc::AxisSpan>& spans, int begin, int end) {
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(spans.size()); ++i) {
      const pc::AxisSpan& s = spans[static_cast<std::size_t>(i)];
      if (s.first < end && s.first + s.count > begin) {
        if (first < 0) first = i;
        last = i;
      }
    }
    return std::pair{first, last + 1};
  };
  for (const auto& c : cases) {
    FrameResampler resampler;
    resampler.prepare(c.source, c.output);
    for (int x = 0; x < c.source.width; x += 1 + c.source.width / 40)
      for (const int width : {1, 2, 3, 17}) {
        if (x + width > c.source.width) continue;
        const int y = (x * 7) % c.source.height, height = std::min(c.source.height - y, width == 17 ? 1 : 5);
        const pc::PixelRect area = resampler.output_area_for({x, y, width, height});
        const auto [x0, x1] = expected(resampler.columns(), x, x + width);
        const auto [y0, y1] = expected(resampler.rows(), y, y + height);
        ASSERT_EQ(area, (pc::PixelRect{x0, y0, x1 - x0, y1 - y0}))
            << c.source.width << " x " << c.source.height << " to " << c.output.width << " x " << c.output.height
            << ", area at " << x << "," << y << " of " << width << " x " << height;
      }
    EXPECT_EQ(resampler.output_area_for({0, 0, c.source.width, c.source.height}),
              (pc::PixelRect{0, 0, c.output.width, c.output.height}));
  }
}

// Indexes that change at every pixel, or (with `run`) stay the same for that many pixels of a
// row, as a picture's flat areas do.
pc::IndexedFrame make_indexed(PixelSize size, std::size_t run = 1) {
  pc::IndexedFrame indexed;
  indexed.width = size.width;
  indexed.height = size.height;
  for (std::size_t i = 0; i < indexed.colours.size(); ++i)
    indexed.colours[i] = varied(static_cast<int>(i) * 13, static_cast<int>(i) * 5);
  indexed.indexes.resize(static_cast<std::size_t>(size.width) * size.height);
  for (std::size_t i = 0; i < indexed.indexes.size(); ++i)
    indexed.indexes[i] = static_cast<std::uint8_t>((i / run * 7 + i / 640 * 3) % indexed.colours.size());
  return indexed;
}

// A frame of colour indexes resizes to exactly what its colours, expanded first, resize to:
// whole and by areas, on axes that are kept, repeated, blended and reduced.
TEST(FrameResampler, AnIndexedFrameGivesWhatItsColoursGive) {
  const struct {
    PixelSize source, output;
    std::size_t run;
  } cases[] = {
      // clang-format off
      {{640, 350}, {640, 960}, 1}, {{640, 350}, {1280, 960}, 1}, {{640, 400}, {1440, 1080}, 1}, {{64, 48}, {21, 10}, 1},
      {{640, 350}, {1280, 960}, 5}, {{640, 400}, {1440, 1080}, 3}, {{640, 350}, {1920, 1080}, 4},
      // clang-format on
  };
  for (const auto& c : cases) {
    const pc::IndexedFrame indexed = make_indexed(c.source, c.run);
    pc::Frame expanded;
    pc::expand_frame(indexed, expanded);
    FrameResampler from_colours, from_indexes;
    const std::vector<std::uint32_t> expected = resample(from_colours, expanded, c.output);
    std::vector<std::uint32_t> out(expected.size());
    from_indexes.prepare(c.source, c.output);
    from_indexes.resample(indexed, out.data(), static_cast<std::size_t>(c.output.width));
    EXPECT_EQ(out, expected) << c.source.width << " x " << c.source.height << " to " << c.output.width << ", runs of "
                             << c.run;
    // A block, upright edges one and two pixels wide (which take the narrow way), and an
    // outline's top edge, one row.
    for (const pc::PixelRect changed : {pc::PixelRect{5, 7, 30, 20}, pc::PixelRect{9, 3, 1, 40},
                                        pc::PixelRect{0, 0, 2, 9}, pc::PixelRect{3, 6, 50, 1}}) {
      const pc::PixelRect area = from_indexes.output_area_for(changed);
      std::vector<std::uint32_t> part(static_cast<std::size_t>(area.width) * area.height);
      from_indexes.resample(indexed, area, part.data(), static_cast<std::size_t>(area.width));
      for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
          ASSERT_EQ(part[static_cast<std::size_t>(y) * area.width + x],
                    expected[static_cast<std::size_t>(area.y + y) * c.output.width + area.x + x])
              << "area " << changed.x << "," << changed.y << ", pixel " << x << "," << y;
    }
  }
}

// The web canvas's order: R, G, B, then an opaque alpha in memory.
std::uint32_t canvas_order(std::uint32_t rgb) {
  return 0xFF000000u | ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

// Colours given in a host's own byte order, with an opaque alpha byte, resize to what the
// frame's own colours resize to, turned into that order pixel by pixel after: every byte is
// mixed alike and the alpha stays opaque, whole and by areas, kept, repeated, blended, reduced.
TEST(FrameResampler, ColoursInAnotherByteOrderResizeAsTheFramesOwnTurnedAfter) {
  const PixelSize sources[] = {{640, 350}, {640, 400}, {64, 48}};
  const PixelSize outputs[] = {{640, 960}, {1280, 960}, {1440, 1080}, {21, 10}};
  for (const PixelSize source : sources) {
    const pc::IndexedFrame indexed = make_indexed(source);
    pc::IndexedFrame::Colours turned = indexed.colours;
    for (std::uint32_t& c : turned) c = canvas_order(c);
    for (const PixelSize output : outputs) {
      FrameResampler resampler;
      resampler.prepare(source, output);
      const auto pitch = static_cast<std::size_t>(output.width);
      std::vector<std::uint32_t> own(pitch * output.height), in_order(own.size());
      for (const pc::PixelRect changed : {pc::PixelRect{0, 0, source.width, source.height}, pc::PixelRect{5, 7, 30, 20},
                                          pc::PixelRect{9, 3, 1, 40}}) {
        const pc::PixelRect area = resampler.output_area_for(changed);
        const std::size_t first = static_cast<std::size_t>(area.y) * pitch + area.x;
        resampler.resample(indexed, area, own.data() + first, pitch);
        resampler.resample(indexed, turned, area, in_order.data() + first, pitch);
        for (int y = area.y; y < area.bottom(); ++y)
          for (int x = area.x; x < area.right(); ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * pitch + x;
            ASSERT_EQ(in_order[at], canvas_order(own[at]))
                << source.width << " x " << source.height << " to " << output.width << " x " << output.height
                << ", pixel " << x << "," << y;
          }
      }
    }
  }
}

}  // namespace
