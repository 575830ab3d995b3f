// The int 33h driver on the headless host, reached the way a program reaches it: through the
// mouse functions and int86. Host events are delivered at the next polling service call.
#include "pc/mouse_driver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "mouse/mouse.hpp"
#include "pc/frame.hpp"
#include "support/machine_fixture.hpp"

namespace {

using pc::MouseButton;

struct Point {
  int x, y;
  friend bool operator==(const Point&, const Point&) = default;
};

// Starting from -1 makes an output that was not written show up as a wrong position. The query
// also polls the host, so a scripted move that is due takes effect before the position is read.
Point xy() {
  std::int16_t x = -1, y = -1;
  Get_XY(&x, &y);
  return {x, y};
}

// One button's press or release record together with the state word returned by the same request.
// The defaulted comparison lets a test check all four values at once.
struct Record {
  int state, count, x, y;
  friend bool operator==(const Record&, const Record&) = default;
};

// Asking is destructive: the driver's count for this button goes back to zero, so a second call
// reports only presses made since the first.
Record pressed(std::int16_t button) {
  std::int16_t count = -1, x = -1, y = -1;
  const std::int16_t state = Pressed_Status(button, &count, &x, &y);
  return {state, count, x, y};
}

Record released(std::int16_t button) {
  std::int16_t count = -1, x = -1, y = -1;
  const std::int16_t state = Released_Status(button, &count, &x, &y);
  return {state, count, x, y};
}

// Puts the machine in 640 x 350 graphics before each test. The expected centre (320, 175) and last
// pixel (639, 349) depend on that mode, and a test that needs another one sets it and then calls
// Reset.
class MouseDriverTest : public MachineTest {
 protected:
  MouseDriverTest() { machine.video.set_mode(pc::VideoMode::graphics_640x350); }

  // The host gives a button's second change some polls after the program has seen the first:
  // these polls take in the whole script.
  void deliver_all() {
    while (!host.script_done()) machine.poll_input();
  }
  // Queues a move, a press and a release, then polls until the script is empty. Both changes have
  // therefore reached the driver on return, and a following record request sees the complete
  // click.
  void click(int x, int y, MouseButton button = MouseButton::left) {
    host.move(x, y).press(button).release(button);
    deliver_all();
  }
};

}  // namespace

