// One step of the rubber band as region selection makes it when the pointer moves: erase the
// outline (colour 0, then the saved picture back), save the picture under the new outline,
// draw it. For a 320 x 200 outline (its save-under one block) and for the largest outline the
// pointer range allows, 635 x 345 (saved as its four edges: the box would not fit a block).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "graphics/fixed_palette.hpp"
#include "graphics/graphics.hpp"
#include "graphics/library_reset.hpp"
#include "host/headless/headless_host.hpp"
#include "pc/machine.hpp"
#include "pixnab/rubber_band.hpp"

namespace {

void band_step(benchmark::State& state, pixnab::Corners a, pixnab::Corners b) {
  pc::HeadlessHost host;
  pc::Machine machine(host);
  pc::MachineScope scope(machine);
  graphics_library_reset();
  std::int16_t driver = graphics_driver_vga;
  std::int16_t mode = graphics_mode_vga_medium;
  initgraph(&driver, &mode, "");
  setallpalette(&fixed_display_palette);
  for (std::int16_t y = 0; y <= getmaxy(); ++y)
    for (std::int16_t x = 0; x <= getmaxx(); ++x) putpixel(x, y, static_cast<std::int16_t>((x / 3 + y * 5) % 16));

  pixnab::RubberBand band;
  band.draw(a);
  bool at_a = true;
  for (auto _ : state) {
    band.erase();
    band.draw(at_a ? b : a);  // the pointer moves by one pixel each step
    at_a = !at_a;
  }
  band.erase();
  closegraph();
  graphics_library_reset();
}

void BandStep320x200(benchmark::State& state) { band_step(state, {100, 50, 419, 249}, {100, 50, 418, 248}); }
void BandStepLargest(benchmark::State& state) { band_step(state, {0, 0, 634, 344}, {0, 0, 633, 343}); }

BENCHMARK(BandStep320x200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BandStepLargest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
