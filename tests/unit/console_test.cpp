#include "pc/console.hpp"

#include <gtest/gtest.h>

#include "pc/halt.hpp"
#include "pc/keyboard.hpp"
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

// A key without a character comes in two calls, its code (0, or E0h for a grey key) and then
// its scan code, as the DOS console gave it.
TEST_F(WindowConsoleTest, GetchGivesAKeyWithoutACharacterInTwoCalls) {
  host.key(*pc::key_word_for(pc::ExtendedKey::f1))
      .key(*pc::key_word_for(pc::ExtendedKey::up))
      .type("\xCE\xB1");  // α, code E0h: one call
  EXPECT_EQ(pc::dos_getch(), 0);
  EXPECT_EQ(pc::dos_getch(), 0x3B);
  EXPECT_EQ(pc::dos_getch(), 0xE0);
  EXPECT_EQ(pc::dos_getch(), 0x48);
  EXPECT_EQ(pc::dos_getch(), 0xE0);
  EXPECT_EQ(machine.keyboard.size(), 0u);
}

// The scan code is for a getch that follows at once: after the program has gone on to other
// input it would be a key nobody pressed (a notice dismissed by itself).
TEST_F(WindowConsoleTest, AScanCodeNotAskedForAtOnceIsForgotten) {
  host.key(*pc::key_word_for(pc::ExtendedKey::f1)).type("q");
  EXPECT_EQ(pc::dos_getch(), 0);
  EXPECT_EQ(bioskey(1) & 0xFF, 'q');
  EXPECT_EQ(pc::dos_getch(), 'q');
  host.key(*pc::key_word_for(pc::ExtendedKey::f2)).type("w\n");
  EXPECT_EQ(pc::dos_getch(), 0);
  std::string word;
  ASSERT_TRUE(pc::dos_read_word(word));
  EXPECT_EQ(word, "w");
}

TEST_F(WindowConsoleTest, WordReadIgnoresKeysWithoutACharacterAndKeepsCodePageLetters) {
  using pc::ExtendedKey;
  using pc::KeyBlock;
  host.type("ab");
  for (const ExtendedKey key : {ExtendedKey::delete_key, ExtendedKey::left, ExtendedKey::insert, ExtendedKey::f5})
    host.key(*pc::key_word_for(key, KeyBlock::grey)).key(*pc::key_word_for(key, KeyBlock::keypad));
  host.type("caf\xC3\xA9 \xCE\xB1\n");
  std::string word;
  ASSERT_TRUE(pc::dos_read_word(word));
  EXPECT_EQ(word, "abcaf\x82");
  ASSERT_TRUE(pc::dos_read_word(word));
  EXPECT_EQ(word, "\xE0");
  EXPECT_EQ(row(0), "abcaf\x82 \xE0");  // the cells hold the codes, drawn with their glyphs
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
