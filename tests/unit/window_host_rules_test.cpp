// The window host's rules that need no window: typed text to key words, and pacing.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/core/pacing.hpp"
#include "host/core/text_input.hpp"
#include "pc/keyboard.hpp"

namespace {

TEST(KeyWordsForText, MapsToCodePage437AndLeavesOutWhatItLacks) {
  using Words = std::vector<std::uint16_t>;
  const auto a = pc::key_word_for_char('a');
  const auto x = pc::key_word_for_char('x');
  const auto space = pc::key_word_for_char(' ');
  const auto tilde = pc::key_word_for_char('~');
  EXPECT_EQ(pc::key_words_for_text("a"), Words{a});
  EXPECT_EQ(pc::key_words_for_text(" ~"), (Words{space, tilde}));
  // Letters and signs the code page has come with their codes and no scan code.
  EXPECT_EQ(pc::key_words_for_text("\xC3\xA9\xC3\x9F\xC2\xA3"), (Words{0x0082, 0x00E1, 0x009C}));  // é ß £
  EXPECT_EQ(pc::key_words_for_text("\xCE\xB1"), Words{0x00E0});  // α is E0h, but no grey key
  EXPECT_EQ(pc::key_words_for_text("\xE2\x82\xAC"
                                   "x"),
            Words{x});  // €x: the euro sign alone goes
  EXPECT_EQ(pc::key_words_for_text("a\xF0\x9F\x98\x80"
                                   "a"),
            (Words{a, a}));                                    // an emoji between two letters
  EXPECT_EQ(pc::key_words_for_text("\t\r\x1b\x7f"), Words{});  // control keys come as key presses
  EXPECT_EQ(pc::key_words_for_text("\xE2\x98\xBA"), Words{});  // ☺ is code 1, which would be a control key
  // Malformed UTF-8 loses only its own bytes.
  EXPECT_EQ(pc::key_words_for_text("\xC3"
                                   "a\xA9"
                                   "a\xE0\x80\xAF"
                                   "x"),
            (Words{a, a, x}));
}

TEST(Pacing, WaitsWhenCaughtUpRunsOnWhenBehindAndDropsALongStall) {
  struct Case {
    pc::Nanoseconds machine, wall;
    pc::PacingStep expected;
  };
  constexpr pc::Nanoseconds ms = 1'000'000;
  const Case cases[] = {
      {0, 0, {0, true}},
      {ms, 0, {ms, true}},                                         // ahead: wait
      {5 * ms, 5 * ms + pc::caught_up_within_ns, {5 * ms, true}},  // just behind: caught up
      {5 * ms, 6 * ms, {5 * ms, false}},                           // behind: the owed passes run
      {0, pc::owed_limit_ns, {0, false}},                          // all of it paid back
      {0, 300 * ms, {300 * ms - pc::owed_limit_ns, false}},        // a stall: only the limit is owed
  };
  for (const Case& c : cases) {
    const pc::PacingStep step = pc::pacing_step(c.machine, c.wall);
    EXPECT_EQ(step.machine_now_ns, c.expected.machine_now_ns) << c.machine << " at " << c.wall;
    EXPECT_EQ(step.caught_up, c.expected.caught_up) << c.machine << " at " << c.wall;
  }
}

TEST(Pacing, TenThousandBandPassesTakeAboutHalfASecondWhateverTheHostsStalls) {
  // An infinitely fast host, on which wall time passes only while it waits, and one that also
  // stalls now and then (drawing, a busy machine): the passes owed are paid back, so the same
  // number of passes takes the same wall time.
  for (const pc::Nanoseconds stall : {pc::Nanoseconds{0}, pc::Nanoseconds{7'000'000}}) {
    pc::MachineClock clock;
    pc::Nanoseconds wall = 0, next_look = 0;
    for (int call = 0; call < 30'000; ++call) {
      clock.charge_service_call();
      if (call % 1'000 == 0) wall += stall;
      if (clock.now_ns() < next_look) continue;
      const pc::PacingStep step = pc::pacing_step(clock.now_ns(), wall);
      clock.advance_to(step.machine_now_ns);
      if (step.caught_up) wall += pc::idle_wait_ns;
      next_look = wall;
    }
    EXPECT_NEAR(static_cast<double>(wall) / 1e9, 0.51, static_cast<double>(pc::idle_wait_ns) / 1e9 + 0.002)
        << "stalls of " << stall << " ns";
  }
}

// A waiting machine blocks until input with no time limit and owes the wait: a press after
// 0.4 s finds the passes of 0.4 s made, one after a minute those of the 0.56 s the selection
// counter can tell apart, no more.
TEST(Pacing, AnUntimedWaitIsPaidBackUpToWhatTheProgramsCanTellApart) {
  EXPECT_TRUE(pc::may_wait_untimed(0, 0, false));
  EXPECT_FALSE(pc::may_wait_untimed(1, 0, false)) << "a held button keeps the machine on the clock";
  EXPECT_FALSE(pc::may_wait_untimed(0, 1, false)) << "so does a queued key";
  EXPECT_FALSE(pc::may_wait_untimed(0, 0, true)) << "and input due soon";
  constexpr pc::Nanoseconds waited_from = 5'000'000'000;
  for (const pc::Nanoseconds waited : {pc::Nanoseconds{400'000'000}, pc::Nanoseconds{60'000'000'000}}) {
    const pc::PacingStep step = pc::pacing_step(waited_from, waited_from + waited, pc::untimed_wait_owed_limit_ns);
    EXPECT_FALSE(step.caught_up);
    EXPECT_EQ(waited_from + waited - step.machine_now_ns, std::min(waited, pc::untimed_wait_owed_limit_ns));
  }
  EXPECT_GE(pc::untimed_wait_owed_limit_ns, 11'000u * 3 * pc::service_call_cost_ns);
}

TEST(KeyWordsForText, ACodePointTheCodePageHasIsItsCodeAndOneItLacksIsNothing) {
  EXPECT_EQ(pc::key_word_for_character(U'a'), pc::key_word_for_char('a'));
  EXPECT_EQ(pc::key_word_for_character(U'\u00E9'), pc::key_word_for_char(0x82));  // é
  EXPECT_EQ(pc::key_word_for_character(U'\u20AC'), std::nullopt);                 // €
  EXPECT_EQ(pc::key_word_for_character(U'\r'), std::nullopt) << "control keys come as key presses";
  EXPECT_EQ(pc::key_word_for_character(U'\U0001F600'), std::nullopt);
}

}  // namespace
