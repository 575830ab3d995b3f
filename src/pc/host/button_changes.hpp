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
// ButtonHold: after a change the host's next button change waits until the program has seen
// the last: it has asked for the state and made some service calls since (a polling pass may
// ask for the position, which also answers the state word, before it tests a button), or for a
// moment of machine time at most, for a program that never asks.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "pc/clock.hpp"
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
  // Enough for several passes of any polling loop, far less than a person's quickest click.
  static constexpr std::uint64_t calls_after_read = 32;
  // Longer than any polling program takes to look, shorter than any click a person makes.
  static constexpr Nanoseconds longest_ns = 50'000'000;
  // How soon a host looks again while the program has not read the change yet.
  static constexpr Nanoseconds recheck_ns = 1'000'000;

  // A change reached the driver at machine time `now`.
  void changed(Nanoseconds now) { change_ = Change{now, std::nullopt}; }
  // Whether the next button change must wait still (`unread` is the driver's
  // button_change_unread()), and if so the machine time to look again.
  std::optional<Nanoseconds> held_until(Nanoseconds now, std::uint64_t service_calls, bool unread) {
    if (!change_ || now >= change_->at + longest_ns) return std::nullopt;
    const Nanoseconds latest = change_->at + longest_ns;
    if (unread) return std::min(now + recheck_ns, latest);
    if (!change_->read_by) change_->read_by = service_calls;  // read by now, at the latest
    const std::uint64_t since = service_calls - *change_->read_by;
    if (since >= calls_after_read) return std::nullopt;
    return std::min(now + (calls_after_read - since) * service_call_cost_ns, latest);
  }

 private:
  struct Change {
    Nanoseconds at;
    std::optional<std::uint64_t> read_by;  // the service call count when first seen read
  };
  std::optional<Change> change_;
};

}  // namespace pc
