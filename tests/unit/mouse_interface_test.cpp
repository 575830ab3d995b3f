// The seventeen mouse functions against a recording stand-in hooked into the interrupt 33h
// vector: which service each asks for, which request members it sets (the others must stay
// as a fresh record has them), and what it makes of the replies it is given.
#include "mouse/mouse.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "pc/registers.hpp"
#include "support/machine_fixture.hpp"

namespace {

// The four registers the mouse services use, for a request or a reply. Members left out of a table
// row are 0, as in a fresh register record, so an expected {3} also demands that bx, cx and dx
// were not set.
struct Words {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

// A reply that no function should ever pass on: for the ones that read none.
constexpr Words noise{0xA5A5, 0x5A5A, 0x1234, 0x4321};

struct Case {
  const char* name;
  Words reply;                             // what the stand-in answers
  // Held as a callable because the reply has to be in place before the mouse function runs.
  std::function<std::vector<int>()> call;  // the function's result, then its outputs
  Words request;                           // the request expected
  std::vector<int> result;
};

class MouseInterfaceTest : public MachineTest {
 protected:
  MouseInterfaceTest() {
    // Records a copy of the request before it writes the reply. The order matters when the caller
    // uses one record for both, since the reply would otherwise overwrite what is to be checked.
    machine.mouse_interrupt_vector = [this](const REGS& request, REGS& reply) {
      requests.push_back(request.x);
      reply.x.ax = given.ax;
      reply.x.bx = given.bx;
      reply.x.cx = given.cx;
      reply.x.dx = given.dx;
    };
  }

  // Plays each row in turn: forget earlier requests, set the reply, make the call, then compare
  // the results, the request and the clock. si, di and cflag have no place in the tables and must
  // be 0 for every function.
  void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      requests.clear();
      given = c.reply;
      const std::uint64_t calls_before = machine.clock.service_calls();
      EXPECT_EQ(c.call(), c.result);
      // Stops here on failure, because taking the front of an empty list below would be undefined.
      ASSERT_EQ(requests.size(), 1u) << "exactly one request";
      const WORDREGS& r = requests.front();
      EXPECT_EQ(r.ax, c.request.ax) << "service";
      EXPECT_EQ(r.bx, c.request.bx);
      EXPECT_EQ(r.cx, c.request.cx);
      EXPECT_EQ(r.dx, c.request.dx);
      EXPECT_EQ(r.si, 0);
      EXPECT_EQ(r.di, 0);
      EXPECT_EQ(r.cflag, 0);
      EXPECT_EQ(machine.clock.service_calls(), calls_before + 1) << "one service call on the clock";
    }
  }

  std::vector<WORDREGS> requests;
  // The reply for the next request; run replaces it before each call.
  Words given;
};

// The result of a function that returns nothing, compared with a row's empty list.
std::vector<int> none() { return {}; }

// Wraps a function without arguments so that its single return value becomes a one-element list.
// The callable is copied into the closure and may outlive the expression that made it.
template <typename F>
std::function<std::vector<int>()> value_of(F f) {
  return [f] { return std::vector<int>{f()}; };
}

std::function<std::vector<int>()> position(void (*get)(std::int16_t*, std::int16_t*)) {
  return [get] {
    // The odd starting value makes an output that was never written stand out from the replies in
    // the tables.
    std::int16_t x = -99, y = -99;
    get(&x, &y);
    return std::vector<int>{x, y};
  };
}

using RecordFunction = std::int16_t (*)(std::int16_t, std::int16_t*, std::int16_t*, std::int16_t*);
// Lists the values in the order state, counter, x, y, which is the order ax, bx, cx, dx of the
// reply.
std::function<std::vector<int>()> record(RecordFunction f, std::int16_t button) {
  return [f, button] {
    std::int16_t counter = -99, x = -99, y = -99;
    const std::int16_t state = f(button, &counter, &x, &y);
    return std::vector<int>{state, counter, x, y};
  };
}

}  // namespace

// Reset turns any non-zero ax into 1. The button count lets through only 2 and 3 and answers 0 for
// the rest; it looks at the whole word, since 0x0103 gives 0 although its low byte is 3. Asking
// for the count sends service 0 as well, so it resets the driver too.
TEST_F(MouseInterfaceTest, ResetAndButtonCount) {
  run({
      {"Reset, mouse present", {0xFFFF, 2}, value_of(Reset), {0}, {1}},
      {"Reset, any non-zero ax", {0x0001, 0}, value_of(Reset), {0}, {1}},
      {"Reset, no mouse", {0, 0}, value_of(Reset), {0}, {0}},
      {"Get_Button_Num, 0 buttons", {0xFFFF, 0}, value_of(Get_Button_Num), {0}, {0}},
      {"Get_Button_Num, 2 buttons", {0xFFFF, 2}, value_of(Get_Button_Num), {0}, {2}},
      {"Get_Button_Num, 3 buttons", {0xFFFF, 3}, value_of(Get_Button_Num), {0}, {3}},
      {"Get_Button_Num, 0xFFFF", {0xFFFF, 0xFFFF}, value_of(Get_Button_Num), {0}, {0}},
      {"Get_Button_Num, 1 button", {0xFFFF, 1}, value_of(Get_Button_Num), {0}, {0}},
      {"Get_Button_Num, 0x0103", {0xFFFF, 0x0103}, value_of(Get_Button_Num), {0}, {0}},
  });
}

