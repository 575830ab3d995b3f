#include "pc/keyboard.hpp"

#include <gtest/gtest.h>

#include "support/machine_fixture.hpp"

TEST(BiosKeyboard, HoldsFifteenKeysInOrderAndDropsTheSixteenth) {
  pc::BiosKeyboard keyboard;
  for (std::uint16_t k = 1; k <= 15; ++k) EXPECT_TRUE(keyboard.push(k));
  EXPECT_FALSE(keyboard.push(16));
  for (std::uint16_t k = 1; k <= 15; ++k) EXPECT_EQ(keyboard.take(), k);
  EXPECT_FALSE(keyboard.take().has_value());
}

using BioskeyTest = MachineTest;

TEST_F(BioskeyTest, PeekLeavesTheKeyAndTakeRemovesIt) {
  EXPECT_EQ(bioskey(1), 0);
  host.type("a");
  EXPECT_EQ(bioskey(1) & 0xFF, 'a');
  EXPECT_EQ(bioskey(1) & 0xFF, 'a');
  EXPECT_EQ(bioskey(0), pc::key_word_for_char('a'));
  EXPECT_EQ(bioskey(1), 0);
}

TEST_F(BioskeyTest, ControlKeysHaveTheirBiosCodes) {
  host.type("\x1b\r\b");
  EXPECT_EQ(bioskey(0) & 0xFF, 27);
  EXPECT_EQ(bioskey(0) & 0xFF, 13);
  EXPECT_EQ(bioskey(0) & 0xFF, 8);
}
