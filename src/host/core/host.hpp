#pragma once
// Where the emulated PC meets the real world. A host delivers input to the machine's devices,
// shows the screen, and keeps machine time in step with its own. Devices know nothing of the
// host's event system: the host calls their event functions (key typed, pointer moved to,
// button pressed).
#include <string>

namespace pc {

class Machine;

class Host {
 public:
  virtual ~Host() = default;

  // Whether a real display exists; with none, graphics cannot start.
  virtual bool has_display() const = 0;
  // Whether a mouse is attached; without one the driver's reset answers "no mouse".
  virtual bool has_mouse() const { return true; }

  // The window exists between the graphics library's start and its close, text mode included.
  virtual void open_window() = 0;
  virtual void close_window() = 0;
  virtual bool window_open() const = 0;

  // Called at every polling service call: deliver the input that is due, present the screen
  // if it changed and a frame is due, and pace machine time.
  virtual void on_poll(Machine& m) = 0;
  // Called when the program waits for input: present, then block until input arrives. A
  // window closed while waiting ends the program (throws Halt{base::exit_ok}).
  virtual void wait_for_input(Machine& m) = 0;

  // The program refused its input and is ending; the line is already on standard error. A host
  // whose user may not see that (started from a desktop menu) shows it as well, and only then
  // may it wait for the user to read it.
  virtual void show_refusal(const std::string& line) { (void)line; }
};

}  // namespace pc
