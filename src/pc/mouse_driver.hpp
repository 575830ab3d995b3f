#pragma once
// The int 33h mouse driver: services 0 to 8. It tracks the pointer in the pixels of the
// 640-wide graphics modes, keeps it inside the ranges a program sets, counts presses and
// releases per button with the position of the last one, and has the usual show/hide counter
// (shown while it is 0; a reset leaves it at -1). The pointer is drawn over a presented frame,
// never into video memory.
#include <array>
#include <cstdint>

#include "pc/registers.hpp"

namespace pc {

enum class MouseButton : std::uint8_t { left = 0, right = 1, middle = 2 };

class MouseDriver {
 public:
  // Events from the host, in screen pixels of the current mode.
  void host_move_to(int x, int y);
  void host_button(MouseButton button, bool down);
  void host_release_all();
  void set_present(bool present) { present_ = present; }

  void service(const REGS& in, REGS& out);

  bool present() const { return present_; }
  bool pointer_shown() const { return present_ && show_counter_ == 0; }
  int x() const { return x_; }
  int y() const { return y_; }
  std::uint16_t button_state() const { return buttons_; }
  std::uint64_t generation() const { return generation_; }

 private:
  struct Record {
    std::uint16_t count = 0;
    std::uint16_t x = 0, y = 0;
  };
  void reset();
  void clamp();

  bool present_ = true;
  std::int16_t show_counter_ = -1;
  int x_ = 320, y_ = 100;
  int host_x_ = 320, host_y_ = 100;
  int min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 199;
  std::uint16_t buttons_ = 0;
  std::array<Record, 3> presses_{};
  std::array<Record, 3> releases_{};
  std::uint64_t generation_ = 0;
};

}  // namespace pc
