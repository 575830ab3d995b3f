// A small program for the end-to-end tests of the window host's blocking wait: a 640 x 480
// screen (square pixels, so 2x is exact at the default size) with a white square in the
// middle, then one key after another taken with bioskey(0), which waits without polling.
// Each key is printed, flushed, as "key XXXX" (hex); after "ready" the first wait begins.
// Closing the window ends it with status 0.
#include <cstdio>

#include "host/core/host.hpp"
#include "host/core/run.hpp"
#include "pc/keyboard.hpp"
#include "pc/machine.hpp"

namespace {

int probe() {
  pc::Machine& m = pc::machine();
  if (!m.host().has_display()) {
    std::puts("no display");
    return 1;
  }
  m.host().open_window();
  m.video.set_mode(pc::VideoMode::graphics_640x480);
  for (int y = 200; y < 280; ++y)
    for (int x = 280; x < 360; ++x) m.video.set_pixel(x, y, 15);
  std::puts("ready");
  std::fflush(stdout);
  for (;;) {
    std::printf("key %04X\n", static_cast<unsigned>(bioskey(0)));
    std::fflush(stdout);
  }
}

}  // namespace

int main() { return pc::run_in_window("key probe", probe); }
