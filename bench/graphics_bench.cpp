// Image block capture and drawing of a full-width 640 x 204 block against a plain copy of the
// 130,560 pixel bytes it covers, the conversion of a 640 x 480 screen into an RGB frame, and
// the resizing a window host does for one move of a band's outline. The block benchmarks are
// labelled with the version of the plane packing they ran (PLANE_ROWS_AT_MOST=sse2, for one,
// measures a processor with SSE2 alone).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/graphics.hpp"
#include "graphics/library_reset.hpp"
#include "graphics/plane_rows.hpp"
#include "host/core/frame_resampler.hpp"
#include "host/headless/headless_host.hpp"
#include "pc/frame.hpp"
#include "pc/machine.hpp"

namespace {

constexpr int block_width = 640;
constexpr int block_height = 204;
constexpr std::size_t block_pixels = std::size_t{block_width} * block_height;  // 130,560

// A machine in 640 x 480 graphics with a screen of varied colour indexes.
struct Screen {
  pc::HeadlessHost host;
  pc::Machine machine{host};
  pc::MachineScope scope{machine};

  Screen() {
    graphics_library_reset();
    std::int16_t driver = graphics_driver_vga, mode = graphics_mode_vga_high;
    initgraph(&driver, &mode, "");
    std::uint32_t seed = 1;
    for (auto& pixel : machine.video.pixels()) {
      seed = seed * 1664525u + 1013904223u;
      pixel = static_cast<std::uint8_t>(seed >> 28);
    }
  }
  ~Screen() { graphics_library_reset(); }
};

void BM_getimage_640x204(benchmark::State& state) {
  Screen screen;
  std::vector<std::uint8_t> block(imagesize(0, 0, block_width - 1, block_height - 1));
  for (auto _ : state) {
    getimage(0, 0, block_width - 1, block_height - 1, block);
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block_pixels));
  state.SetLabel(std::string(plane_rows::name(plane_rows::in_use())));
}
BENCHMARK(BM_getimage_640x204);

void BM_putimage_640x204(benchmark::State& state) {
  Screen screen;
  std::vector<std::uint8_t> block(imagesize(0, 0, block_width - 1, block_height - 1));
  getimage(0, 0, block_width - 1, block_height - 1, block);
  for (auto _ : state) {
    putimage(0, 250, block, put_copy);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block_pixels));
  state.SetLabel(std::string(plane_rows::name(plane_rows::in_use())));
}
BENCHMARK(BM_putimage_640x204);

void BM_memcpy_130560_bytes(benchmark::State& state) {
  std::vector<std::uint8_t> from(block_pixels, 7), to(block_pixels);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), block_pixels);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block_pixels));
}
BENCHMARK(BM_memcpy_130560_bytes);

void BM_render_frame_640x480(benchmark::State& state) {
  Screen screen;
  pc::Frame frame;
  for (auto _ : state) {
    pc::render_frame(screen.machine, frame, pc::PointerOverlay::without_pointer);
    benchmark::DoNotOptimize(frame.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_render_frame_640x480);

// One move of a band over a 640 x 350 picture in a 1280 x 960 window: the old outline's four
// edges and the new one's, each resized from the frame of colour indexes into the window's
// pixels, as the window host sends them; with the argument 1, the four upright edges alone
// (areas two pixels wide). The picture is of random colours, or with the argument 2 (all four
// edges) of one grey with the new outline red, as `bench/presentation.py` drags over.
void BM_resample_outline_move_1280x960(benchmark::State& state) {
  const bool upright_only = state.range(0) == 1;
  const bool flat = state.range(0) == 2;
  pc::IndexedFrame frame;
  frame.width = 640;
  frame.height = 350;
  frame.indexes.resize(640 * 350);
  std::uint32_t seed = 1;
  for (auto& index : frame.indexes) index = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 28);
  if (flat) {
    std::fill(frame.indexes.begin(), frame.indexes.end(), std::uint8_t{7});
    for (int x = 100; x <= 404; ++x) frame.indexes[80 * 640 + x] = frame.indexes[289 * 640 + x] = 1;
    for (int y = 80; y <= 289; ++y)
      frame.indexes[static_cast<std::size_t>(y) * 640 + 100] = frame.indexes[y * 640 + 404] = 1;
  }
  for (std::size_t i = 0; i < frame.colours.size(); ++i) frame.colours[i] = static_cast<std::uint32_t>(i * 0x0F0E0D);
  pc::FrameResampler resampler;
  resampler.prepare({640, 350}, {1280, 960});
  std::vector<std::uint32_t> window(1280 * 960);
  std::vector<pc::PixelRect> areas;
  for (const int right : {387, 404}) {
    const int bottom = right - 115;
    if (!upright_only) {
      areas.push_back(resampler.output_area_for({100, 80, right - 99, 1}));
      areas.push_back(resampler.output_area_for({100, bottom, right - 99, 1}));
    }
    areas.push_back(resampler.output_area_for({100, 80, 1, bottom - 79}));
    areas.push_back(resampler.output_area_for({right, 80, 1, bottom - 79}));
  }
  for (auto _ : state) {
    for (const pc::PixelRect& area : areas)
      resampler.resample(frame, area, window.data() + static_cast<std::size_t>(area.y) * 1280 + area.x, 1280);
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_resample_outline_move_1280x960)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
