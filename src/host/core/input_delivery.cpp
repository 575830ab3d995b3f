#include "host/core/input_delivery.hpp"

#include <algorithm>

#include "pc/machine.hpp"

namespace pc {

std::optional<Nanoseconds> InputDelivery::buttons_held_until(const Machine& m) {
  return buttons_.held_until(m.mouse, m.clock.now_ns(), m.clock.service_calls());
}

std::optional<Nanoseconds> InputDelivery::change_unread_until(const Machine& m) const {
  return buttons_.unread_until(m.mouse, m.clock.now_ns());
}

bool InputDelivery::deliver_button(Machine& m) {
  return buttons_.deliver(m.mouse, m.clock.now_ns(), m.clock.service_calls());
}

void InputDelivery::gather_buttons(Machine& m, InputQueue& queue) {
  // The button changes due together came together: the feed hands them on one at a time.
  for (;;) {
    const InputQueue::Front front = queue.front(m);
    if (front == InputQueue::Front::button) {
      const InputQueue::ButtonChange change = queue.front_button();
      if (change.button && !buttons_.take(m.mouse, *change.button, change.down)) return;  // the next batch
    } else if (front != InputQueue::Front::with_button) {
      return;
    }
    queue.take_into_batch(m);
  }
}

bool InputDelivery::deliver_due(Machine& m, InputQueue& queue) {
  // Each event reaches the machine at the machine time it is due. The programs read the
  // buttons' state, not a count of presses: button changes reach the driver as ButtonFeed
  // allows, and nothing that came after one overtakes it.
  bool input = false;
  for (;;) {
    if (buttons_.pending()) {
      if (!deliver_button(m)) break;
      input = true;
      continue;
    }
    const InputQueue::Front front = queue.front(m);
    if (front == InputQueue::Front::none) break;
    if (change_unread_until(m)) break;
    if (front == InputQueue::Front::button) {
      if (buttons_held_until(m)) break;
      gather_buttons(m, queue);
      input = true;
      continue;
    }
    const InputQueue::Handled handled = queue.deliver_front(m);
    if (handled == InputQueue::Handled::must_wait) break;
    input = handled == InputQueue::Handled::input || input;
  }
  return input;
}

std::optional<Nanoseconds> InputDelivery::next_due(const Machine& m, std::optional<Nanoseconds> front_due,
                                                   bool front_is_button) {
  const Nanoseconds now = m.clock.now_ns();
  // A button change held back for the program to see the last: looked at again then.
  if (buttons_.pending()) return buttons_held_until(m).value_or(now);
  if (!front_due) return std::nullopt;
  const Nanoseconds at = std::max(*front_due, now);
  if (const auto until = front_is_button ? buttons_held_until(m) : change_unread_until(m)) return std::max(at, *until);
  return at;
}

}  // namespace pc
