// The window host's rules that need no window: typed text to key words, and pacing.
#include <gtest/gtest.h>

#include "pc/host/pacing.hpp"
#include "pc/host/text_input.hpp"
#include "pc/keyboard.hpp"

namespace {

TEST(KeyWordsForText, PassesPrintableAsciiAndDropsTheRest) {
  using Words = std::vector<std::uint16_t>;
  const auto a = pc::key_word_for_char('a');
  const auto space = pc::key_word_for_char(' ');
  const auto tilde = pc::key_word_for_char('~');
  EXPECT_EQ(pc::key_words_for_text("a"), Words{a});
  EXPECT_EQ(pc::key_words_for_text(" ~"), (Words{space, tilde}));
  EXPECT_EQ(pc::key_words_for_text("\xC3\xA9"), Words{});            // é, two bytes
  EXPECT_EQ(pc::key_words_for_text("a\xE2\x82\xAC" "a"), (Words{a, a}));  // a€a: the euro sign alone goes
  EXPECT_EQ(pc::key_words_for_text("\xF0\x9F\x98\x80"), Words{});     // a four-byte character
  EXPECT_EQ(pc::key_words_for_text("\t\r\x1b\x7f"), Words{});          // control keys come as key presses
}

TEST(Pacing, SleepsOnlyWhenMachineTimeIsTooFarAhead) {
  struct Case {
    pc::Nanoseconds machine, wall;
    pc::PacingStep expected;
  };
  constexpr pc::Nanoseconds ms = 1'000'000;
  const Case cases[] = {
      {0, 0, {0, 0}},
      {ms, 0, {ms, 0}},                                     // a little ahead: carry on
      {pc::machine_lead_allowed_ns + 1, 0, {pc::machine_lead_allowed_ns + 1, pc::machine_lead_allowed_ns + 1}},
      {10 * ms, 5 * ms, {10 * ms, 5 * ms}},                 // sleep until the wall clock catches up
      {5 * ms, 6 * ms, {5 * ms, 0}},                        // a little behind: left as it is
      {0, 100 * ms, {100 * ms - pc::machine_lag_allowed_ns, 0}},  // far behind: moved up, not paid back
  };
  for (const Case& c : cases) {
    const pc::PacingStep step = pc::pacing_step(c.machine, c.wall);
    EXPECT_EQ(step.machine_now_ns, c.expected.machine_now_ns) << c.machine << " at " << c.wall;
    EXPECT_EQ(step.sleep_ns, c.expected.sleep_ns) << c.machine << " at " << c.wall;
  }
}

TEST(Pacing, TenThousandBandPassesTakeAboutHalfASecond) {
  // An infinitely fast host: wall time passes only while the host sleeps.
  pc::MachineClock clock;
  pc::Nanoseconds wall = 0;
  for (int call = 0; call < 30'000; ++call) {
    clock.charge_service_call();
    const pc::PacingStep step = pc::pacing_step(clock.now_ns(), wall);
    clock.advance_to(step.machine_now_ns);
    wall += step.sleep_ns;
  }
  EXPECT_NEAR(static_cast<double>(wall) / 1e9, 0.51, 0.002);
}

}  // namespace
