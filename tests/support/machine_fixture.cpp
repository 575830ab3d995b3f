/*
 * Resets the graphics library before and after each test or headless program, so graphics state
 * left by one is not seen by the next.
 */
#include "support/machine_fixture.hpp"

#include "graphics/library_reset.hpp"
#include "pc/console.hpp"
#include "host/core/run.hpp"

MachineTest::MachineTest() {
  graphics_library_reset();
  pc::dos_discard_line();
}

MachineTest::~MachineTest() { graphics_library_reset(); }

int run_headless(pc::HeadlessHost& host, const std::function<int()>& program) {
  graphics_library_reset();
  const int status = pc::run_on_host(host, program);
  graphics_library_reset();
  return status;
}
