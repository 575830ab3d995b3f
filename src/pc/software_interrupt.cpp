// int86, the one way into the emulated PC's interrupt services. Only 33h, the mouse driver,
// answers; every mouse service call costs machine time, so polling loops are paced.
#include "pc/machine.hpp"
#include "pc/registers.hpp"

namespace {

// Services that report state: a program polls them, so they give the host its chance to
// deliver input, present and keep pace. The others only change state and only cost time.
bool is_query(std::uint16_t service) { return service == 3 || service == 5 || service == 6; }

}  // namespace

int int86(int intno, REGS* inregs, REGS* outregs) {
  // The reply is written in place; a caller that reads no reply passes one record as both,
  // and then the request is copied first.
  REGS own_copy;
  const REGS* request = inregs;
  if (inregs == outregs) {
    pc::copy_words(inregs->x, own_copy.x);
    request = &own_copy;
  } else {
    pc::copy_words(inregs->x, outregs->x);
  }
  if (intno == mouse_interrupt) {
    pc::Machine& m = pc::machine();
    if (is_query(request->x.ax)) {
      m.poll_input();
    } else {
      m.charge_service_call();
    }
    m.mouse_interrupt_vector(*request, *outregs);
  }
  return outregs->x.ax;
}
