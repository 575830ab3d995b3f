// Region selection on the headless host: keys in Waiting and during a band, the rubber band's
// outline and what it leaves behind, the confirmation count, the capture, and the selections
// that cannot be saved.
//
// Scripts count service calls. The mouse interface makes one driver call per function, so
// savebgi's calls run: 1-4 Reset, the two ranges, Show_Mouse; then Waiting passes of two
// (bioskey(1), Left_Pressed); the anchoring Get_XY; then band passes of Get_XY, Left_Pressed
// and Right_Pressed, with Hide_Mouse and Show_Mouse around each drawing and each erase.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/fixed_palette.hpp"
#include "graphics/graphics.hpp"
#include "mouse/mouse.hpp"
#include "pixnab/pixnab.hpp"
#include "save_fixture.hpp"

namespace {

constexpr auto left = pc::MouseButton::left;
constexpr auto right = pc::MouseButton::right;

struct Point {
  int x, y;
};

// Anchors at `a` (the left button pressed and released) and moves the pointer to `b`.
void drag(pc::HeadlessHost& h, std::uint64_t at, Point a, Point b) {
  h.at_call(at).move(a.x, a.y).press(left).at_call(at + 20).release(left).at_call(at + 30).move(b.x, b.y);
}
void click(pc::HeadlessHost& h, std::uint64_t at, pc::MouseButton button) {
  h.at_call(at).press(button).at_call(at + 10).release(button);
}
// Band passes are at least three calls, so this is well past band pass 10,000.
constexpr std::uint64_t confirmable = 40'000;

class SavebgiTest : public SaveTest {
 protected:
  struct Outcome {
    bool returned = false;
    std::int16_t escape = 1;
    Picture screen;
    bool hidden_once = false;  // the pointer is hidden, and one Show_Mouse shows it again
    std::string text;          // the text screen's rows, each with a line end
    std::array<std::uint8_t, 16> palette{};
    std::int16_t graphics_error = 0;
    bool in_graphics = false;
    std::set<std::string> files;
  };

