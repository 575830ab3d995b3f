#include "pc/mouse_driver.hpp"

#include <algorithm>
#include <utility>

#include "pc/host/host.hpp"
#include "pc/machine.hpp"

namespace pc {

void MouseDriver::host_move_to(int x, int y) {
  host_x_ = x;
  host_y_ = y;
  clamp();
}

void MouseDriver::host_button(MouseButton button, bool down) {
  const auto index = static_cast<std::size_t>(button);
  const std::uint16_t bit = static_cast<std::uint16_t>(1u << index);
  if (((buttons_ & bit) != 0) == down) return;
  buttons_ = static_cast<std::uint16_t>(down ? buttons_ | bit : buttons_ & ~bit);
  Record& r = down ? presses_[index] : releases_[index];
  ++r.count;
  r.x = static_cast<std::uint16_t>(x_);
  r.y = static_cast<std::uint16_t>(y_);
}

void MouseDriver::host_release_all() {
  host_button(MouseButton::left, false);
  host_button(MouseButton::right, false);
  host_button(MouseButton::middle, false);
}

void MouseDriver::clamp() {
  x_ = std::clamp(host_x_, min_x_, max_x_);
  y_ = std::clamp(host_y_, min_y_, max_y_);
  ++generation_;
}

void MouseDriver::reset() {
  show_counter_ = -1;
  min_x_ = 0;
  max_x_ = 639;
  min_y_ = 0;
  max_y_ = machine_installed() ? machine().video.height() - 1 : 199;
  host_x_ = (min_x_ + max_x_ + 1) / 2;
  host_y_ = (min_y_ + max_y_ + 1) / 2;
  presses_ = {};
  releases_ = {};
  clamp();
}

void MouseDriver::service(const REGS& in, REGS& out) {
  out = in;
  switch (in.x.ax) {
    case 0:  // reset and status
      if (!present_) {
        out.x.ax = 0;
        return;
      }
      reset();
      out.x.ax = 0xFFFF;
      out.x.bx = 2;
      return;
    case 1:  // show pointer
      if (show_counter_ < 0) ++show_counter_;
      ++generation_;
      return;
    case 2:  // hide pointer
      --show_counter_;
      ++generation_;
      return;
    case 3:  // position and button status
      out.x.bx = buttons_;
      out.x.cx = static_cast<std::uint16_t>(x_);
      out.x.dx = static_cast<std::uint16_t>(y_);
      return;
    case 4:  // move pointer
      host_x_ = static_cast<std::int16_t>(in.x.cx);
      host_y_ = static_cast<std::int16_t>(in.x.dx);
      clamp();
      return;
    case 5:    // press record
    case 6: {  // release record
      const std::size_t index = in.x.bx < 3 ? in.x.bx : 0;
      Record& r = in.x.ax == 5 ? presses_[index] : releases_[index];
      out.x.ax = buttons_;
      out.x.bx = r.count;
      out.x.cx = r.x;
      out.x.dx = r.y;
      r.count = 0;
      return;
    }
    case 7:    // horizontal range
    case 8: {  // vertical range
      int lo = static_cast<std::int16_t>(in.x.cx), hi = static_cast<std::int16_t>(in.x.dx);
      if (lo > hi) std::swap(lo, hi);
      (in.x.ax == 7 ? min_x_ : min_y_) = lo;
      (in.x.ax == 7 ? max_x_ : max_y_) = hi;
      clamp();
      return;
    }
    default: return;
  }
}

}  // namespace pc

int int86(int intno, REGS* inregs, REGS* outregs) {
  pc::Machine& m = pc::machine();
  if (intno != 0x33) {
    *outregs = *inregs;
    return outregs->x.ax;
  }
  // Queries give the host its chance to deliver input and keep pace; the rest only cost time.
  const std::uint16_t service = inregs->x.ax;
  if (service == 3 || service == 5 || service == 6) {
    m.poll_input();
  } else {
    m.charge_service_call();
  }
  m.mouse.set_present(m.host().has_mouse());
  REGS reply;
  m.mouse.service(*inregs, reply);
  *outregs = reply;
  return outregs->x.ax;
}
