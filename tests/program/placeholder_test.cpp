// Placeholder so the program test binary exists until the program tests land.
#include <gtest/gtest.h>
TEST(ProgramTests, Placeholder) { SUCCEED(); }