// The noise reply would show up if either function passed something on, and the request must hold
// nothing but the service number.
TEST_F(MouseInterfaceTest, ShowAndHideSetOnlyTheService) {
  run({
      {"Show_Mouse",
       noise,
       [] {
         Show_Mouse();
         return none();
       },
       {1},
       {}},
      {"Hide_Mouse",
       noise,
       [] {
         Hide_Mouse();
         return none();
       },
       {2},
       {}},
  });
}

// The result is the masked bit and not a plain 1: right gives 2 and middle gives 4. Callers can
// test it for non-zero but cannot compare it with 1. Other bits have no influence, as the row with
// all bits set shows.
TEST_F(MouseInterfaceTest, ButtonTestsReturnTheBitItself) {
  run({
      {"Left, both down", {0, 3}, value_of(Left_Pressed), {3}, {1}},
      {"Right, both down", {0, 3}, value_of(Right_Pressed), {3}, {2}},
      {"Mid, both down", {0, 3}, value_of(Mid_Pressed), {3}, {0}},
      {"Left, middle alone", {0, 4}, value_of(Left_Pressed), {3}, {0}},
      {"Right, middle alone", {0, 4}, value_of(Right_Pressed), {3}, {0}},
      {"Mid, middle alone", {0, 4}, value_of(Mid_Pressed), {3}, {4}},
      {"Left, none", {0, 0}, value_of(Left_Pressed), {3}, {0}},
      {"Mid, every bit set", {0, 0xFFFF}, value_of(Mid_Pressed), {3}, {4}},
      {"Left, ax ignored", {0xFFFF, 0}, value_of(Left_Pressed), {3}, {0}},
  });
}

// Unlike the single-button tests this is an equality, so 1 does not match when both buttons are
// down (3). The 8-bit argument is widened with its sign: -1 becomes 0xFFFF and therefore differs
// from 0x00FF, and -128 becomes 0xFF80.
TEST_F(MouseInterfaceTest, ButtonPressedComparesTheWholeSignExtendedWord) {
  auto pressed = [](std::int8_t b) { return value_of([b] { return Button_Pressed(b); }); };
  run({
      {"1 with both down", {0, 3}, pressed(1), {3}, {0}},
      {"3 with both down", {0, 3}, pressed(3), {3}, {1}},
      {"4 with middle alone", {0, 4}, pressed(4), {3}, {1}},
      {"1 with left alone", {0, 1}, pressed(1), {3}, {1}},
      {"0 with none down", {0, 0}, pressed(0), {3}, {1}},
      {"0 with left down", {0, 1}, pressed(0), {3}, {0}},
      {"-1 against 0xFFFF", {0, 0xFFFF}, pressed(-1), {3}, {1}},
      {"-1 against 0x00FF", {0, 0x00FF}, pressed(-1), {3}, {0}},
      {"-128 against 0xFF80", {0, 0xFF80}, pressed(-128), {3}, {1}},
  });
}

// Text positions are the coordinate divided by 8, plus 1: 639 / 8 is 79, giving column 80. Reply
// words are taken as signed, so 0x8000 reads as -32768.
TEST_F(MouseInterfaceTest, PositionAndTextPosition) {
  run({
      {"Get_XY", {0, 0, 639, 349}, position(Get_XY), {3}, {639, 349}},
      {"Get_XY, signed words", {0, 0, 0xFFFF, 0x8000}, position(Get_XY), {3}, {-1, -32768}},
      {"Get_T_XY at (0, 0)", {0, 0, 0, 0}, position(Get_T_XY), {3}, {1, 1}},
      {"Get_T_XY at (639, 199)", {0, 0, 639, 199}, position(Get_T_XY), {3}, {80, 25}},
      {"Get_T_XY at (7, 8)", {0, 0, 7, 8}, position(Get_T_XY), {3}, {1, 2}},
      // Truncation toward zero: -1 / 8 is 0, -9 / 8 is -1.
      {"Get_T_XY at (-9, -1)", {0, 0, 0xFFF7, 0xFFFF}, position(Get_T_XY), {3}, {0, 1}},
  });
}