TEST_F(MouseDriverTest, RangesClampWhatAPushedPointerReports) {
  struct Case {
    const char* name;
    int x_min, x_max, y_min, y_max;
    Point pushed_to, reported;
  };
  // With minimum and maximum exchanged the driver orders them itself: 634 and 0 act as 0 to 634,
  // so a push to 700 reports 634 and a push to -10 reports 0.
  const Case cases[] = {
      {"pushed right past 634", 0, 634, 0, 344, {700, 100}, {634, 100}},
      {"pushed left and down", 5, 634, 5, 344, {-40, 900}, {5, 344}},
      {"inside the ranges", 0, 634, 0, 344, {300, 200}, {300, 200}},
      {"minimum above maximum, swapped: low end", 634, 0, 344, 5, {-10, 0}, {0, 5}},
      {"minimum above maximum, swapped: high end", 634, 0, 344, 5, {700, 349}, {634, 344}},
      {"a one-pixel range", 10, 10, 20, 20, {0, 349}, {10, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each row from full ranges, so limits set by the previous row cannot affect this one.
    ASSERT_EQ(Reset(), 1);
    Set_X_Range(static_cast<std::int16_t>(c.x_min), static_cast<std::int16_t>(c.x_max));
    Set_Y_Range(static_cast<std::int16_t>(c.y_min), static_cast<std::int16_t>(c.y_max));
    host.move(c.pushed_to.x, c.pushed_to.y);
    EXPECT_EQ(xy(), c.reported);
  }
}

// The clamp happens when the range is set, without waiting for the next movement: x goes from 600
// down to 100, then y from 300 up to 350. The driver's own x is read as well, showing that the
// stored position changed and not just the reported one.
TEST_F(MouseDriverTest, ARangeMovesThePointerIntoItAtOnce) {
  Reset();
  Set_XY(600, 300);
  Set_X_Range(0, 100);
  Set_Y_Range(350, 400);  // wider than the screen: the driver's to allow
  EXPECT_EQ(xy(), (Point{100, 350}));
  EXPECT_EQ(machine.mouse.x(), 100);
  Set_XY(-5, 1000);  // placing the pointer obeys the ranges too
  EXPECT_EQ(xy(), (Point{0, 400}));
}

// The count adds up over both clicks, but the position is that of the latest one, (30, 40).
TEST_F(MouseDriverTest, TwoClicksGiveACountOfTwoAtTheSecondClick) {
  Reset();
  click(10, 20);
  click(30, 40);
  EXPECT_EQ(pressed(0), (Record{0, 2, 30, 40}));
  EXPECT_EQ(pressed(0).count, 0) << "the request takes the count";
  // The release record is kept apart, and taken by its own request.
  EXPECT_EQ(released(0), (Record{0, 2, 30, 40}));
  EXPECT_EQ(released(0).count, 0);
}

// State bits are 1 for left, 2 for right and 4 for middle. Each record keeps the position where
// its own button changed, so later moves do not disturb the right button's (10, 20).
TEST_F(MouseDriverTest, RecordsArePerButtonAndStateIsAllButtons) {
  Reset();
  click(10, 20, MouseButton::right);
  host.move(50, 60).press(MouseButton::middle).move(70, 80).press(MouseButton::left).release(MouseButton::left);
  deliver_all();
  // Middle still down: the state word says so; the left record holds its own press only.
  EXPECT_EQ(pressed(0), (Record{4, 1, 70, 80}));
  EXPECT_EQ(pressed(1), (Record{4, 1, 10, 20}));
  EXPECT_EQ(pressed(2), (Record{4, 1, 50, 60}));
  EXPECT_EQ(released(1), (Record{4, 1, 10, 20}));
  EXPECT_EQ(released(2).count, 0);
  // This compares the whole state word, so it holds only because the middle button is the one
  // button down.
  EXPECT_EQ(Button_Pressed(4), 1);
}

TEST_F(MouseDriverTest, AButtonNumberOutOfRangeTakesNothing) {
  Reset();
  click(10, 20);
  // The left click made before the loop has to survive every bad number; its count is checked once
  // the loop is done.
  for (std::int16_t bogus : {3, -1, 255}) {
    SCOPED_TRACE(bogus);
    const Record r = pressed(bogus);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(released(bogus).count, 0);
    EXPECT_EQ(r.state, 0);
  }
  EXPECT_EQ(pressed(0).count, 1) << "the left count is still there";
}

TEST_F(MouseDriverTest, WhichPressedGivesTheStateAndTakesTheLeftCount) {
  Reset();
  host.move(5, 5).press(MouseButton::right).press(MouseButton::left);
  EXPECT_EQ(Left_Pressed(), 1) << "of two presses together, the left first";
  // The value 3 is left plus right. This request is the press-record service for button 0, so it
  // also empties the left count while the right count stays at 1.
  EXPECT_EQ(Which_Pressed(), 3) << "and the right once the state was read";
  EXPECT_EQ(pressed(0).count, 0);
  EXPECT_EQ(pressed(1).count, 1);
}

// Without a mouse the outputs are still written, as zeros: the position comes back as (0, 0) and
// not as the -1 it started from. Showing the pointer has no effect either.
TEST_F(MouseDriverTest, ResetWithNoMouseAnswersZeroAndTheDriverStaysSilent) {
  host.without_mouse();
  host.move(100, 100).press(MouseButton::left);
  EXPECT_EQ(Reset(), 0);
  EXPECT_EQ(Get_Button_Num(), 0);
  Show_Mouse();
  EXPECT_FALSE(machine.mouse.pointer_shown());
  EXPECT_EQ(Left_Pressed(), 0);
  EXPECT_EQ(xy(), (Point{0, 0}));
}

TEST_F(MouseDriverTest, ResetReportsAMouseOfThreeButtons) {
  EXPECT_EQ(Reset(), 1);
  EXPECT_EQ(Get_Button_Num(), 3);
}

// The counter runs from hidden at -1 to 0 (shown), then down to -2 after two hides. One show
// brings it to -1, still hidden, and the next to 0. The surplus show is not stored, so a single
// hide is enough at the end.
TEST_F(MouseDriverTest, HideTwiceNeedsShowTwiceAndShowNeverGoesAboveZero) {
  Reset();
  EXPECT_FALSE(machine.mouse.pointer_shown()) << "reset leaves it hidden";
  Show_Mouse();
  EXPECT_TRUE(machine.mouse.pointer_shown());
  Hide_Mouse();
  Hide_Mouse();
  Show_Mouse();
  EXPECT_FALSE(machine.mouse.pointer_shown());
  Show_Mouse();
  EXPECT_TRUE(machine.mouse.pointer_shown());
  Show_Mouse();  // already shown: the counter stays at 0
  Hide_Mouse();
  EXPECT_FALSE(machine.mouse.pointer_shown());
}

TEST_F(MouseDriverTest, ResetHidesCentresRestoresRangesAndClearsRecords) {
  Reset();
  Show_Mouse();
  Set_X_Range(100, 200);
  Set_Y_Range(100, 200);
  host.move(150, 150).press(MouseButton::left).release(MouseButton::left);
  EXPECT_EQ(Left_Pressed(), 1) << "a quick click is seen by the look that takes it in";
  EXPECT_EQ(Left_Pressed(), 1) << "and by the next";
  deliver_all();
  EXPECT_EQ(Left_Pressed(), 0) << "and its release once the program has polled on";
  EXPECT_EQ(Reset(), 1);
  EXPECT_FALSE(machine.mouse.pointer_shown());
  // The centre lies outside the 100 to 200 x range set earlier, so reaching it already requires
  // the ranges to have been restored.
  EXPECT_EQ(xy(), (Point{320, 175}));
  EXPECT_EQ(pressed(0).count, 0);
  EXPECT_EQ(released(0).count, 0);
  host.move(639, 349);
  EXPECT_EQ(xy(), (Point{639, 349})) << "full ranges again";
  host.move(700, 400);
  EXPECT_EQ(xy(), (Point{639, 349})) << "and no further than the screen";
}

// The centre follows the mode: 480 lines give y = 240, where the fixture's 350 lines give 175.
TEST_F(MouseDriverTest, ResetTakesTheRangesOfTheCurrentMode) {
  machine.video.set_mode(pc::VideoMode::graphics_640x480);
  Reset();
  EXPECT_EQ(xy(), (Point{320, 240}));
  host.move(639, 479);
  EXPECT_EQ(xy(), (Point{639, 479}));
}

TEST_F(MouseDriverTest, OnTheTextScreenPositionsAreEightByEightCells) {
  machine.video.set_mode(pc::VideoMode::text_80x25);
  Reset();
  // The driver counts 200 rows on the text screen while the host's screen has 400, so the centre
  // is y = 100 and host rows are halved.
  EXPECT_EQ(xy(), (Point{320, 100}));
  std::int16_t column = 0, row = 0;
  // Row 399 becomes 199, and 199 / 8 + 1 is text row 25; likewise 639 / 8 + 1 is column 80.
  host.move(639, 399);  // the bottom-right screen pixel of the 640 x 400 text screen
  Get_T_XY(&column, &row);
  EXPECT_EQ(column, 80);
  EXPECT_EQ(row, 25);
  host.move(8, 16);  // second column, second row
  Get_T_XY(&column, &row);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(row, 2);
}

// Cells count from 1 and are 8 units each way, in this graphics mode too: column 80 starts at 79 *
// 8 = 632 and row 25 at 24 * 8 = 192.
TEST_F(MouseDriverTest, SetTxyPlacesThePointerAtTheCellsCorner) {
  Reset();
  Set_T_XY(80, 25);
  EXPECT_EQ(xy(), (Point{632, 192}));
  Set_T_XY(1, 1);
  EXPECT_EQ(xy(), (Point{0, 0}));
}

// Each of the seven calls above the checks costs one service call, whether it queries or only sets
// something. A wrapper that issued a second request would change both totals.
TEST_F(MouseDriverTest, EveryServiceCallGoesThroughTheMachineClock) {
  Reset();
  Show_Mouse();
  Set_X_Range(0, 634);
  Left_Pressed();
  pressed(0);
  released(0);
  Set_XY(1, 1);
  EXPECT_EQ(machine.clock.service_calls(), 7u);
  EXPECT_EQ(machine.clock.now_ns(), 7 * pc::service_call_cost_ns);
}

TEST_F(MouseDriverTest, QueriesAreWhereScriptedInputArrives) {
  Reset();
  // The number is counted on the machine's clock, where Reset was call 1. The position read at the
  // end is call 5, and it shows the scripted move replacing the (10, 10) set in between.
  host.at_call(4).move(200, 100).press(MouseButton::left);
  Set_XY(10, 10);                // call 2: no input delivered by a state change
  EXPECT_EQ(Left_Pressed(), 0);  // call 3
  EXPECT_EQ(Left_Pressed(), 1);  // call 4: due now
  EXPECT_EQ(xy(), (Point{200, 100}));
}

TEST_F(MouseDriverTest, ThePointerIsDrawnOverAFrameButNeverIntoVideoMemory) {
  // A grey screen, so that the arrow's dark outline and white body both show against it.
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) machine.video.set_pixel(x, y, 7);
  // A copy taken before any pointer is drawn, to compare with video memory at the end.
  const std::vector<std::uint8_t> memory_before(machine.video.pixels().begin(), machine.video.pixels().end());
  Reset();
  Set_XY(100, 50);
  pc::Frame plain, overlaid;
  pc::render_frame(machine, plain, pc::PointerOverlay::without_pointer);
  pc::render_frame(machine, overlaid, pc::PointerOverlay::with_pointer);
  EXPECT_EQ(plain.pixels, overlaid.pixels) << "hidden after reset";

  Show_Mouse();
  pc::render_frame(machine, overlaid, pc::PointerOverlay::with_pointer);
  int differing = 0;
  for (int y = 0; y < plain.height; ++y) {
    for (int x = 0; x < plain.width; ++x) {
      if (plain.at(x, y) == overlaid.at(x, y)) continue;
      ++differing;
      // The arrow extends right and down from the pointer position, within a box 20 wide and 25
      // high.
      EXPECT_TRUE(x >= 100 && x < 120 && y >= 50 && y < 75) << "stray pointer pixel at " << x << "," << y;
    }
  }
  EXPECT_GT(differing, 40);
  EXPECT_EQ(overlaid.at(100, 50), 0x000000u) << "the hot spot is the arrow's dark tip";
  pc::render_frame(machine, plain, pc::PointerOverlay::without_pointer);
  EXPECT_NE(plain.pixels, overlaid.pixels) << "a frame without the overlay never shows it";

  const auto memory = machine.video.pixels();
  // The three-argument form assumes the second range is at least as long as the first; that holds
  // here because the video mode stays the same in between.
  EXPECT_TRUE(std::equal(memory.begin(), memory.end(), memory_before.begin()));
}

// At the last pixel of the screen only the tip fits; the rest of the arrow falls beyond the right
// and bottom edges.
TEST_F(MouseDriverTest, ThePointerIsClippedAtTheScreenEdge) {
  Reset();
  Show_Mouse();
  Set_XY(639, 349);
  pc::Frame frame;
  pc::render_frame(machine, frame, pc::PointerOverlay::with_pointer);
  EXPECT_EQ(frame.at(639, 349), 0x000000u);  // the dark tip, and nothing written past the frame
}

TEST_F(MouseDriverTest, TheFrameChangesOnlyWhenThePointerLooksDifferent) {
  Reset();
  pc::FrameTracker tracker;
  // Records the present look as the baseline that later questions are compared with. Only another
  // update moves it, so a change keeps being reported until then.
  tracker.update(machine);
  Set_XY(10, 10);
  EXPECT_FALSE(tracker.changed(machine)) << "moving a hidden pointer changes no frame";
  Show_Mouse();
  EXPECT_TRUE(tracker.changed(machine));
  EXPECT_TRUE(tracker.changed(machine)) << "asking takes nothing";
  tracker.update(machine);
  // Neither this call nor the range after it moves the pointer, which is already at (10, 10) and
  // within 0 to 639. A step of one pixel is then enough to count as a change.
  Set_XY(10, 10);
  Set_X_Range(0, 639);
  EXPECT_FALSE(tracker.changed(machine));
  machine.mouse.host_move_to(11, 10);
  EXPECT_TRUE(tracker.changed(machine));
}

// Feeds the driver directly, without a machine or a script, so events take effect at once. The
// second left press finds the button already down and adds nothing to the count.
TEST(MouseDriverEvents, ARepeatedButtonEventCountsOnceAndReleaseAllReleasesHeldButtons) {
  pc::VideoMemory video;
  pc::MouseDriver driver{video};
  driver.host_button(MouseButton::left, true);
  driver.host_button(MouseButton::left, true);
  driver.host_button(MouseButton::middle, true);
  driver.host_release_all();
  EXPECT_EQ(driver.button_state(), 0);
  REGS in, out;
  // Service 5 asks for a press record and service 6 for a release record. The button number goes
  // in bx, which a fresh record leaves at 0, the left button.
  in.x.ax = 5;
  driver.service(in, out);
  EXPECT_EQ(out.x.bx, 1) << "one press";
  in.x.ax = 6;
  in.x.bx = 2;
  driver.service(in, out);
  EXPECT_EQ(out.x.bx, 1) << "the middle button was released once";
  in.x.bx = 1;
  driver.service(in, out);
  EXPECT_EQ(out.x.bx, 0) << "the right button was never down";
}

// The event goes straight to the driver, so no polling stands between it and the requests. Asking
// for the press record leaves the read counter as it was; Left_Pressed, which uses service 3,
// raises it by one.
TEST_F(MouseDriverTest, OnlyTheStateRequestCountsAsAReadOfTheButtons) {
  Reset();
  const std::uint64_t before = machine.mouse.state_reads();
  machine.mouse.host_button(MouseButton::left, true);
  std::int16_t counter = 0, x = 0, y = 0;
  Pressed_Status(0, &counter, &x, &y);  // a record is not the state
  EXPECT_EQ(machine.mouse.state_reads(), before);
  EXPECT_EQ(Left_Pressed(), 1);
  EXPECT_EQ(machine.mouse.state_reads(), before + 1);
}
