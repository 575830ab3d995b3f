/*
 * Pins down how keystrokes become 16-bit key words and how those words wait in the keyboard queue.
 * The queue is tried first by itself, then through bioskey on a machine whose host types text. The
 * table tests that follow use no queue: they ask the encoding functions for the word of a key with
 * a given shift state. In these words the low byte is the character code and the high byte the
 * scan code, and that split is what tells an extended key from a typed character.
 */
#include "pc/keyboard.hpp"

#include <gtest/gtest.h>

#include "support/machine_fixture.hpp"

// A full queue refuses the new key and leaves the older ones alone: after the failed push of 16,
// the words 1 to 15 still come out in the order they went in. Taking from an empty queue gives an
// empty optional, not a zero word.
TEST(BiosKeyboard, HoldsFifteenKeysInOrderAndDropsTheSixteenth) {
  pc::BiosKeyboard keyboard;
  for (std::uint16_t k = 1; k <= 15; ++k) EXPECT_TRUE(keyboard.push(k));
  EXPECT_FALSE(keyboard.push(16));
  for (std::uint16_t k = 1; k <= 15; ++k) EXPECT_EQ(keyboard.take(), k);
  EXPECT_FALSE(keyboard.take().has_value());
}

using BioskeyTest = MachineTest;

// Argument 1 looks and argument 0 removes, so two looks in a row see the same 'a'. An empty queue
// answers a look with 0. The take is compared as a whole word, which covers the scan code as well
// as the character.
TEST_F(BioskeyTest, PeekLeavesTheKeyAndTakeRemovesIt) {
  EXPECT_EQ(bioskey(1), 0);
  host.type("a");
  EXPECT_EQ(bioskey(1) & 0xFF, 'a');
  EXPECT_EQ(bioskey(1) & 0xFF, 'a');
  EXPECT_EQ(bioskey(0), pc::key_word_for_char('a'));
  EXPECT_EQ(bioskey(1), 0);
}

TEST_F(BioskeyTest, ControlKeysHaveTheirBiosCodes) {
  // The hex escape ends at the next backslash, so this is three characters: 27, 13 and 8.
  host.type("\x1b\r\b");
  EXPECT_EQ(bioskey(0) & 0xFF, 27);
  EXPECT_EQ(bioskey(0) & 0xFF, 13);
  EXPECT_EQ(bioskey(0) & 0xFF, 8);
}

TEST(ExtendedKeys, QueueCodeZeroOrE0hWithThePcScanCode) {
  using pc::ExtendedKey;
  using pc::KeyBlock;
  using pc::KeyShift;
  struct Case {
    ExtendedKey key;
    KeyBlock block;
    KeyShift shift;
    // Empty when the combination queues no key word at all.
    std::optional<std::uint16_t> word;
  };
  const Case cases[] = {
      {ExtendedKey::f1, KeyBlock::grey, KeyShift::none, 0x3B00},
      {ExtendedKey::f10, KeyBlock::grey, KeyShift::none, 0x4400},
      {ExtendedKey::f11, KeyBlock::grey, KeyShift::none, 0x8500},
      {ExtendedKey::f12, KeyBlock::grey, KeyShift::none, 0x8600},
      {ExtendedKey::f1, KeyBlock::grey, KeyShift::shift, 0x5400},
      {ExtendedKey::f1, KeyBlock::grey, KeyShift::ctrl, 0x5E00},
      {ExtendedKey::f1, KeyBlock::grey, KeyShift::alt, 0x6800},
      {ExtendedKey::f12, KeyBlock::grey, KeyShift::alt, 0x8C00},
      {ExtendedKey::up, KeyBlock::grey, KeyShift::none, 0x48E0},
      {ExtendedKey::up, KeyBlock::keypad, KeyShift::none, 0x4800},
      {ExtendedKey::down, KeyBlock::grey, KeyShift::none, 0x50E0},
      {ExtendedKey::left, KeyBlock::grey, KeyShift::none, 0x4BE0},
      {ExtendedKey::right, KeyBlock::keypad, KeyShift::none, 0x4D00},
      {ExtendedKey::insert, KeyBlock::grey, KeyShift::none, 0x52E0},
      {ExtendedKey::delete_key, KeyBlock::grey, KeyShift::none, 0x53E0},
      {ExtendedKey::delete_key, KeyBlock::keypad, KeyShift::none, 0x5300},
      {ExtendedKey::home, KeyBlock::grey, KeyShift::none, 0x47E0},
      {ExtendedKey::end, KeyBlock::grey, KeyShift::none, 0x4FE0},
      {ExtendedKey::page_up, KeyBlock::grey, KeyShift::none, 0x49E0},
      {ExtendedKey::page_down, KeyBlock::keypad, KeyShift::none, 0x5100},
      {ExtendedKey::left, KeyBlock::grey, KeyShift::shift, 0x4BE0},  // Shift does not change a grey key
      {ExtendedKey::left, KeyBlock::grey, KeyShift::ctrl, 0x73E0},
      {ExtendedKey::page_up, KeyBlock::keypad, KeyShift::ctrl, 0x8400},
      {ExtendedKey::up, KeyBlock::grey, KeyShift::alt, 0x9800},          // with Alt a grey key has code 0
      {ExtendedKey::up, KeyBlock::keypad, KeyShift::alt, std::nullopt},  // Alt and the keypad compose a character
  };
  for (const Case& c : cases) {
    // Scoped enumerations have no stream output of their own, hence the casts; a failing row is
    // identified by its three numbers.
    EXPECT_EQ(pc::key_word_for(c.key, c.block, c.shift), c.word)
        << static_cast<int>(c.key) << " " << static_cast<int>(c.block) << " " << static_cast<int>(c.shift);
  }
}