// A cell turns into a coordinate by (n - 1) * 8, so 80 gives 632. Cell 0 is not refused: it gives
// -8, sent as 0xFFF8.
TEST_F(MouseInterfaceTest, PlacingThePointer) {
  // The values are bound now and the call is made later by run, once the reply is ready.
  auto set = [](auto f, std::int16_t a, std::int16_t b) {
    return [f, a, b] {
      f(a, b);
      return none();
    };
  };
  run({
      {"Set_XY", noise, set(Set_XY, 100, 50), {4, 0, 100, 50}, {}},
      {"Set_XY, negative", noise, set(Set_XY, -1, -32768), {4, 0, 0xFFFF, 0x8000}, {}},
      {"Set_T_XY (1, 1)", noise, set(Set_T_XY, 1, 1), {4, 0, 0, 0}, {}},
      {"Set_T_XY (80, 25)", noise, set(Set_T_XY, 80, 25), {4, 0, 632, 192}, {}},
      {"Set_T_XY (0, 0)", noise, set(Set_T_XY, 0, 0), {4, 0, 0xFFF8, 0xFFF8}, {}},
      // 16-bit arithmetic: 4096 * 8 wraps to -32768, (-32768 - 1) * 8 to -8.
      {"Set_T_XY wraps", noise, set(Set_T_XY, 4097, -32768), {4, 0, 0x8000, 0xFFF8}, {}},
  });
}

// The wrappers do not check the button number: -1 goes out as 0xFFFF and the driver decides what
// to do with it. Counts come back signed, so 0xFFFF is read as -1. Which_Pressed returns only the
// state from ax and drops the count of 7 in the reply.
TEST_F(MouseInterfaceTest, PressAndReleaseRecords) {
  run({
      {"Pressed_Status left", {1, 2, 30, 40}, record(Pressed_Status, 0), {5, 0}, {1, 2, 30, 40}},
      {"Pressed_Status middle", {4, 0, 0, 0}, record(Pressed_Status, 2), {5, 2}, {4, 0, 0, 0}},
      {"Pressed_Status passes any number",
       {0, 0, 0xFFFF, 0x8000},
       record(Pressed_Status, -1),
       {5, 0xFFFF},
       {0, 0, -1, -32768}},
      {"Pressed_Status, counter as int", {0xFFFF, 0xFFFF, 0, 0}, record(Pressed_Status, 1), {5, 1}, {-1, -1, 0, 0}},
      {"Released_Status right", {0, 1, 5, 6}, record(Released_Status, 1), {6, 1}, {0, 1, 5, 6}},
      {"Released_Status left", {3, 7, 600, 300}, record(Released_Status, 0), {6, 0}, {3, 7, 600, 300}},
      // No button number is set: bx stays as the fresh record has it.
      {"Which_Pressed", {3, 7, 1, 1}, value_of(Which_Pressed), {5}, {3}},
      {"Which_Pressed, none down", {0, 7, 1, 1}, value_of(Which_Pressed), {5}, {0}},
  });
}

// A minimum above the maximum is sent in the order given, and -5 goes out as 0xFFFB. Ordering the
// two ends is left to the driver.
TEST_F(MouseInterfaceTest, RangesGoToTheDriverUntested) {
  auto set = [](auto f, std::int16_t a, std::int16_t b) {
    return [f, a, b] {
      f(a, b);
      return none();
    };
  };
  run({
      {"Set_X_Range", noise, set(Set_X_Range, 0, 634), {7, 0, 0, 634}, {}},
      {"Set_X_Range, min above max", noise, set(Set_X_Range, 634, 0), {7, 0, 634, 0}, {}},
      {"Set_X_Range, negative", noise, set(Set_X_Range, -5, 700), {7, 0, 0xFFFB, 700}, {}},
      {"Set_Y_Range", noise, set(Set_Y_Range, 0, 344), {8, 0, 0, 344}, {}},
      {"Set_Y_Range, min above max", noise, set(Set_Y_Range, 344, 5), {8, 0, 344, 5}, {}},
  });
}

// For an interrupt other than 33h the reply is simply the request's registers: ax changes from
// 0xEEEE to 3. The hooked vector is not called and the clock does not advance.
TEST_F(MouseInterfaceTest, OtherInterruptsReachNoDriverAndCostNothing) {
  REGS in, out;
  in.x.ax = 3;
  in.x.cx = 77;
  out.x.ax = 0xEEEE;
  int86(0x10, &in, &out);
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(out.x.ax, 3);
  EXPECT_EQ(out.x.cx, 77);
  EXPECT_EQ(machine.clock.service_calls(), 0u);
}

TEST_F(MouseInterfaceTest, OneRecordAsRequestAndReplyIsSafe) {
  given = {1, 2, 3, 4};
  REGS both;
  both.x.ax = 5;
  both.x.bx = 2;
  int86(0x33, &both, &both);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests.front().ax, 5);
  EXPECT_EQ(requests.front().bx, 2);
  EXPECT_EQ(both.x.ax, 1);
  EXPECT_EQ(both.x.dx, 4);
}
