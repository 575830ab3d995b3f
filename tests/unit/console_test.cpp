#include "pc/console.hpp"

#include <gtest/gtest.h>

#include "pc/halt.hpp"
#include "support/machine_fixture.hpp"

class WindowConsoleTest : public MachineTest {
 protected:
  WindowConsoleTest() {
    host.open_window();
    machine.video.set_mode(pc::VideoMode::text_80x25);
  }
  std::string row(int r) const { return machine.video.text().row_text(r); }
};

TEST_F(WindowConsoleTest, WordReadSkipsBlankLinesEchoesAndKeepsTheRestOfTheLine) {
  host.type("\n   \nfirst second\n");
  std::string word;
  ASSERT_TRUE(pc::dos_read_word(word));
  EXPECT_EQ(word, "first");
  EXPECT_EQ(row(2), "first second");
  // The second word comes from the same typed line, without waiting for more keys.
  ASSERT_TRUE(pc::dos_read_word(word));
  EXPECT_EQ(word, "second");
  EXPECT_TRUE(host.script_done());
}

TEST_F(WindowConsoleTest, TabSeparatesWordsAsABlankDoes) {
  host.type("first\tsecond\n");
  std::string word;
  ASSERT_TRUE(pc::dos_read_word(word));
  EXPECT_EQ(word, "first");
  EXPECT_EQ(row(0), "first second");
  ASSERT_TRUE(pc::dos_read_word(word));
  EXPECT_EQ(word, "second");
}

TEST_F(WindowConsoleTest, BackspaceEditsTheLineOnScreenAndInTheWord) {
  host.type("picx\b\b\bic\n");
  std::string word;
  ASSERT_TRUE(pc::dos_read_word(word));
  EXPECT_EQ(word, "pic");
  EXPECT_EQ(row(0), "pic");
  // Backspace at the start of the line does not reach back past it.
  host.type("\b\bz\n");
  ASSERT_TRUE(pc::dos_read_word(word));
  EXPECT_EQ(word, "z");
}

TEST_F(WindowConsoleTest, GetchTakesOneKeyWithoutEchoAndBypassesTheTypedLine) {
  pc::dos_printf("press any key to continue");
  host.type("q");
  EXPECT_EQ(pc::dos_getch(), 'q');
  EXPECT_EQ(row(0), "press any key to continue");
}

TEST_F(WindowConsoleTest, ClosingTheWindowWhileWaitingEndsTheRunCleanly) {
  host.type("abc").close();
  std::string word;
  try {
    pc::dos_read_word(word);
    FAIL() << "the read returned";
  } catch (const pc::Halt& halt) {
    EXPECT_EQ(halt.status, 0);
  }
  EXPECT_EQ(host.ending(), pc::HeadlessHost::Ending::closed_by_script);
}

TEST_F(WindowConsoleTest, PrintfFormatsIntoTheTextScreen) {
  pc::dos_printf("File size : %lu\n", 2610ul);
  EXPECT_EQ(row(0), "File size : 2610");
}
