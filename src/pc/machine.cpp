/*
 * Joins the emulated devices to their host: input requests charge the clock, then let the host
 * queue keys for the caller.
 */
#include "pc/machine.hpp"

#include "host/core/host.hpp"

namespace pc {

Machine* detail::installed_machine = nullptr;

// Scopes may nest, each restoring the machine it displaced, so they must end in reverse order.
MachineScope::MachineScope(Machine& m) : previous_(detail::installed_machine) { detail::installed_machine = &m; }
MachineScope::~MachineScope() { detail::installed_machine = previous_; }

Machine::Machine(Host& host) : host_(host) { restore_mouse_interrupt_vector(); }

void Machine::restore_mouse_interrupt_vector() {
  mouse_interrupt_vector = [this](const REGS& request, REGS& reply) {
    // Asked again on each request, so the driver's answer follows the host's current state.
    mouse.set_present(host_.has_mouse());
    mouse.service(request, reply);
  };
}

bool Machine::has_display() const { return host_.has_display(); }
bool Machine::window_open() const { return host_.window_open(); }
void Machine::open_window() {
  if (!host_.window_open()) host_.open_window();
}
void Machine::close_window() {
  if (host_.window_open()) host_.close_window();
}

void Machine::poll_input() {
  clock.charge_service_call();
  host_.on_poll(*this);
}

std::uint16_t Machine::wait_key() {
  clock.charge_service_call();
  host_.on_poll(*this);
  while (!keyboard.peek()) host_.wait_for_input(*this);
  // The loop ends only with a key queued, so this dereference is never empty.
  return *keyboard.take();
}

}  // namespace pc
