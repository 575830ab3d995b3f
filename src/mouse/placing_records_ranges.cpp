// The mouse interface, second half: placing the pointer, the press and release records, and
// the ranges the pointer stays in. Each function makes one request of the int 33h driver (or
// calls a sibling); members of the request it does not name are left as they are. Ranges and
// positions go to the driver untested: clamping and ordering them is the driver's work.
#include "mouse/mouse.hpp"
#include "pc/registers.hpp"

namespace {

std::uint16_t as_word(std::int16_t value) { return static_cast<std::uint16_t>(value); }

// Services 5 and 6: the state of all buttons, and for one button its count since the last
// such request and the position of the last event.
std::int16_t button_record(std::uint16_t service, std::int16_t button, std::int16_t* counter, std::int16_t* x,
                           std::int16_t* y) {
  REGS ireg, oreg;
  ireg.x.ax = service;
  ireg.x.bx = as_word(button);
  int86(mouse_interrupt, &ireg, &oreg);
  *counter = static_cast<std::int16_t>(oreg.x.bx);
  *x = static_cast<std::int16_t>(oreg.x.cx);
  *y = static_cast<std::int16_t>(oreg.x.dx);
  return static_cast<std::int16_t>(oreg.x.ax);
}

void set_range(std::uint16_t service, std::int16_t min, std::int16_t max) {
  REGS ireg;
  ireg.x.ax = service;
  ireg.x.cx = as_word(min);
  ireg.x.dx = as_word(max);
  int86(mouse_interrupt, &ireg, &ireg);
}
}  // namespace

void Set_XY(std::int16_t x, std::int16_t y) {
  REGS ireg;
  ireg.x.ax = 4;
  ireg.x.cx = as_word(x);
  ireg.x.dx = as_word(y);
  int86(mouse_interrupt, &ireg, &ireg);
}

// The top-left unit of 1-based text cell (Tx, Ty), computed in the machine's 16-bit
// arithmetic, so cells far off the screen wrap as they do on the PC.
void Set_T_XY(std::int16_t Tx, std::int16_t Ty) {
  Set_XY(static_cast<std::int16_t>((Tx - 1) * 8), static_cast<std::int16_t>((Ty - 1) * 8));
}

std::int16_t Pressed_Status(std::int16_t button, std::int16_t* counter, std::int16_t* x, std::int16_t* y) {
  return button_record(5, button, counter, x, y);
}

// Sets no button number: the request's bx is whatever the fresh record holds (0), so this
// asks for the left button's press count, the one the programs mean by "pressed".
std::int16_t Which_Pressed() {
  REGS ireg, oreg;
  ireg.x.ax = 5;
  int86(mouse_interrupt, &ireg, &oreg);
  return static_cast<std::int16_t>(oreg.x.ax);
}

std::int16_t Released_Status(std::int16_t button, std::int16_t* counter, std::int16_t* x, std::int16_t* y) {
  return button_record(6, button, counter, x, y);
}

void Set_X_Range(std::int16_t min, std::int16_t max) { set_range(7, min, max); }
void Set_Y_Range(std::int16_t min, std::int16_t max) { set_range(8, min, max); }
