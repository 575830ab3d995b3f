#pragma once
// Tests of the graphics library: a fresh machine with graphics started in 640 x 480, and small
// helpers to see what a program saw (its exit status from a library stop, its console text).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/graphics.hpp"
#include "pc/halt.hpp"
#include "support/machine_fixture.hpp"

class GraphicsTest : public MachineTest {
 protected:
  void SetUp() override { start(graphics_driver_vga, graphics_mode_vga_high); }

  void start(std::int16_t driver, std::int16_t mode) {
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), graphics_ok);
  }
  std::uint8_t pixel(int x, int y) const { return machine.video.pixel(x, y); }
  void set_pixel(int x, int y, std::uint8_t index) { machine.video.set_pixel(x, y, index); }
};

// The status a Halt carried, or -1 when the call returned.
inline int halt_status(const std::function<void()>& call) {
  try {
    call();
  } catch (const pc::Halt& halt) {
    return halt.status;
  }
  return -1;
}