  // Starts graphics over the known picture on a fresh machine over `h`, runs savebgi, and
  // tells what it left.
  Outcome select(pc::HeadlessHost& h) {
    Outcome o;
    h.set_idle_poll_limit(100'000);  // a selection that never ends fails quickly
    run_headless(h, [&] {
      start_graphics();
      o.returned = returns([&] { savebgi(&o.escape); });
      pc::Machine& m = pc::machine();
      o.screen = screen();
      o.hidden_once = !m.mouse.pointer_shown() && (Show_Mouse(), m.mouse.pointer_shown());
      for (int r = 0; r < pc::TextScreen::rows; ++r) o.text += m.video.text().row_text(r) + "\n";
      for (int i = 0; i < 16; ++i) o.palette[i] = m.video.palette_register(i);
      o.graphics_error = graphresult();
      o.in_graphics = m.video.mode() == pc::VideoMode::graphics_640x350;
      return 0;
    });
    o.files = files();
    return o;
  }

  // The clip file of the picture's rectangle, its two trailing bytes aside.
  std::vector<std::uint8_t> expected_clip(int left_x, int top, int right_x, int bottom) const {
    const auto block = picture_block(left_x, top, right_x, bottom);
    return clip_bytes(static_cast<std::uint32_t>(block.size() + 2), block);
  }
  static std::vector<std::uint8_t> without_trailing_bytes(std::vector<std::uint8_t> file) {
    if (file.size() >= 2) file.resize(file.size() - 2);
    return file;
  }
};

TEST_F(SavebgiTest, EscInWaitingEndsTheCallWithNothingWritten) {
  pc::HeadlessHost h;
  h.type("\x1b");
  const Outcome o = select(h);
  EXPECT_TRUE(o.returned);
  EXPECT_EQ(o.escape, 0);
  EXPECT_TRUE(o.hidden_once);
  EXPECT_TRUE(same_screen(picture(), o.screen));
  EXPECT_TRUE(o.files.empty());
}

TEST_F(SavebgiTest, AnotherKeyInWaitingIsConsumedAndNothingElseHappens) {
  pc::HeadlessHost h;
  h.type("a ").key(*pc::key_word_for(pc::ExtendedKey::up)).key(*pc::key_word_for(pc::ExtendedKey::f1));
  h.at_call(1'000).type("\x1b");
  std::uint64_t calls = 0;
  std::size_t keys_left = 99;
  Outcome o;
  h.set_idle_poll_limit(100'000);
  run_headless(h, [&] {
    start_graphics();
    savebgi(&o.escape);
    calls = pc::machine().clock.service_calls();
    keys_left = pc::machine().keyboard.size();
    o.screen = screen();
    return 0;
  });
  EXPECT_EQ(o.escape, 0);
  EXPECT_GT(calls, 1'000u);  // the other keys did not end the call; Esc did
  EXPECT_EQ(keys_left, 0u);
  EXPECT_TRUE(same_screen(picture(), o.screen));
  EXPECT_TRUE(files().empty());
}

TEST_F(SavebgiTest, AKeyTypedDuringABandIsReadAfterTheCancel) {
  pc::HeadlessHost h;
  drag(h, 0, {50, 50}, {90, 80});
  h.at_call(100).type("\x1b");
  click(h, 200, right);
  const Outcome o = select(h);
  EXPECT_TRUE(o.returned);
  EXPECT_EQ(o.escape, 0);
  EXPECT_TRUE(o.hidden_once);
  EXPECT_TRUE(same_screen(picture(), o.screen));
  EXPECT_TRUE(o.files.empty());
}

TEST_F(SavebgiTest, PressAndReleaseWithoutMovingThenRightDrawsNothing) {
  pc::HeadlessHost h;
  click(h, 0, left);
  click(h, 100, right);
  h.at_call(200).type("\x1b");
  bool drawn = true;
  std::int16_t escape = 1;
  run_headless(h, [&] {
    start_graphics();
    pc::machine().video.take_changed_rects();
    savebgi(&escape);
    drawn = pc::machine().video.changed();
    return 0;
  });
  EXPECT_EQ(escape, 0);
  EXPECT_FALSE(drawn);
}

// Outlines, drawn (the run closed while one is on the screen) and erased (thrown away with
// the right button, then Esc). The save-under of the largest ones would not fit one block.
TEST_F(SavebgiTest, OutlinesAreDrawnOverThePictureAndErasedExactly) {
  struct Case {
    const char* name;
    Point anchor;
    std::vector<Point> moves;
    Point drawn;  // the outline's second corner at the end
  };
  const Case cases[] = {
      {"from top-left", {20, 30}, {{80, 70}}, {80, 70}},
      {"from bottom-right", {80, 70}, {{20, 30}}, {20, 30}},
      {"from bottom-left", {20, 70}, {{80, 30}}, {80, 30}},
      {"from top-right", {80, 30}, {{20, 70}}, {20, 70}},
      {"zero width", {50, 50}, {{50, 90}}, {50, 90}},
      {"zero height", {50, 50}, {{90, 50}}, {90, 50}},
      {"one pixel", {50, 50}, {{60, 60}, {50, 50}}, {50, 50}},
      {"largest", {0, 0}, {{634, 344}}, {634, 344}},
      {"largest, from bottom-right", {634, 344}, {{0, 0}}, {0, 0}},
      {"pointer beyond the range", {600, 300}, {{700, 400}}, {634, 344}},
      {"a path crossing the anchor",
       {300, 170},
       {{400, 250}, {200, 100}, {300, 90}, {301, 400}, {0, 170}, {634, 0}, {310, 180}},
       {310, 180}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto script = [&](pc::HeadlessHost& h) {
      h.at_call(0).move(c.anchor.x, c.anchor.y).press(left).at_call(20).release(left);
      std::uint64_t at = 30;
      for (const Point& p : c.moves) h.at_call(at += 100).move(p.x, p.y);
      return at + 100;
    };
    pc::HeadlessHost drawn;
    drawn.at_call(script(drawn)).close();
    const Outcome shown = select(drawn);
    EXPECT_FALSE(shown.returned);
    EXPECT_TRUE(same_screen(with_outline(c.anchor.x, c.anchor.y, c.drawn.x, c.drawn.y), shown.screen));

    pc::HeadlessHost erased;
    const std::uint64_t end = script(erased);
    click(erased, end, right);
    erased.at_call(end + 100).type("\x1b");
    const Outcome after = select(erased);
    EXPECT_TRUE(after.returned);
    EXPECT_EQ(after.escape, 0);
    EXPECT_TRUE(after.hidden_once);
    EXPECT_EQ(after.graphics_error, graphics_ok);
    EXPECT_TRUE(same_screen(picture(), after.screen));
    EXPECT_TRUE(after.files.empty());
  }
}

TEST_F(SavebgiTest, AConfirmedOutlineSavesItsInsideAndKeysTypedDuringTheBandReachThePrompt) {
  pc::HeadlessHost h;
  drag(h, 0, {10, 10}, {111, 61});
  h.at_call(100).type("pic\nx");
  click(h, confirmable, left);
  const Outcome o = select(h);
  ASSERT_TRUE(o.returned);
  EXPECT_EQ(o.escape, 1);
  EXPECT_TRUE(o.hidden_once);
  EXPECT_TRUE(o.in_graphics);
  const auto file = file_bytes("pic.rvx");
  ASSERT_EQ(file.size(), 2610u);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 4),
            (std::vector<std::uint8_t>{0x2E, 0x0A, 0x00, 0x00}));
  EXPECT_EQ(without_trailing_bytes(file), expected_clip(11, 11, 110, 60));
  EXPECT_NE(o.text.find("Filename : pic\n"), std::string::npos) << o.text;
  EXPECT_NE(o.text.find("File size : 2610\n"), std::string::npos) << o.text;
}

TEST_F(SavebgiTest, CapturesAreTheInsideOfTheOutlineWhicheverCornerItWasDraggedFrom) {
  struct Case {
    const char* name;
    Point anchor, corner;
    int left, top, right, bottom;  // the inside
    std::size_t file_bytes;
  };
  const Case cases[] = {
      {"from top-left", {20, 30}, {80, 70}, 21, 31, 79, 69, 4 + 4 * 8 * 39 + 6},
      {"from bottom-right", {80, 70}, {20, 30}, 21, 31, 79, 69, 4 + 4 * 8 * 39 + 6},
      {"from bottom-left", {20, 70}, {80, 30}, 21, 31, 79, 69, 4 + 4 * 8 * 39 + 6},
      {"from top-right", {80, 30}, {20, 70}, 21, 31, 79, 69, 4 + 4 * 8 * 39 + 6},
      {"318 x 298", {0, 0}, {319, 299}, 1, 1, 318, 298, 47'690},
      {"the largest block, 633 x 204", {0, 0}, {634, 205}, 1, 1, 633, 204, 65'290},
      {"one pixel", {2, 2}, {0, 0}, 1, 1, 1, 1, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::HeadlessHost h;
    drag(h, 0, c.anchor, c.corner);
    h.at_call(100).type("clip\nx");
    click(h, confirmable, left);
    const Outcome o = select(h);
    EXPECT_TRUE(o.returned);
    EXPECT_EQ(o.escape, 1);
    EXPECT_TRUE(o.hidden_once);
    const auto file = file_bytes("clip.rvx");
    EXPECT_EQ(file.size(), c.file_bytes);
    EXPECT_EQ(without_trailing_bytes(file), expected_clip(c.left, c.top, c.right, c.bottom));
    std::filesystem::remove("clip.rvx");
  }
}

// Left held from the anchoring press on. Calls 5-7 anchor at (10, 10); band pass 1 (calls
// 8-12) moves the outline to (60, 40); every later pass is three calls, so pass 10,000 is
// Get_XY at 30,007, Left_Pressed at 30,008 and the fresh Get_XY at 30,009. The pointer reaches
// (111, 61) at that last read and the button is let go right after: confirming one pass early
// would capture up to (60, 40), one pass late not at all.
TEST_F(SavebgiTest, TheHeldButtonConfirmsAtBandPassTenThousandWithThePointerThen) {
  pc::HeadlessHost h;
  h.at_call(0).move(10, 10).press(left);
  h.at_call(8).move(60, 40);
  h.at_call(100).type("pic\nx");
  h.at_call(30'009).move(111, 61);
  h.at_call(30'010).release(left);
  const Outcome o = select(h);
  ASSERT_TRUE(o.returned);
  EXPECT_TRUE(o.hidden_once);
  EXPECT_EQ(without_trailing_bytes(file_bytes("pic.rvx")), expected_clip(11, 11, 110, 60));
}

// Once armed the confirmation stays armed: the counter stops at 11,000 rather than running on
// and wrapping past 65,535 band passes.
TEST_F(SavebgiTest, ALongBandStillConfirms) {
  pc::HeadlessHost h;
  drag(h, 0, {10, 10}, {111, 61});
  h.at_call(100).type("pic\nx");
  // One pass of three calls sees the short press, whichever of them it arrives at.
  h.at_call(3 * 70'000).press(left).at_call(3 * 70'000 + 3).release(left);
  const Outcome o = select(h);
  ASSERT_TRUE(o.returned);
  EXPECT_EQ(without_trailing_bytes(file_bytes("pic.rvx")), expected_clip(11, 11, 110, 60));
}

// A new band after a cancel counts from 1 again: its held anchoring press must not confirm it
// at once (that would be a selection with no inside).
TEST_F(SavebgiTest, AfterACancelTheNextBandCountsAgain) {
  pc::HeadlessHost h;
  drag(h, 0, {200, 200}, {250, 250});
  click(h, 45'000, right);
  h.at_call(45'100).move(10, 10).press(left);
  h.at_call(45'200).move(60, 40);
  h.at_call(45'300).type("pic\nx");
  h.at_call(60'000).move(111, 61);
  h.at_call(80'000).release(left);
  const Outcome o = select(h);
  ASSERT_TRUE(o.returned);
  EXPECT_EQ(without_trailing_bytes(file_bytes("pic.rvx")), expected_clip(11, 11, 110, 60));
}

// Both buttons pressed together after the delay: the host hands the left press on first and
// the right one only after the next read, so whichever call of a band pass (Get_XY,
// Left_Pressed, Right_Pressed: three calls while the pointer stays) they arrive at, and
// whichever press the host listed first, the left test confirms before any right test sees
// the right button, and the rectangle is captured.
TEST_F(SavebgiTest, LeftAndRightTogetherCaptureAtEveryCallOfAPassInEitherOrder) {
  for (const bool right_first : {false, true}) {
    for (std::uint64_t phase = 0; phase < 6; ++phase) {
      SCOPED_TRACE(std::string(right_first ? "right first" : "left first") + ", at call +" + std::to_string(phase));
      std::filesystem::remove("pic.rvx");
      pc::HeadlessHost h;
      drag(h, 0, {10, 10}, {111, 61});
      h.at_call(100).type("pic\nx");
      h.at_call(confirmable + phase).press(right_first ? right : left).press(right_first ? left : right);
      h.at_call(confirmable + 10).release(left).release(right);
      const Outcome o = select(h);
      EXPECT_TRUE(o.returned);
      EXPECT_EQ(o.escape, 1);
      EXPECT_EQ(without_trailing_bytes(file_bytes("pic.rvx")), expected_clip(11, 11, 110, 60));
    }
  }
}

// Selections that cannot be one block: a notice on the text screen until a key, the picture
// back as it was, nothing written, and selection goes on (here until Esc).
TEST_F(SavebgiTest, SelectionsThatCannotBeSavedAreRefusedWithANotice) {
  const std::string no_inside =
      "Nothing to save: this outline has no inside.\nIts corners must be at least 2 pixels apart.";
  struct Case {
    const char* name;
    Point anchor;
    std::vector<Point> moves;
    std::string message;
  };
  const Case cases[] = {
      {"the largest outline",
       {0, 0},
       {{634, 344}},
       "Selection too large to save: 633 x 343 pixels need 109,766 bytes;\n"
       "the limit is 65,535 bytes. Choose a smaller rectangle."},
      {"one row too many",
       {634, 206},
       {{0, 0}},
       "Selection too large to save: 633 x 205 pixels need 65,606 bytes;\n"
       "the limit is 65,535 bytes. Choose a smaller rectangle."},
      {"corners one column apart", {10, 10}, {{11, 60}}, no_inside},
      {"corners one row apart", {10, 10}, {{60, 11}}, no_inside},
      {"corners on one column at the edge", {0, 0}, {{0, 60}}, no_inside},
      {"never moved", {40, 40}, {}, no_inside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::HeadlessHost h;
    h.at_call(0).move(c.anchor.x, c.anchor.y).press(left).at_call(20).release(left);
    std::uint64_t at = 30;
    for (const Point& p : c.moves) h.at_call(at += 100).move(p.x, p.y);
    // A key typed during the band stays for the selection: the notice waits for a key of its
    // own ("n"), then the queued Esc ends the call (had the Esc dismissed the notice, the call
    // would never end).
    h.at_call(at + 100).type("\x1b");
    click(h, confirmable, left);
    h.at_call(confirmable + 500).type("n");
    const Outcome o = select(h);
    EXPECT_TRUE(o.returned);
    EXPECT_EQ(o.escape, 0);
    EXPECT_TRUE(o.hidden_once);
    EXPECT_TRUE(o.in_graphics);
    EXPECT_EQ(o.graphics_error, graphics_ok);
    EXPECT_TRUE(same_screen(picture(), o.screen));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(o.palette[i], fixed_display_palette.colors[i]) << "register " << i;
    EXPECT_NE(o.text.find("\n" + c.message + "\n\npress any key to continue\n"), std::string::npos) << o.text;
    EXPECT_TRUE(o.files.empty());
  }
}

TEST_F(SavebgiTest, AfterARefusalTheNextSelectionIsSaved) {
  pc::HeadlessHost h;
  drag(h, 0, {0, 0}, {634, 344});
  click(h, confirmable, left);
  h.at_call(confirmable + 500).type("k");  // dismisses the notice
  drag(h, confirmable + 1'000, {10, 10}, {111, 61});
  h.at_call(confirmable + 1'100).type("pic\nx");
  click(h, 2 * confirmable, left);
  const Outcome o = select(h);
  ASSERT_TRUE(o.returned);
  EXPECT_EQ(o.escape, 1);
  EXPECT_TRUE(o.hidden_once);
  EXPECT_EQ(without_trailing_bytes(file_bytes("pic.rvx")), expected_clip(11, 11, 110, 60));
  EXPECT_EQ(o.files, std::set<std::string>{"pic.rvx"});
}

}  // namespace

// Each outline drawn is told beside the screen: the inside's size, the clip's bytes (the file
// the summary then shows, or the length the refusal names) and whether it fits; when the
// outline ends, by a cancel or a confirmation, the readout goes. The screen shows none of it
// (the outline tests above compare every pixel).
TEST_F(SavebgiTest, EachOutlineIsToldBesideTheScreenAndTheReadoutEndsWithIt) {
  using Readout = pc::SelectionReadout;
  using Readouts = std::vector<std::optional<Readout>>;
  const Readout first{"100 x 50 pixels, 2,610 bytes: fits in one clip", true};
  const Readout too_large{"623 x 333 pixels need 103,902 bytes: too large for one clip (at most 65,535)", false};
  const Readout no_inside{"no inside: the corners must be at least 2 pixels apart", false};
  const Readout one_row_too_many{"633 x 205 pixels need 65,606 bytes: too large for one clip (at most 65,535)", false};
  const Readout second{"522 x 144 pixels, 38,026 bytes: fits in one clip", true};

  pc::HeadlessHost h;
  drag(h, 0, {10, 10}, {111, 61});
  h.at_call(200).move(634, 344).at_call(300).move(11, 60);
  click(h, 400, right);
  drag(h, 1'000, {634, 206}, {0, 0});
  h.at_call(1'100).move(111, 61);
  h.at_call(1'200).type("pic\nx");
  click(h, confirmable, left);
  const Outcome o = select(h);
  ASSERT_TRUE(o.returned);
  EXPECT_EQ(h.selections(),
            (Readouts{first, too_large, no_inside, std::nullopt, one_row_too_many, second, std::nullopt}));
  EXPECT_EQ(file_bytes("pic.rvx").size(), 38'026u);
  EXPECT_NE(o.text.find("File size : 38026\n"), std::string::npos) << o.text;
}
