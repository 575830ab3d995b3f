// Makes the project's sample files at build time, from nothing but this code:
//   sample.bmp  a 640 x 350 uncompressed 4-bit bitmap: a sunset landscape with a colour bar of
//               all 16 indexes along the bottom. Its pixel values are indexes into the fixed
//               display palette, and its colour table lists that palette's colours in order, so
//               any picture viewer shows it as the programs do.
//   sample.rvx  a clip file cut from that picture: its bottom 204 rows, full width (the largest
//               full-width block an image block can hold).
// Usage: make_samples OUTPUT_DIRECTORY
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/exit_status.hpp"
#include "files/whole_files.hpp"
#include "graphics/clip_file.hpp"
#include "pixprep/writing/bmp_writer.hpp"
#include "pixprep/writing/clip_pixels.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int picture_width = 640;
constexpr int picture_height = 350;

// Colour indexes, named by the fixed display palette's colours.
enum Colour : std::uint8_t {
  black,
  red,
  green,
  brown,
  blue,
  magenta,
  cyan,
  dark_grey,
  light_grey,
  light_red,
  light_green,
  yellow,
  light_blue,
  light_magenta,
  light_cyan,
  white,
};

// The clip: the rectangle from (0, clip_top) to the bottom-right corner.
constexpr int clip_top = 146;

class Canvas {
 public:
  Canvas() : pixels_(picture_width * picture_height, black) {}
  std::uint8_t at(int x, int y) const { return pixels_[y * picture_width + x]; }
  void set(int x, int y, std::uint8_t index) {
    if (x >= 0 && x < picture_width && y >= 0 && y < picture_height) pixels_[y * picture_width + x] = index;
  }
  void fill_rect(int left, int top, int right, int bottom, std::uint8_t index) {
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) set(x, y, index);
  }
  void fill_circle(int cx, int cy, int radius, std::uint8_t index) {
    for (int y = cy - radius; y <= cy + radius; ++y)
      for (int x = cx - radius; x <= cx + radius; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) set(x, y, index);
  }

 private:
  std::vector<std::uint8_t> pixels_;
};

// --- The picture ---------------------------------------------------------------------------

constexpr int lake_top = 272;
constexpr int colour_bar_top = 322;

// Sky bands from the top down; each meets the next in a checkered seam 6 rows high.
void paint_sky(Canvas& c) {
  struct Band {
    int bottom;
    std::uint8_t colour;
  };
  constexpr Band bands[] = {{48, blue}, {96, light_blue}, {140, light_magenta}, {180, light_red}, {lake_top, yellow}};
  int top = 0;
  for (std::size_t i = 0; i < std::size(bands); ++i) {
    for (int y = top; y < bands[i].bottom; ++y)
      for (int x = 0; x < picture_width; ++x) {
        const bool seam = i + 1 < std::size(bands) && y >= bands[i].bottom - 6;
        c.set(x, y, seam && (x + y) % 2 == 0 ? bands[i + 1].colour : bands[i].colour);
      }
    top = bands[i].bottom;
  }
  // A few stars in the dark top band, from a small fixed sequence.
  std::uint32_t seed = 12345;
  for (int i = 0; i < 40; ++i) {
    seed = seed * 1103515245 + 12345;
    const int x = static_cast<int>((seed >> 8) % picture_width);
    seed = seed * 1103515245 + 12345;
    const int y = static_cast<int>((seed >> 8) % 40);
    c.set(x, y, white);
  }
}

// A setting sun: white core, yellow rim, half sunk behind the hills.
void paint_sun(Canvas& c) {
  c.fill_circle(470, 204, 44, yellow);
  c.fill_circle(470, 204, 34, white);
}

// Peaks with lit left flanks, shaded right flanks and snow above a line.
void paint_mountains(Canvas& c) {
  struct Peak {
    int x, y;
  };
  // A gap in the range around x = 470 leaves the sun in view.
  constexpr Peak peaks[] = {{40, 150}, {160, 118}, {300, 140}, {610, 128}};
  for (int x = 0; x < picture_width; ++x) {
    int ridge = lake_top;
    int nearest = 0;
    for (int i = 0; i < static_cast<int>(std::size(peaks)); ++i) {
      const int y = peaks[i].y + std::abs(x - peaks[i].x) * 4 / 5;
      if (y < ridge) {
        ridge = y;
        nearest = i;
      }
    }
    for (int y = ridge; y < lake_top; ++y) {
      const std::uint8_t rock = x < peaks[nearest].x ? light_grey : dark_grey;
      c.set(x, y, y < peaks[nearest].y + 16 ? std::uint8_t{white} : rock);
    }
  }
}

// Two rolling hills, the far one darker.
void paint_hills(Canvas& c) {
  for (int x = 0; x < picture_width; ++x) {
    const int far_top = 214 + static_cast<int>(8 * std::sin(x / 50.0));
    const int near_top = 238 + static_cast<int>(12 * std::sin(x / 80.0 + 2.0));
    for (int y = far_top; y < lake_top; ++y) c.set(x, y, green);
    for (int y = near_top; y < lake_top; ++y) c.set(x, y, light_green);
  }
}

