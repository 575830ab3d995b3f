#include "host/core/run.hpp"

#include <cstdio>

#include "pc/console.hpp"
#include "pc/halt.hpp"
#include "host/core/host.hpp"
#include "pc/machine.hpp"

namespace pc {

int run_on_host(Host& host, const std::function<int()>& program) {
  Machine machine(host);
  MachineScope scope(machine);
  dos_discard_line();
  int status;
  try {
    status = program();
  } catch (const Halt& halt) {
    status = halt.status;
  }
  if (host.window_open()) host.close_window();
  std::fflush(stdout);
  return status;
}

}  // namespace pc
