#pragma once
// Input delivery, the same on every host. A host translates its own events and keeps them in
// the order they came; this hands them to the machine's devices when each is due: button
// changes as ButtonFeed allows (see button_feed.hpp), and nothing that came after a change
// overtakes it, nor reaches the program before it has seen the change.
#include <cstdint>
#include <optional>

#include "host/core/button_feed.hpp"
#include "pc/clock.hpp"
#include "pc/mouse_driver.hpp"

namespace pc {

class Machine;

// A host's queue of events, front first, as the delivery sees it.
class InputQueue {
 public:
  enum class Front : std::uint8_t {
    none,         // nothing is due
    button,       // a button change: front_button()
    with_button,  // an event that joins the button changes around it (the page's move to a
                  // button's place); anything else when no batch is being gathered
    other,
  };
  struct ButtonChange {
    std::optional<MouseButton> button;  // none: a button the driver does not have
    bool down = false;
  };
  enum class Handled : std::uint8_t { nothing, input, must_wait };

  virtual ~InputQueue() = default;
  // The front event, if it is due at the machine's time.
  virtual Front front(const Machine& m) = 0;
  virtual ButtonChange front_button() const = 0;
  // Takes the front event into the batch being gathered (a button change, whose place the
  // pointer goes to, or an event that joins it).
  virtual void take_into_batch(Machine& m) = 0;
  // Hands the front event (not a button change) to the machine and takes it off the queue;
  // must_wait leaves it where it is (a key with the BIOS queue full).
  virtual Handled deliver_front(Machine& m) = 0;
};

class InputDelivery {
 public:
  // Delivers every event due by the machine's time; true if any of them was input for the
  // program.
  bool deliver_due(Machine& m, InputQueue& queue);
  // Gathers the button changes at the queue's front into the feed, with the events that join
  // them.
  void gather_buttons(Machine& m, InputQueue& queue);

  // Whether the next button change must wait, and if so the machine time to look again.
  std::optional<Nanoseconds> buttons_held_until(const Machine& m);
  // Whether any other event must wait for the program to see the last button change, and if
  // so the machine time to look again.
  std::optional<Nanoseconds> change_unread_until(const Machine& m) const;
  // The machine time at which the queue's front may be delivered, given when it is due (none:
  // the queue is empty) and whether it is a button change.
  std::optional<Nanoseconds> next_due(const Machine& m, std::optional<Nanoseconds> front_due, bool front_is_button);
  bool pending() const { return buttons_.pending(); }
  // Hands the feed's next change to the driver if it may go now.
  bool deliver_button(Machine& m);
  // The window is gone: its changes with it.
  void clear() { buttons_.clear(); }

 private:
  ButtonFeed buttons_;
};

}  // namespace pc
