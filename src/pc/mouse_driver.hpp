#pragma once
// The int 33h mouse driver: services 0 to 8. A DOS mouse driver kept the pointer's position
// inside ranges a program set, counted presses and releases per button with the position of
// the last one, and drew its pointer only while its show/hide counter was 0 (a reset leaves it
// at -1). We track an absolute host pointer, so the driver's position is the host pointer's
// place clamped into the ranges. Positions are pixels in the 640-wide graphics modes; on the
// text screen they are 640 x 200 units, 8 x 8 to a character cell, as the driver counted them.
// The pointer is drawn over a presented frame, never into video memory.
#include <array>
#include <cstdint>

#include "pc/registers.hpp"

namespace pc {

class VideoMemory;

enum class MouseButton : std::uint8_t { left = 0, right = 1, middle = 2 };

class MouseDriver {
 public:
  // The driver reads the current mode (for its units and a reset's ranges), nothing else.
  explicit MouseDriver(const VideoMemory& video) : video_(video) {}

  // Events from the host: the host pointer in screen pixels of the current mode (the pixels
  // render_frame gives); one button going down or up (hosts hand them over through
  // ButtonFeed); every button up (focus lost).
  void host_move_to(int x, int y);
  void host_button(MouseButton button, bool down);
  void host_release_all();
  // Without a mouse there is no driver to answer: every service leaves the reply as the
  // request, so a reset answers ax = 0.
  void set_present(bool present) { present_ = present; }

  // One request: service number in ax, arguments in bx, cx, dx. `in` and `out` may be the
  // same record.
  void service(const REGS& in, REGS& out);

  bool present() const { return present_; }
  bool pointer_shown() const { return present_ && state_.show_counter == 0; }
  int x() const { return state_.x; }
  int y() const { return state_.y; }
  std::uint16_t button_state() const { return state_.buttons; }
  // How many requests for the position and buttons (service 3) the driver has answered: the
  // state word's reads, as a program makes them.
  std::uint64_t state_reads() const { return state_reads_; }

 private:
  struct ButtonRecord {
    std::uint16_t count = 0;
    std::int16_t x = 0, y = 0;
  };
  struct Range {
    std::int16_t min = 0, max = 0;
  };
  using ButtonRecords = std::array<ButtonRecord, 3>;
  struct State {
    int mouse_x = 320, mouse_y = 100;  // where the mouse itself points, before the ranges
    std::int16_t x = 320, y = 100;     // the pointer: the mouse's place inside the ranges
    Range x_range{0, 639}, y_range{0, 199};
    std::int16_t show_counter = -1;  // the pointer is shown while it is 0
    std::uint16_t buttons = 0;       // bit 0 left, bit 1 right, bit 2 middle: down now
    ButtonRecords presses{}, releases{};
  };
  // The buttons down now (bit 0 left, bit 1 right, bit 2 middle), each one that changed counted.
  void set_buttons(std::uint16_t down);
  void reset();
  void follow_mouse();
  void answer_record(ButtonRecords& records, std::uint16_t button, REGS& out);

  const VideoMemory& video_;
  bool present_ = true;
  State state_;
  std::uint64_t state_reads_ = 0;
};

}  // namespace pc