// A lake with ripples, and the sun's reflection under the sun.
void paint_lake(Canvas& c) {
  c.fill_rect(0, lake_top, picture_width - 1, colour_bar_top - 3, blue);
  for (int y = lake_top + 4; y < colour_bar_top - 4; y += 6)
    for (int x = (y * 7) % 23; x < picture_width; x += 46)
      c.fill_rect(x, y, x + 14, y, y % 12 == 0 ? cyan : light_cyan);
  for (int y = lake_top + 2; y < colour_bar_top - 4; y += 3) {
    const int half = 40 - (y - lake_top) / 2;
    c.fill_rect(470 - half, y, 470 + half, y, y % 2 == 0 ? yellow : white);
  }
}

// A house and a tree on the near hill.
void paint_house_and_tree(Canvas& c) {
  c.fill_rect(145, 196, 151, 224, dark_grey);  // chimney, its foot under the roof
  c.fill_rect(96, 232, 156, 266, brown);
  for (int row = 0; row < 26; ++row) c.fill_rect(126 - row * 36 / 25, 206 + row, 126 + row * 36 / 25, 206 + row, red);
  c.fill_rect(104, 240, 118, 252, yellow);
  c.fill_rect(104, 246, 118, 246, brown);
  c.fill_rect(111, 240, 111, 252, brown);
  c.fill_rect(134, 244, 146, 266, black);

  c.fill_rect(226, 236, 233, 266, brown);
  c.fill_circle(230, 222, 20, green);
  c.fill_circle(224, 216, 9, light_green);
  c.set(236, 226, light_red);
  c.set(220, 230, light_red);
  c.set(240, 214, light_red);
  // Flowers in the grass.
  for (int x = 262; x < 420; x += 19) {
    const int y = 258 - (x % 7);
    c.fill_rect(x, y + 2, x, y + 6, green);
    c.fill_rect(x - 1, y - 1, x + 1, y + 1, x % 2 == 0 ? magenta : light_magenta);
    c.set(x, y, yellow);
  }
}

// All 16 indexes in order along the bottom, 40 pixels each, under a thin black gap.
void paint_colour_bar(Canvas& c) {
  c.fill_rect(0, colour_bar_top - 2, picture_width - 1, colour_bar_top - 1, black);
  for (int i = 0; i < 16; ++i)
    c.fill_rect(i * 40, colour_bar_top, i * 40 + 39, picture_height - 1, static_cast<std::uint8_t>(i));
}

Canvas paint_picture() {
  Canvas c;
  paint_sky(c);
  paint_sun(c);
  paint_mountains(c);
  paint_hills(c);
  paint_lake(c);
  paint_house_and_tree(c);
  paint_colour_bar(c);
  return c;
}

// --- The files -----------------------------------------------------------------------------

// The canvas's rectangle from (left, top) to (right, bottom) as a picture of display indexes.
pixprep::IndexedImage indexes_of(const Canvas& c, int left, int top, int right, int bottom) {
  pixprep::IndexedImage picture;
  picture.width = static_cast<std::uint32_t>(right - left + 1);
  picture.height = static_cast<std::uint32_t>(bottom - top + 1);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) picture.indexes.push_back(c.at(x, y));
  return picture;
}

// BMP, as pixprep writes it, with 72 dots per inch in its header.
Bytes encode_bmp(const Canvas& c) {
  pixprep::BmpLayout layout;
  layout.pixels_per_metre = 2835;
  return pixprep::encode_bmp(indexes_of(c, 0, 0, picture_width - 1, picture_height - 1), layout);
}

bool write_file(const std::string& path, const Bytes& bytes) {
  const base::Expected<void> written = files::replace_file(path, {bytes});
  if (!written.ok()) std::fprintf(stderr, "make_samples: cannot write %s: %s\n", path.c_str(), written.error().c_str());
  return written.ok();
}

// Clip file, as the programs write one: L = S + 2, then the L bytes pixprep packs (the image
// block and two trailing bytes, 0).
bool write_clip(const std::string& path, const Canvas& c, int left, int top, int right, int bottom) {
  const base::Expected<Bytes> block = pixprep::pack_clip(indexes_of(c, left, top, right, bottom));
  if (!block.ok()) {
    std::fprintf(stderr, "make_samples: %s\n", block.error().c_str());
    return false;
  }
  const base::Expected<void> written = clip::write_clip_file(path, static_cast<std::uint32_t>(block->size()), *block);
  if (!written.ok()) std::fprintf(stderr, "make_samples: cannot write %s: %s\n", path.c_str(), written.error().c_str());
  return written.ok();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_samples OUTPUT_DIRECTORY\n", stderr);
    return base::exit_usage;
  }
  const std::string directory = argv[1];
  const Canvas picture = paint_picture();
  const bool ok = write_file(directory + "/sample.bmp", encode_bmp(picture)) &&
                  write_clip(directory + "/sample.rvx", picture, 0, clip_top, picture_width - 1, picture_height - 1);
  return ok ? base::exit_ok : base::exit_failure;
}
