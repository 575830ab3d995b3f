/*
 * Plays a scripted queue of input into the machine. Builder calls append events stamped with the
 * current due point; on_poll passes on what is due, while wait_for_input jumps to the next event.
 * Button changes go through input_, which reads the queue back through the InputQueue overrides.
 * The run ends by a Halt thrown from end_run, on a close event or once the script is used up.
 */
#include "host/headless/headless_host.hpp"

#include <optional>

#include "base/exit_status.hpp"
#include "host/core/text_input.hpp"
#include "pc/halt.hpp"
#include "pc/machine.hpp"

namespace pc {

HeadlessHost& HeadlessHost::at_call(std::uint64_t call) {
  next_by_call_ = true;
  next_when_ = call;
  return *this;
}

HeadlessHost& HeadlessHost::at_time_ns(Nanoseconds t) {
  next_by_call_ = false;
  next_when_ = t;
  return *this;
}

HeadlessHost& HeadlessHost::add(std::variant<Move, Button, Key, Close> what) {
  events_.push_back(Event{next_by_call_, next_when_, what});
  return *this;
}

HeadlessHost& HeadlessHost::move(int x, int y) { return add(Move{x, y}); }
HeadlessHost& HeadlessHost::press(MouseButton button) { return add(Button{button, true}); }
HeadlessHost& HeadlessHost::release(MouseButton button) { return add(Button{button, false}); }
HeadlessHost& HeadlessHost::key(std::uint16_t key_word) { return add(Key{key_word}); }
HeadlessHost& HeadlessHost::close() { return add(Close{}); }

HeadlessHost& HeadlessHost::type(std::string_view text) {
  // Text between the control keys arrives as the window host's text input does.
  std::size_t run_start = 0;
  // For "ab\nc" the runs are "ab", sent before Enter, and "c", sent by the call after the loop.
  auto type_run = [&](std::size_t end) {
    for (const std::uint16_t word : key_words_for_text(text.substr(run_start, end - run_start))) key(word);
  };
  // Going byte by byte cannot split a character wrongly: every byte of a multi-byte UTF-8 sequence
  // is 0x80 or above, so none matches a control key.
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::optional<std::uint16_t> control;
    switch (text[at]) {
      case '\n':
      case '\r': control = key_enter; break;
      case '\b': control = key_backspace; break;
      case '\x1b': control = key_escape; break;
      case '\t': control = key_tab; break;
      default: continue;
    }
    type_run(at);
    key(*control);
    run_start = at + 1;
  }
  type_run(text.size());
  return *this;
}

void HeadlessHost::open_window() {
  window_open_ = true;
  ++windows_opened_;
}

bool HeadlessHost::due(const Event& e, const Machine& m) const {
  return e.by_call ? m.clock.service_calls() >= e.when : m.clock.now_ns() >= e.when;
}

void HeadlessHost::end_run(Ending why) {
  ending_ = why;
  window_open_ = false;
  throw Halt{base::exit_ok};
}

InputQueue::Front HeadlessHost::front(const Machine& m) {
  if (events_.empty()) return Front::none;
  const Event& e = events_.front();
  // With the gathering started by a change set for call 100, another for call 100 joins it even if
  // only 40 calls were made; one for call 101 must be due by itself.
  const bool together = gathering_from_ && e.by_call == gathering_from_->by_call && e.when <= gathering_from_->when;
  if (!due(e, m) && !together) return Front::none;
  return std::holds_alternative<Button>(e.what) ? Front::button : Front::other;
}

// The front event must be a button change: std::get throws on any other kind.
InputQueue::ButtonChange HeadlessHost::front_button() const {
  const Button& button = std::get<Button>(events_.front().what);
  return {button.button, button.down};
}

void HeadlessHost::take_into_batch(Machine&) { events_.pop_front(); }

InputQueue::Handled HeadlessHost::deliver_front(Machine& m) {
  const Event& e = events_.front();
  if (const auto* move = std::get_if<Move>(&e.what)) {
    m.mouse.host_move_to(move->x, move->y);
  } else if (const auto* key = std::get_if<Key>(&e.what)) {
    // The key stays at the front, so the events behind it wait too and keep their order.
    if (m.keyboard.size() == BiosKeyboard::capacity) return Handled::must_wait;
    m.keyboard.push(key->word);
  } else {
    // Removed first because end_run throws: script_done() would otherwise still count the close
    // event.
    events_.pop_front();
    end_run(Ending::closed_by_script);
  }
  events_.pop_front();
  return Handled::input;
}

bool HeadlessHost::front_is_button() const {
  return !events_.empty() && std::holds_alternative<Button>(events_.front().what);
}

void HeadlessHost::on_poll(Machine& m) {
  if (events_.empty() && !input_.pending()) {
    // With a limit of 3, the fourth idle poll in a row ends the run.
    if (++idle_polls_ > idle_poll_limit_) end_run(Ending::script_exhausted);
    return;
  }
  idle_polls_ = 0;
  // Everything due arrives before the program looks again, as a window's events do.
  input_.deliver_due(m, *this);
}

void HeadlessHost::wait_for_input(Machine& m) {
  if (wait_observer_) wait_observer_(m);
  // Nothing can happen on its own here: jump machine time to the next event, or end the run.
  // A program waiting for a key does not read the buttons: a change waits its moment at most.
  if (events_.empty() && !input_.pending()) end_run(Ending::script_exhausted);
  if (!input_.pending()) {
    const Event& e = events_.front();
    // An event set by call count is taken early instead, with the clock left alone.
    if (!e.by_call) m.clock.advance_to(e.when);
    if (!front_is_button()) {
      deliver_front(m);
      return;
    }
  }
  while (const auto until = input_.buttons_held_until(m)) m.clock.advance_to(*until);
  if (!input_.pending()) {
    // A copy, since gathering pops the event itself from the queue while front() still compares
    // against it.
    gathering_from_ = events_.front();
    input_.gather_buttons(m, *this);
    gathering_from_.reset();
  }
  input_.deliver_button(m);
}

}  // namespace pc
