// A small program for the end-to-end tests: a 640 x 350 screen of sixteen coloured stripes
// (colour i in columns 40i to 40i+39 of the top half, colour 15-i below), the driver's pointer
// shown and kept within columns 0 to 634, and one flushed line on standard output for
// everything the driver and the keyboard report:
//   ready                       after the first frame was presented
//   at X Y buttons B            the position or the buttons changed
//   press|release N count C at X Y   a press or release record of button N (0 left, 1 right, 2 middle)
//   key XXXX                    a key word from the BIOS queue, in hex
// It reads no commands; closing the window ends it with status 0.
#include <cstdint>
#include <cstdio>

#include "host/core/host.hpp"
#include "host/core/run.hpp"
#include "pc/keyboard.hpp"
#include "pc/machine.hpp"
#include "pc/registers.hpp"

namespace {

constexpr int stripe_width = 40;
constexpr std::uint16_t x_range_max = 634;

REGS mouse_call(std::uint16_t service, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0) {
  REGS in, out;
  in.x.ax = service;
  in.x.bx = bx;
  in.x.cx = cx;
  in.x.dx = dx;
  int86(0x33, &in, &out);
  return out;
}

void draw_stripes(pc::VideoMemory& video) {
  for (int y = 0; y < video.height(); ++y)
    for (int x = 0; x < video.width(); ++x) {
      const int stripe = x / stripe_width;
      video.set_pixel(x, y, static_cast<std::uint8_t>(y < video.height() / 2 ? stripe : 15 - stripe));
    }
}

void report_records(std::uint16_t service, const char* what) {
  for (std::uint16_t button = 0; button < 3; ++button) {
    const REGS r = mouse_call(service, button);
    if (r.x.bx != 0) std::printf("%s %u count %u at %u %u\n", what, button, r.x.bx, r.x.cx, r.x.dx);
  }
}

int probe() {
  pc::Machine& m = pc::machine();
  if (!m.host().has_display()) {
    std::puts("no display");
    return 1;
  }
  m.host().open_window();
  m.video.set_mode(pc::VideoMode::graphics_640x350);
  draw_stripes(m.video);
  if (mouse_call(0).x.ax != 0xFFFF) {
    std::puts("no mouse");
    return 1;
  }
  mouse_call(7, 0, 0, x_range_max);
  mouse_call(1);

  REGS last = mouse_call(3);
  std::printf("ready\nat %u %u buttons %u\n", last.x.cx, last.x.dx, last.x.bx);
  std::fflush(stdout);
  for (;;) {
    const REGS now = mouse_call(3);
    const bool changed = now.x.bx != last.x.bx || now.x.cx != last.x.cx || now.x.dx != last.x.dx;
    if (changed) {
      std::printf("at %u %u buttons %u\n", now.x.cx, now.x.dx, now.x.bx);
      last = now;
    }
    report_records(5, "press");
    report_records(6, "release");
    if (bioskey(1) != 0) std::printf("key %04X\n", static_cast<unsigned>(bioskey(0)));
    std::fflush(stdout);
  }
}

}  // namespace

int main() { return pc::run_in_window("mouse probe", probe); }
