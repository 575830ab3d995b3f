#include "pc/host/headless_host.hpp"

#include <gtest/gtest.h>

#include "pc/halt.hpp"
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

// Button changes due together reach the program as the window host gives them: one state
// word for both buttons, and a click's release only at the look after its press.
TEST_F(HeadlessHostTest, ButtonsDueTogetherAreOneChangeAndAQuickClickIsSeen) {
  host.at_call(1).press(pc::MouseButton::right).press(pc::MouseButton::left).release(pc::MouseButton::left);
  machine.poll_input();
  EXPECT_EQ(machine.mouse.button_state(), 3);
  machine.poll_input();
  EXPECT_EQ(machine.mouse.button_state(), 2);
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