// The low byte alone cannot decide: E0h is also a character code. 0x48E0 is an extended key
// because a scan code accompanies the E0h, while 0x00E0 has none.
TEST(ExtendedKeys, AreToldFromCharactersByTheirCodeAndScanCode) {
  EXPECT_TRUE(pc::is_extended_key(0x3B00));
  EXPECT_TRUE(pc::is_extended_key(0x48E0));
  EXPECT_FALSE(pc::is_extended_key(0x00E0));  // α typed: code E0h, no scan code
  EXPECT_FALSE(pc::is_extended_key(pc::key_word_for_char('a')));
  EXPECT_FALSE(pc::is_extended_key(pc::key_escape));
}

TEST(KeyChords, CtrlAndAltWithALetterDigitOrBracketAsTheBiosQueuesThem) {
  struct Case {
    char key;
    pc::KeyShift shift;
    // For Ctrl the low byte is the key's character with only its low five bits kept: '[' is 0x5B
    // and gives 0x1B. Ctrl with 2 is a real key whose character code is 0, which differs from an
    // empty result.
    std::optional<std::uint16_t> word;
  };
  const Case cases[] = {
      // clang-format off
      {'a', pc::KeyShift::alt, 0x1E00},   // no character, the key's scan code
      {'z', pc::KeyShift::alt, 0x2C00},
      {'1', pc::KeyShift::alt, 0x7800},   // the digit row's own Alt codes
      {'9', pc::KeyShift::alt, 0x8000},
      {'0', pc::KeyShift::alt, 0x8100},
      {'[', pc::KeyShift::alt, 0x1A00},
      {'a', pc::KeyShift::ctrl, 0x1E01},
      {'h', pc::KeyShift::ctrl, 0x2308},  // Backspace's code
      {'m', pc::KeyShift::ctrl, 0x320D},  // Enter's code
      {'z', pc::KeyShift::ctrl, 0x2C1A},
      {'[', pc::KeyShift::ctrl, 0x1A1B},  // Esc's code
      {'\\', pc::KeyShift::ctrl, 0x2B1C},
      {']', pc::KeyShift::ctrl, 0x1B1D},
      {'2', pc::KeyShift::ctrl, 0x0300},
      {'6', pc::KeyShift::ctrl, 0x071E},
      {'1', pc::KeyShift::ctrl, std::nullopt},
      {'a', pc::KeyShift::none, std::nullopt},
      {'a', pc::KeyShift::shift, std::nullopt},
      {';', pc::KeyShift::ctrl, std::nullopt},
      // clang-format on
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::key_word_for_chord(c.key, c.shift), c.word) << c.key << " shift " << int(c.shift);
  // An Alt chord is a key without a character; a Ctrl chord is its control character.
  EXPECT_TRUE(pc::is_extended_key(*pc::key_word_for_chord('q', pc::KeyShift::alt)));
  // Ctrl with q carries character code 17, so it counts as a character although it was made by a
  // chord.
  EXPECT_FALSE(pc::is_extended_key(*pc::key_word_for_chord('q', pc::KeyShift::ctrl)));
}
