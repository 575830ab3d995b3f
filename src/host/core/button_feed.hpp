#pragma once
// How a host hands button changes to the mouse driver. The programs poll the state word and
// never count presses, and a polling pass tests the buttons one call at a time (a band pass
// asks for the position, then tests left, then right), so what a program sees depends on the
// order of the changes and on when each arrives.
//
// Changes of different buttons that arrive together (in one batch of host events) reach the
// driver one at a time in button order, left, right, middle, each once the program has read
// the state word since the last: a pass can then see the right button down only if its own
// left test, or an earlier one, saw the left button down, whichever the host listed first.
// A second change of a button in the batch starts the next batch, whose first change waits
// until the program has read the last change and made some service calls since (a pass may
// ask for the position, which also answers the state word, before it tests a button), so a
// quick click (a press and its release together) is seen down, then up. Either wait ends
// after a moment of machine time at most, for a program that never reads the buttons.
//
// While a change waits the host delivers nothing that came after it, and nothing that came after
// the last change goes before the program has read the state word since (unread_until): a move
// taken together with a press reaches the program after it has seen the button go down, where
// it went down.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "pc/clock.hpp"
#include "pc/mouse_driver.hpp"

namespace pc {

class ButtonFeed {
 public:
  // Enough for several passes of any polling loop, far less than a person's quickest click.
  static constexpr std::uint64_t calls_after_read = 32;
  // Longer than any polling program takes to look, shorter than any click a person makes.
  static constexpr Nanoseconds longest_ns = 50'000'000;
  // How soon a host looks again while the program has not read the change yet.
  static constexpr Nanoseconds recheck_ns = 1'000'000;

  // Whether changes of the batch wait to reach the driver.
  bool pending() const {
    return std::any_of(batch_.begin(), batch_.end(), [](const auto& change) { return change.has_value(); });
  }

  // Takes the next change of the batch a host is gathering: false, and nothing taken, when the
  // button changes in this batch already, so the change begins the next one. A change to the
  // state the button is in already changes nothing. A host gathers only while nothing is
  // pending and held_until allows, so that all that is due by then is in one batch.
  bool take(const MouseDriver& mouse, MouseButton button, bool down) {
    auto& change = batch_[index(button)];
    if (change) return false;
    const bool is_down = (mouse.button_state() & (1u << index(button))) != 0;
    if (is_down != down) change = down;
    return true;
  }

  // Whether the next change (the next of the batch, or the first of a batch still to be
  // gathered) must wait still, and if so the machine time to look again. The last change is
  // unread while the driver has answered no request for the state word since it went.
  std::optional<Nanoseconds> held_until(const MouseDriver& mouse, Nanoseconds now, std::uint64_t service_calls) {
    if (const auto unread = unread_until(mouse, now)) return unread;
    if (!last_ || now >= last_->at + longest_ns) return std::nullopt;
    const Nanoseconds latest = last_->at + longest_ns;
    if (begun_) return std::nullopt;                      // the batch goes on: read once is enough
    if (!last_->read_by) last_->read_by = service_calls;  // read by now, at the latest
    const std::uint64_t since = service_calls - *last_->read_by;
    if (since >= calls_after_read) return std::nullopt;
    return std::min(now + (calls_after_read - since) * service_call_cost_ns, latest);
  }

  // Whether the program has still to read the state word since the last change, and if so the
  // machine time to look again.
  std::optional<Nanoseconds> unread_until(const MouseDriver& mouse, Nanoseconds now) const {
    if (!last_ || now >= last_->at + longest_ns || mouse.state_reads() != last_->state_reads_at) return std::nullopt;
    return std::min(now + recheck_ns, last_->at + longest_ns);
  }

  // Hands the batch's next change to the driver if it may go now; true if one went.
  bool deliver(MouseDriver& mouse, Nanoseconds now, std::uint64_t service_calls) {
    const auto next = std::find_if(batch_.begin(), batch_.end(), [](const auto& change) { return change.has_value(); });
    if (next == batch_.end() || held_until(mouse, now, service_calls)) return false;
    mouse.host_button(static_cast<MouseButton>(next - batch_.begin()), **next);
    next->reset();
    begun_ = pending();
    last_ = Change{now, mouse.state_reads(), std::nullopt};
    return true;
  }

  // The window is gone: its changes with it.
  void clear() {
    batch_ = {};
    begun_ = false;
    last_.reset();
  }

 private:
  static unsigned index(MouseButton button) { return static_cast<unsigned>(button); }
  struct Change {
    Nanoseconds at;
    std::uint64_t state_reads_at;          // the driver's count of state reads when it went
    std::optional<std::uint64_t> read_by;  // the service call count when first seen read
  };
  // Per button, in the order they reach the driver: the state it goes to, if it changes.
  std::array<std::optional<bool>, 3> batch_{};
  bool begun_ = false;  // a change of the batch has gone, and more wait
  std::optional<Change> last_;
};

}  // namespace pc
