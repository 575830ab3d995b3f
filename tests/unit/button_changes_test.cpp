// Button events that a host takes in one batch become one change of the driver's state word,
// and the next events wait until the program has seen the change.
#include "pc/host/button_changes.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "pc/registers.hpp"
#include "pc/video.hpp"

namespace {

using pc::MouseButton;

struct Change {
  MouseButton button;
  bool down;
};

// Splits the events into batches as a host does: a button that changes again ends the batch.
std::vector<std::uint16_t> batch_states(std::uint16_t state, const std::vector<Change>& events) {
  std::vector<std::uint16_t> states;
  for (std::size_t at = 0; at < events.size();) {
    pc::ButtonBatch batch(state);
    do {
      batch.add(events[at].button, events[at].down);
      ++at;
    } while (at < events.size() && !batch.changed(events[at].button));
    state = batch.state();
    states.push_back(state);
  }
  return states;
}

}  // namespace

TEST(ButtonBatch, ChangesTogetherAreOneStateWhateverTheirOrderAndAQuickClickIsTwo) {
  constexpr auto left = MouseButton::left, right = MouseButton::right, middle = MouseButton::middle;
  struct Case {
    const char* name;
    std::uint16_t before;
    std::vector<Change> events;
    std::vector<std::uint16_t> states;
  };
  const Case cases[] = {
      {"left then right", 0, {{left, true}, {right, true}}, {3}},
      {"right then left", 0, {{right, true}, {left, true}}, {3}},
      {"both released, either order", 3, {{right, false}, {left, false}}, {0}},
      {"a quick click", 0, {{left, true}, {left, false}}, {1, 0}},
      {"a quick click with the other button pressed", 0, {{right, true}, {left, true}, {left, false}}, {3, 2}},
      {"a press of a button already down changes nothing", 1, {{left, true}, {middle, true}}, {5}},
      {"two quick clicks", 0, {{left, true}, {left, false}, {left, true}, {left, false}}, {1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(batch_states(c.before, c.events), c.states);
  }
}

TEST(ButtonBatch, TheDriverCountsEveryButtonOfOneChange) {
  pc::VideoMemory video;
  video.set_mode(pc::VideoMode::graphics_640x350);
  pc::MouseDriver driver{video};
  driver.host_move_to(40, 50);
  driver.host_buttons(0b011);
  EXPECT_EQ(driver.button_state(), 3);
  REGS in, out;
  for (std::uint16_t button : {0, 1}) {
    in.x.ax = 5;
    in.x.bx = button;
    driver.service(in, out);
    EXPECT_EQ(out.x.bx, 1) << "button " << button << " pressed once";
    EXPECT_EQ(out.x.cx, 40);
    EXPECT_EQ(out.x.dx, 50);
  }
  driver.host_buttons(0b011);  // the same state again: nothing new
  in.x.ax = 3;
  driver.service(in, out);
  EXPECT_FALSE(driver.button_change_unread());
  driver.host_buttons(0b1000);  // no such button: only it is down
  EXPECT_EQ(driver.button_state(), 0);
  in.x.ax = 6;
  in.x.bx = 1;
  driver.service(in, out);
  EXPECT_EQ(out.x.bx, 1) << "the right button released once";
}

// The failure this guards against: a pass reads the position (which answers the state word too)
// and the release arrives before the same pass tests the button.
TEST(ButtonHold, ChangesWaitUntilTheLastIsReadAndSomeCallsLaterOrAMomentAtMost) {
  using pc::ButtonHold;
  pc::ButtonHold hold;
  EXPECT_EQ(hold.held_until(0, 0, false), std::nullopt) << "no change yet";
  const pc::Nanoseconds t0 = 1'000'000'000;
  hold.changed(t0);
  EXPECT_EQ(hold.held_until(t0, 10, true), t0 + ButtonHold::recheck_ns) << "unread: looked at again soon";
  EXPECT_EQ(hold.held_until(t0 + ButtonHold::longest_ns - 10, 500, true), t0 + ButtonHold::longest_ns)
      << "unread, however many calls, until the moment is over";
  EXPECT_EQ(hold.held_until(t0 + 100, 600, false), t0 + 100 + ButtonHold::calls_after_read * pc::service_call_cost_ns)
      << "just read";
  EXPECT_NE(hold.held_until(t0 + 200, 600 + ButtonHold::calls_after_read - 1, false), std::nullopt);
  EXPECT_EQ(hold.held_until(t0 + 300, 600 + ButtonHold::calls_after_read, false), std::nullopt) << "seen";
  hold.changed(t0);
  EXPECT_EQ(hold.held_until(t0 + ButtonHold::longest_ns, 0, true), std::nullopt) << "never read: a moment at most";
}
