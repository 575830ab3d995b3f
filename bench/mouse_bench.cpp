// What a mouse service call costs on the host: the driver's own work (MouseDriver::service
// alone), and a whole call through the mouse functions and int86 on the headless host, which
// adds the machine clock's charge and the host's poll. The machine time a call is charged is
// pc::service_call_cost_ns; both figures must stay far below it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>

#include "host/headless/headless_host.hpp"
#include "mouse/mouse.hpp"
#include "pc/machine.hpp"
#include "pc/mouse_driver.hpp"
#include "pc/video.hpp"

namespace {

void driver_service(benchmark::State& state, std::uint16_t service, std::uint16_t bx, std::uint16_t cx,
                    std::uint16_t dx) {
  pc::VideoMemory video;
  video.set_mode(pc::VideoMode::graphics_640x350);
  pc::MouseDriver driver{video};
  REGS in, out;
  in.x.ax = 0;
  driver.service(in, out);
  in.x.ax = service;
  in.x.bx = bx;
  in.x.cx = cx;
  in.x.dx = dx;
  int x = 0;
  for (auto _ : state) {
    driver.host_move_to(x, 100);  // keep the position changing, as a moving mouse does
    x = (x + 7) % 700;
    driver.service(in, out);
    benchmark::DoNotOptimize(out);
  }
}

void BM_DriverPositionQuery(benchmark::State& s) { driver_service(s, 3, 0, 0, 0); }
void BM_DriverPressRecord(benchmark::State& s) { driver_service(s, 5, 0, 0, 0); }
void BM_DriverHorizontalRange(benchmark::State& s) { driver_service(s, 7, 0, 0, 634); }
void BM_DriverShowPointer(benchmark::State& s) { driver_service(s, 1, 0, 0, 0); }
BENCHMARK(BM_DriverPositionQuery);
BENCHMARK(BM_DriverPressRecord);
BENCHMARK(BM_DriverHorizontalRange);
BENCHMARK(BM_DriverShowPointer);

// A full call on the headless host: the mouse function, int86, the clock, the host's poll
// (with an empty script) and the driver behind the interrupt vector.
template <typename Call>
void headless_call(benchmark::State& state, Call call) {
  pc::HeadlessHost host;
  host.set_idle_poll_limit(std::numeric_limits<std::uint64_t>::max());
  pc::Machine machine{host};
  pc::MachineScope scope{machine};
  machine.video.set_mode(pc::VideoMode::graphics_640x350);
  Reset();
  for (auto _ : state) call();
  state.counters["machine_ns_per_call"] = benchmark::Counter(static_cast<double>(machine.clock.now_ns()) /
                                                             static_cast<double>(machine.clock.service_calls()));
}

void BM_Int86GetXY(benchmark::State& s) {
  headless_call(s, [] {
    std::int16_t x, y;
    Get_XY(&x, &y);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
  });
}
void BM_Int86LeftPressed(benchmark::State& s) {
  headless_call(s, [] { benchmark::DoNotOptimize(Left_Pressed()); });
}
void BM_Int86HideShow(benchmark::State& s) {
  headless_call(s, [] {
    Hide_Mouse();
    Show_Mouse();
  });
}
BENCHMARK(BM_Int86GetXY);
BENCHMARK(BM_Int86LeftPressed);
BENCHMARK(BM_Int86HideShow);

}  // namespace

BENCHMARK_MAIN();
