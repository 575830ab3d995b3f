// The mouse interface, first half: reset, showing and hiding the pointer, the buttons and the
// pointer's position. Each function makes one request of the int 33h driver (or calls a
// sibling); members of the request it does not name are left as they are.
#include "mouse/mouse.hpp"
#include "pc/registers.hpp"

namespace {

// The button state word of service 3: bit 0 left, bit 1 right, bit 2 middle.
std::uint16_t button_state() {
  REGS ireg, oreg;
  ireg.x.ax = 3;
  int86(mouse_interrupt, &ireg, &oreg);
  return oreg.x.bx;
}
}  // namespace

std::int8_t Reset() {
  REGS ireg, oreg;
  ireg.x.ax = 0;
  int86(mouse_interrupt, &ireg, &oreg);
  return oreg.x.ax != 0 ? 1 : 0;
}

// A full reset of the driver, with all its effects, that reports the number of buttons.
std::int8_t Get_Button_Num() {
  REGS ireg, oreg;
  ireg.x.ax = 0;
  int86(mouse_interrupt, &ireg, &oreg);
  if (oreg.x.bx == 3) return 3;
  if (oreg.x.bx == 2) return 2;
  return 0;
}

void Show_Mouse() {
  REGS ireg;
  ireg.x.ax = 1;
  int86(mouse_interrupt, &ireg, &ireg);
}

void Hide_Mouse() {
  REGS ireg;
  ireg.x.ax = 2;
  int86(mouse_interrupt, &ireg, &ireg);
}

// The button tests return the tested bit itself (1, 2, 4), not a normalised 1.
std::int8_t Left_Pressed() { return static_cast<std::int8_t>(button_state() & 1); }
std::int8_t Right_Pressed() { return static_cast<std::int8_t>(button_state() & 2); }
std::int8_t Mid_Pressed() { return static_cast<std::int8_t>(button_state() & 4); }

// Compares the whole state word: 1 only while exactly these buttons are down. The char is
// widened with its sign, so a negative Button can only match a word with its high bits set.
std::int8_t Button_Pressed(std::int8_t Button) {
  return static_cast<std::int16_t>(Button) == static_cast<std::int16_t>(button_state()) ? 1 : 0;
}

void Get_XY(std::int16_t* x, std::int16_t* y) {
  REGS ireg, oreg;
  ireg.x.ax = 3;
  int86(mouse_interrupt, &ireg, &oreg);
  *x = static_cast<std::int16_t>(oreg.x.cx);
  *y = static_cast<std::int16_t>(oreg.x.dx);
}

// 1-based text column and row of 8 x 8 units; the division truncates toward zero, as the
// PC's signed 16-bit division does, so columns agree with the PC's for any position.
void Get_T_XY(std::int16_t* Tx, std::int16_t* Ty) {
  std::int16_t x = 0, y = 0;
  Get_XY(&x, &y);
  *Tx = static_cast<std::int16_t>(x / 8 + 1);
  *Ty = static_cast<std::int16_t>(y / 8 + 1);
}
