// One drawing pass of the converter over a 640 x 350 bitmap: the rows read from the file a
// row at a time, every pixel set with putpixel, as each pass after a saved clip does it (the
// whole screen, no margin).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/fixed_palette.hpp"
#include "graphics/graphics.hpp"
#include "graphics/library_reset.hpp"
#include "pc/host/headless_host.hpp"
#include "pc/machine.hpp"
#include "pixnab/bitmap_drawing.hpp"
#include "pixnab/bmp_header.hpp"
#include "pixnab/input_file.hpp"

namespace {

constexpr int width = 640;
constexpr int height = 350;
constexpr std::uint32_t pixel_offset = 54 + 64;

void put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A 640 x 350 16-colour bitmap, bottom-up, in a temporary file.
std::filesystem::path write_bitmap() {
  std::vector<std::uint8_t> file;
  const std::uint32_t stride = width / 2;
  put(file, 0x4D42, 2);
  put(file, pixel_offset + stride * height, 4);
  put(file, 0, 4);
  put(file, pixel_offset, 4);
  put(file, 40, 4);
  put(file, width, 4);
  put(file, height, 4);
  put(file, 1, 2);
  put(file, 4, 2);
  for (int i = 0; i < 6; ++i) put(file, 0, 4);
  file.resize(pixel_offset, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; x += 2) file.push_back(static_cast<std::uint8_t>(((x * 5 + y) & 15) << 4 | ((x + y * 3) & 15)));
  std::string pattern = (std::filesystem::temp_directory_path() / "pixnab-bench-XXXXXX").string();
  const int fd = mkstemp(pattern.data());
  close(fd);
  std::ofstream(pattern, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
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
