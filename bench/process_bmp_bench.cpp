// One drawing pass of the converter over a 640 x 350 bitmap: the rows read from the file a
// row at a time, every pixel set with putpixel, as each pass after a saved clip does it (the
// whole screen, no margin).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files/whole_files.hpp"
#include "graphics/fixed_palette.hpp"
#include "graphics/graphics.hpp"
#include "graphics/library_reset.hpp"
#include "host/headless/headless_host.hpp"
#include "pc/machine.hpp"
#include "pixnab/bitmap_drawing.hpp"
#include "pixnab/bmp_header.hpp"
#include "pixnab/input_file.hpp"
#include "pixprep/bmp_writer.hpp"

namespace {

constexpr int width = 640;
constexpr int height = 350;

// A 640 x 350 16-colour bitmap, bottom-up, as pixprep writes it, in a temporary file.
std::filesystem::path write_bitmap() {
  pixprep::IndexedImage picture;
  picture.width = width;
  picture.height = height;
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x)
      picture.indexes.push_back(static_cast<std::uint8_t>(x % 2 == 0 ? ((x * 5 + y) & 15) : ((x - 1 + y * 3) & 15)));
  std::string pattern = (std::filesystem::temp_directory_path() / "pixnab-bench-XXXXXX").string();
  const int fd = mkstemp(pattern.data());
  close(fd);
  const base::Expected<void> written = files::replace_file(pattern, {pixprep::encode_bmp(picture)});
  if (!written.ok()) std::fprintf(stderr, "cannot write %s: %s\n", pattern.c_str(), written.error().c_str());
  return pattern;
}

void DrawingPass640x350(benchmark::State& state) {
  const std::filesystem::path path = write_bitmap();
  pc::HeadlessHost host;
  pc::Machine machine(host);
  pc::MachineScope scope(machine);
  graphics_library_reset();
  std::int16_t driver = graphics_driver_vga;
  std::int16_t mode = graphics_mode_vga_medium;
  initgraph(&driver, &mode, "");

  pixnab::InputFile file = std::move(pixnab::InputFile::open(path.c_str()).value());
  std::uint8_t header_bytes[bmp_header_bytes];
  file.read(header_bytes);
  const BITMAPFILEHEADER header = parse_bmp_header(header_bytes);
  pixnab::BitmapDrawing drawing(pixnab::bitmap_extent(header, getmaxx(), getmaxy()));
  for (auto _ : state) {
    cleardevice();
    setallpalette(&fixed_display_palette);
    benchmark::DoNotOptimize(drawing.draw(file));
  }
  closegraph();
  graphics_library_reset();
  std::filesystem::remove(path);
}

BENCHMARK(DrawingPass640x350)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
