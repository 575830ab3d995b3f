// Button changes that a host takes in one batch reach the driver one at a time in button
// order, each once the program has read the last; a button's second change waits longer.
#include "host/core/button_feed.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "pc/registers.hpp"
#include "pc/video.hpp"

namespace {

using pc::ButtonFeed;
using pc::MouseButton;
constexpr auto left = MouseButton::left, right = MouseButton::right, middle = MouseButton::middle;

struct Change {
  MouseButton button;
  bool down;
};

// A host with every change in one batch of events, and a program that polls the state word
// at every service call: the states the program sees, in order.
class Polling {
 public:
  explicit Polling(std::uint16_t before) {
    video_.set_mode(pc::VideoMode::graphics_640x350);
    for (std::size_t index = 0; index < 3; ++index)
      if ((before & (1u << index)) != 0) driver_.host_button(static_cast<MouseButton>(index), true);
    seen_ = read();
  }

  std::vector<std::uint16_t> run(std::vector<Change> events) {
    std::vector<std::uint16_t> states;
    for (int call = 0; call < 1'000 && (!events.empty() || feed_.pending()); ++call) {
      host_turn(events);
      if (const std::uint16_t state = read(); state != seen_) states.push_back(seen_ = state);
    }
    return states;
  }

 private:
  void host_turn(std::vector<Change>& events) {
    now_ += pc::service_call_cost_ns;
    ++calls_;
    if (!feed_.pending()) {
      if (feed_.held_until(now_, calls_, driver_.button_change_unread())) return;
      while (!events.empty() && feed_.take(driver_, events.front().button, events.front().down))
        events.erase(events.begin());
    }
    feed_.deliver(driver_, now_, calls_);
  }
  std::uint16_t read() {
    REGS in, out;
    in.x.ax = 3;
    driver_.service(in, out);
    return out.x.bx;
  }

  pc::VideoMemory video_;
  pc::MouseDriver driver_{video_};
  ButtonFeed feed_;
  pc::Nanoseconds now_ = 1'000'000'000;
  std::uint64_t calls_ = 0;
  std::uint16_t seen_ = 0;
};

}  // namespace

