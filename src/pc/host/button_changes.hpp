#pragma once
// How a host hands button changes to the mouse driver so that the programs, which poll the
// state word and never count presses, see every one of them.
//
// ButtonBatch: changes that arrive together, in one batch of host events, become one change of
// the state word, as a mouse reports all its buttons in one packet: the program's next look
// sees them all, whichever the host listed first. A second change of a button already changed
// in the batch belongs to the next one, so a quick click (a press and its release together) is
// two changes.
//
// ButtonHold: after a change the host's next events wait until the program has seen it: it
// has asked for the state and made some service calls since (a polling pass may ask for the
// position, which also answers the state word, before it tests a button), or for a moment at
// most, for a program that never asks.
#include <chrono>
#include <cstdint>
#include <optional>

#include "pc/mouse_driver.hpp"

namespace pc {

class ButtonBatch {
 public:
  explicit ButtonBatch(std::uint16_t state) : state_(state) {}

  // Whether the button has changed in this batch already: its next change is for the next one.
  bool changed(MouseButton button) const { return (changed_ & bit(button)) != 0; }
  // A change to the state the button is in already changes nothing.
  void add(MouseButton button, bool down) {
    if (((state_ & bit(button)) != 0) == down) return;
    state_ ^= bit(button);
    changed_ |= bit(button);
  }
  std::uint16_t state() const { return state_; }

 private:
  static std::uint16_t bit(MouseButton button) { return static_cast<std::uint16_t>(1u << static_cast<unsigned>(button)); }
  std::uint16_t state_;
  std::uint16_t changed_ = 0;
};

class ButtonHold {
 public:
  using Clock = std::chrono::steady_clock;
  // Enough for several passes of any polling loop, far less than a person's quickest click.
  static constexpr std::uint64_t calls_after_read = 32;
  // Longer than any polling program takes to look, shorter than any click a person makes.
  static constexpr std::chrono::milliseconds longest{50};

  void changed(Clock::time_point now) { change_ = Change{now, std::nullopt}; }
  // Whether events must wait still; `unread` is the driver's button_change_unread().
  bool holding(Clock::time_point now, std::uint64_t service_calls, bool unread) {
    if (!change_ || now - change_->at >= longest) return false;
    if (unread) return true;
    if (!change_->read_by) change_->read_by = service_calls;  // read by now, at the latest
    return service_calls - *change_->read_by < calls_after_read;
  }

 private:
  struct Change {
    Clock::time_point at;
    std::optional<std::uint64_t> read_by;  // the service call count when first seen read
  };
  std::optional<Change> change_;
};

}  // namespace pc
