/*
 * Runs the program inside a MachineScope and turns a Halt thrown anywhere beneath it into the
 * returned status.
 */
#include "host/core/run.hpp"

#include <cstdio>

#include "host/core/host.hpp"
#include "pc/halt.hpp"
#include "pc/machine.hpp"

namespace pc {

int run_on_host(Host& host, const std::function<int()>& program) {
  Machine machine(host);
  MachineScope scope(machine);
  int status;
  try {
    status = program();
  } catch (const Halt& halt) {
    status = halt.status;
  }
  // A Halt may arrive with the window already closed, as HeadlessHost::end_run leaves it.
  if (host.window_open()) host.close_window();
  std::fflush(stdout);
  return status;
}

}  // namespace pc