// The right press is never seen without the left one, whichever the host listed first, and a
// quick click is seen down, then up.
TEST(ButtonFeed, ChangesTogetherGoLeftRightMiddleAndAButtonsSecondChangeIsTheNextBatch) {
  struct Case {
    const char* name;
    std::uint16_t before;
    std::vector<Change> events;
    std::vector<std::uint16_t> states;
  };
  const Case cases[] = {
      {"left then right", 0, {{left, true}, {right, true}}, {1, 3}},
      {"right then left", 0, {{right, true}, {left, true}}, {1, 3}},
      {"all three, middle first", 0, {{middle, true}, {right, true}, {left, true}}, {1, 3, 7}},
      {"both released, right first", 3, {{right, false}, {left, false}}, {2, 0}},
      {"a quick click", 0, {{left, true}, {left, false}}, {1, 0}},
      {"a quick click with the other button pressed", 0, {{right, true}, {left, true}, {left, false}}, {1, 3, 2}},
      {"a press of a button already down changes nothing", 1, {{left, true}, {middle, true}}, {5}},
      {"two quick clicks", 0, {{left, true}, {left, false}, {left, true}, {left, false}}, {1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Polling(c.before).run(c.events), c.states);
  }
}

// The failure the batch rule guards against: a band pass reads left, then right, and the
// right press arrives between them. Within a batch one read is enough; a new batch needs some
// calls after the read, since a pass may read the position before it tests a button.
TEST(ButtonFeed, TheNextOfABatchWaitsForOneReadAndTheNextBatchForSomeCallsAfterIt) {
  pc::VideoMemory video;
  video.set_mode(pc::VideoMode::graphics_640x350);
  pc::MouseDriver driver{video};
  REGS in, out;
  in.x.ax = 3;
  ButtonFeed feed;
  const pc::Nanoseconds t0 = 1'000'000'000;
  EXPECT_EQ(feed.held_until(t0, 0, false), std::nullopt) << "no change yet";
  EXPECT_TRUE(feed.take(driver, right, true));
  EXPECT_TRUE(feed.take(driver, left, true));
  EXPECT_FALSE(feed.take(driver, left, false)) << "the next batch";
  EXPECT_TRUE(feed.deliver(driver, t0, 100));
  EXPECT_EQ(driver.button_state(), 1) << "left first";
  EXPECT_EQ(feed.held_until(t0, 100, true), t0 + ButtonFeed::recheck_ns) << "unread: looked at again soon";
  EXPECT_FALSE(feed.deliver(driver, t0 + 1'000, 120));
  driver.service(in, out);
  EXPECT_TRUE(feed.deliver(driver, t0 + 2'000, 121)) << "read once: the right press goes at once";
  EXPECT_EQ(driver.button_state(), 3);
  EXPECT_FALSE(feed.pending());
  driver.service(in, out);

  const pc::Nanoseconds t1 = t0 + 2'000;
  EXPECT_EQ(feed.held_until(t1 + ButtonFeed::longest_ns - 10, 500, true), t1 + ButtonFeed::longest_ns)
      << "unread, however many calls, until the moment is over";
  EXPECT_EQ(feed.held_until(t1 + 100, 600, false), t1 + 100 + ButtonFeed::calls_after_read * pc::service_call_cost_ns)
      << "just read, and the next batch";
  EXPECT_NE(feed.held_until(t1 + 200, 600 + ButtonFeed::calls_after_read - 1, false), std::nullopt);
  EXPECT_EQ(feed.held_until(t1 + 300, 600 + ButtonFeed::calls_after_read, false), std::nullopt) << "seen";

  // A host that gathers the next batch before asking still gets the wait for its first change.
  EXPECT_TRUE(feed.take(driver, left, false));
  EXPECT_FALSE(feed.deliver(driver, t1 + 300, 600 + ButtonFeed::calls_after_read - 1));
  EXPECT_TRUE(feed.deliver(driver, t1 + 300, 600 + ButtonFeed::calls_after_read));

  // A program that never reads: a moment at most, for the next of a batch as for the next batch.
  const pc::Nanoseconds t2 = t1 + 300;
  EXPECT_TRUE(feed.take(driver, left, true));
  EXPECT_TRUE(feed.take(driver, right, false));
  EXPECT_FALSE(feed.deliver(driver, t2 + ButtonFeed::longest_ns - 1, 0));
  EXPECT_TRUE(feed.deliver(driver, t2 + ButtonFeed::longest_ns, 0));
  EXPECT_TRUE(feed.deliver(driver, t2 + 2 * ButtonFeed::longest_ns, 0));
  EXPECT_EQ(driver.button_state(), 1);
  feed.take(driver, left, false);
  feed.clear();
  EXPECT_FALSE(feed.pending()) << "a closed window's changes are gone";
  EXPECT_EQ(feed.held_until(t2, 0, true), std::nullopt);
}

TEST(ButtonFeed, TheDriverCountsEveryButtonReleasedWhenTheFocusGoes) {
  pc::VideoMemory video;
  video.set_mode(pc::VideoMode::graphics_640x350);
  pc::MouseDriver driver{video};
  driver.host_move_to(40, 50);
  driver.host_button(left, true);
  driver.host_button(right, true);
  driver.host_button(right, true);  // down already: nothing new
  EXPECT_EQ(driver.button_state(), 3);
  REGS in, out;
  in.x.ax = 5;
  in.x.bx = 1;
  driver.service(in, out);
  EXPECT_EQ(out.x.bx, 1) << "the right button pressed once";
  driver.host_release_all();
  EXPECT_EQ(driver.button_state(), 0);
  for (std::uint16_t button : {0, 1, 2}) {
    in.x.ax = 6;
    in.x.bx = button;
    driver.service(in, out);
    EXPECT_EQ(out.x.bx, button < 2 ? 1 : 0) << "button " << button;
    EXPECT_EQ(out.x.cx, button < 2 ? 40 : 0);
  }
}
