// The pace of the readout beside the screen: at most one change per interval, the last text
// told always shown in the end.
#include "host/core/readout_pace.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr pc::Nanoseconds ms = 1'000'000;

TEST(ReadoutPace, ShowsTheFirstChangeAtOnceHoldsTheRestAndEndsOnTheLast) {
  pc::ReadoutPace pace(50 * ms);
  pace.reset("plain");
  // Moves every 10 ms: the first goes at once, those within the interval are held.
  EXPECT_EQ(pace.tell("a", 0), "a");
  EXPECT_EQ(pace.tell("b", 10 * ms), std::nullopt);
  EXPECT_EQ(pace.tell("c", 20 * ms), std::nullopt);
  EXPECT_EQ(pace.due_ns(), 50 * ms);
  EXPECT_EQ(pace.wake_ns(), 75 * ms);  // a later frame may carry it first
  EXPECT_EQ(pace.take_due(49 * ms), std::nullopt);
  EXPECT_EQ(pace.take_due(50 * ms), "c");  // only the latest of those held
  EXPECT_EQ(pace.take_due(200 * ms), std::nullopt);
  EXPECT_EQ(pace.due_ns(), std::nullopt);
  // A change told after the interval goes at once again.
  EXPECT_EQ(pace.tell("d", 100 * ms), "d");
}

TEST(ReadoutPace, NothingIsShownTwiceAndTheEndGoesAtOnce) {
  struct Step {
    const char* text;
    pc::Nanoseconds at;
    pc::ReadoutPace::When when;
    std::optional<std::string> shown;
    std::optional<pc::Nanoseconds> due;
  };
  using When = pc::ReadoutPace::When;
  const Step steps[] = {
      {"plain", 0, When::paced, std::nullopt, std::nullopt},  // what the window already shows
      {"a", 1 * ms, When::paced, "a", std::nullopt},
      {"b", 2 * ms, When::paced, std::nullopt, 51 * ms},
      {"a", 3 * ms, When::paced, std::nullopt, std::nullopt},  // back to what shows: nothing held
      {"b", 4 * ms, When::paced, std::nullopt, 51 * ms},
      {"plain", 5 * ms, When::at_once, "plain", std::nullopt},  // the outline ended
      {"c", 6 * ms, When::paced, std::nullopt, 55 * ms},        // the interval runs from the last shown
  };
  pc::ReadoutPace pace(50 * ms);
  pace.reset("plain");
  for (const Step& s : steps) {
    EXPECT_EQ(pace.tell(s.text, s.at, s.when), s.shown) << s.text << " at " << s.at;
    EXPECT_EQ(pace.due_ns(), s.due) << s.text << " at " << s.at;
  }
}

}  // namespace
