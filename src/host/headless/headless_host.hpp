#pragma once
// The scripted host for tests: no window and no sleeping. Input comes from a script of events,
// each due at a point in machine time or at a count of service calls, delivered in order.
// Keys wait for room in the keyboard buffer, as a person typing would. When the script is used
// up and the program waits for a key, or keeps polling for long without anything left to
// happen, the host closes the window: the run ends as if the user had closed it.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/core/host.hpp"
#include "host/core/input_delivery.hpp"
#include "pc/clock.hpp"
#include "pc/mouse_driver.hpp"

namespace pc {

class HeadlessHost : public Host, private InputQueue {
 public:
  enum class Display : bool { none, present };
  explicit HeadlessHost(Display display = Display::present) : display_(display == Display::present) {}

  // Script building: events added after at_call(n) are due once n service calls have been
  // made in all; after at_time_ns(t), once machine time reaches t. Events never overtake
  // each other. Without either, an event is due at once.
  HeadlessHost& at_call(std::uint64_t call);
  HeadlessHost& at_time_ns(Nanoseconds t);
  HeadlessHost& at_time_ms(double ms) { return at_time_ns(static_cast<Nanoseconds>(ms * 1e6)); }
  HeadlessHost& move(int x, int y);
  HeadlessHost& press(MouseButton button);
  HeadlessHost& release(MouseButton button);
  HeadlessHost& key(std::uint16_t key_word);
  // Typed text (UTF-8) as the window's text input gives it; '\n' or '\r' is Enter, '\b'
  // Backspace, '\x1b' Esc, '\t' Tab.
  HeadlessHost& type(std::string_view text);
  HeadlessHost& close();
  // Without a mouse the driver's reset answers "no mouse".
  HeadlessHost& without_mouse() {
    mouse_present_ = false;
    return *this;
  }

  // Called each time the program waits for input, before the next event is delivered or the
  // run is ended: lets a test look at the screen the program waits in front of.
  void on_wait(std::function<void(const Machine&)> observer) { wait_observer_ = std::move(observer); }

  // Polls allowed after the script is used up before the host closes the window.
  void set_idle_poll_limit(std::uint64_t polls) { idle_poll_limit_ = polls; }

  bool has_display() const override { return display_; }
  bool has_mouse() const override { return mouse_present_; }
  void open_window() override;
  void close_window() override { window_open_ = false; }
  bool window_open() const override { return window_open_; }
  void on_poll(Machine& m) override;
  void wait_for_input(Machine& m) override;

  bool script_done() const { return events_.empty() && !input_.pending(); }
  // How the run was ended by the host, if it was: the script's own close event, or the host
  // closing a run that outlived its script.
  enum class Ending : std::uint8_t { none, closed_by_script, script_exhausted };
  Ending ending() const { return ending_; }
  int windows_opened() const { return windows_opened_; }
  void show_refusal(const std::string& line) override { refusals_.push_back(line); }
  // The refusals the program handed to the host, in order.
  const std::vector<std::string>& refusals() const { return refusals_; }
  void show_selection(const std::optional<SelectionReadout>& readout) override { selections_.push_back(readout); }
  // Every readout the program told beside the screen, in order (none: the outline ended).
  const std::vector<std::optional<SelectionReadout>>& selections() const { return selections_; }

 private:
  struct Move {
    int x, y;
  };
  struct Button {
    MouseButton button;
    bool down;
  };
  struct Key {
    std::uint16_t word;
  };
  struct Close {};
  struct Event {
    bool by_call;
    std::uint64_t when;
    std::variant<Move, Button, Key, Close> what;
  };
  HeadlessHost& add(std::variant<Move, Button, Key, Close> what);
  bool due(const Event& e, const Machine& m) const;
  // The script as input delivery takes it: the events due, or while a waiting program gathers
  // button changes, the first and those due when it is.
  Front front(const Machine& m) override;
  ButtonChange front_button() const override;
  void take_into_batch(Machine& m) override;
  // Delivers the front event, not a button change; must_wait for a key with the buffer full.
  Handled deliver_front(Machine& m) override;
  bool front_is_button() const;
  [[noreturn]] void end_run(Ending why);

  bool display_;
  bool mouse_present_ = true;
  bool window_open_ = false;
  int windows_opened_ = 0;
  bool next_by_call_ = true;
  std::uint64_t next_when_ = 0;
  std::deque<Event> events_;
  InputDelivery input_;
  // The first button change a waiting program takes, while it gathers the batch.
  std::optional<Event> gathering_from_;
  std::uint64_t idle_polls_ = 0;
  std::uint64_t idle_poll_limit_ = 5'000'000;
  Ending ending_ = Ending::none;
  std::function<void(const Machine&)> wait_observer_;
  std::vector<std::string> refusals_;
  std::vector<std::optional<SelectionReadout>> selections_;
};

}  // namespace pc
