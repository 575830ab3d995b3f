#pragma once
// The emulated PC: its devices and its clock, and the host it runs on. There is one machine,
// as there is one PC under a DOS program; it is installed for the length of a run by a
// MachineScope (the program runner, or a test).
#include <cassert>
#include <cstdint>
#include <functional>

#include "pc/clock.hpp"
#include "pc/console.hpp"
#include "pc/keyboard.hpp"
#include "pc/mouse_driver.hpp"
#include "pc/registers.hpp"
#include "pc/video.hpp"

namespace pc {

class Host;

class Machine {
 public:
  explicit Machine(Host& host);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  VideoMemory video;
  BiosKeyboard keyboard;
  MouseDriver mouse{video};
  MachineClock clock;
  ConsoleState console;

  // The vector of interrupt 33h, which int86 calls after charging the machine clock. It leads
  // to the mouse driver; a test may point it at a stand-in of its own, as a program on a real
  // PC could hook the vector. The reply arrives holding a copy of the request.
  using InterruptHandler = std::function<void(const REGS& request, REGS& reply)>;
  InterruptHandler mouse_interrupt_vector;
  // Points the vector back at the driver.
  void restore_mouse_interrupt_vector();

  Host& host() { return host_; }

  // The display, as the layers above ask it: whether there is one, and whether the window
  // graphics is shown in is open. Opening an open window or closing a closed one does nothing.
  bool has_display() const;
  bool window_open() const;
  void open_window();
  void close_window();

  // A polling service call (keyboard peek, mouse state query): costs machine time and gives
  // the host its chance to deliver input, present a frame and keep pace with the wall clock.
  void poll_input();
  // A service call that only changes state (show, hide, ranges): costs machine time only.
  void charge_service_call() { clock.charge_service_call(); }
  // Takes the next key, waiting for one (the host presents and blocks meanwhile).
  std::uint16_t wait_key();

 private:
  Host& host_;
};

namespace detail {
// Set by MachineScope only.
extern Machine* installed_machine;
}  // namespace detail

// The installed machine. Calling it with none installed is a programming error. Inline: the
// graphics library asks for it for every pixel.
inline Machine& machine() {
  assert(detail::installed_machine != nullptr && "no machine installed");
  return *detail::installed_machine;
}
inline bool machine_installed() { return detail::installed_machine != nullptr; }

class MachineScope {
 public:
  explicit MachineScope(Machine& m);
  ~MachineScope();
  MachineScope(const MachineScope&) = delete;
  MachineScope& operator=(const MachineScope&) = delete;

 private:
  Machine* previous_;
};

}  // namespace pc
