#include "host/headless/headless_host.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "pc/halt.hpp"
#include "pc/registers.hpp"
#include "support/machine_fixture.hpp"

using HeadlessHostTest = MachineTest;

TEST_F(HeadlessHostTest, EventsArriveAtTheirServiceCallCountInOrder) {
  host.at_call(3).type("a").at_call(5).type("b");
  machine.poll_input();
  machine.poll_input();
  EXPECT_EQ(machine.keyboard.size(), 0u);
  machine.poll_input();
  EXPECT_EQ(machine.keyboard.size(), 1u);
  machine.poll_input();
  EXPECT_EQ(machine.keyboard.size(), 1u);
  machine.poll_input();
  EXPECT_EQ(machine.keyboard.size(), 2u);
}

TEST_F(HeadlessHostTest, TimedEventsArriveWhenMachineTimeReachesThem) {
  host.at_time_ms(1.0).press(pc::MouseButton::left);
  const auto polls_before_1ms = 1'000'000 / pc::service_call_cost_ns;
  for (std::uint64_t i = 0; i < polls_before_1ms; ++i) machine.poll_input();
  EXPECT_EQ(machine.mouse.button_state(), 0);
  machine.poll_input();
  EXPECT_EQ(machine.mouse.button_state(), 1);
}

// Button changes due together reach the program as the window host gives them: left first,
// the other button at the next look, and a click's release only some looks later.
TEST_F(HeadlessHostTest, ButtonsDueTogetherArriveLeftFirstAndAQuickClickIsSeen) {
  host.at_call(1).press(pc::MouseButton::right).press(pc::MouseButton::left).release(pc::MouseButton::left);
  std::vector<std::uint16_t> seen;
  std::uint64_t both_last_seen = 0;
  while (!host.script_done()) {
    REGS r;
    r.x.ax = 3;
    int86(mouse_interrupt, &r, &r);
    if (seen.empty() || seen.back() != r.x.bx) seen.push_back(r.x.bx);
    if (r.x.bx == 3) both_last_seen = machine.clock.service_calls();
  }
  EXPECT_EQ(seen, (std::vector<std::uint16_t>{1, 3, 2}));
  EXPECT_EQ(machine.mouse.button_state(), 2);
  EXPECT_GE(both_last_seen, pc::ButtonFeed::calls_after_read + 2) << "the release waited for some looks";
}

// A press and a move due together (a busy host takes both at once): the program sees the button
// go down where the pointer was, and the move only after it has seen the press.
TEST_F(HeadlessHostTest, AMoveAfterAPressWaitsUntilThePressIsSeen) {
  host.move(40, 30).at_call(10).press(pc::MouseButton::left).move(300, 200);
  struct Seen {
    std::uint16_t buttons, x, y;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  while (!host.script_done()) {
    REGS r;
    r.x.ax = 3;
    int86(mouse_interrupt, &r, &r);
    const Seen now{r.x.bx, r.x.cx, r.x.dx};
    if (seen.empty() || !(seen.back() == now)) seen.push_back(now);
  }
  // In the driver's coordinates for the screen (the rows halved in this mode).
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (Seen{0, 40, 15}));
  EXPECT_EQ(seen[1], (Seen{1, 40, 15})) << "the press seen at the pointer's place before the move";
  EXPECT_EQ(seen[2], (Seen{1, 300, 100}));
}

TEST_F(HeadlessHostTest, TypedKeysWaitForRoomInTheKeyboardBuffer) {
  host.type(std::string(20, 'x'));
  machine.poll_input();
  EXPECT_EQ(machine.keyboard.size(), pc::BiosKeyboard::capacity);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(machine.wait_key() & 0xFF, 'x');
  EXPECT_TRUE(host.script_done());
}

TEST_F(HeadlessHostTest, WaitingJumpsToTheNextTimedEvent) {
  host.at_time_ms(250).type("k");
  EXPECT_EQ(machine.wait_key() & 0xFF, 'k');
  EXPECT_GE(machine.clock.now_ns(), 250'000'000u);
}

TEST_F(HeadlessHostTest, ARunThatOutlivesItsScriptIsEnded) {
  host.set_idle_poll_limit(100);
  try {
    for (;;) machine.poll_input();
  } catch (const pc::Halt& halt) {
    EXPECT_EQ(halt.status, 0);
  }
  EXPECT_EQ(host.ending(), pc::HeadlessHost::Ending::script_exhausted);
  EXPECT_THROW(machine.wait_key(), pc::Halt);
}
