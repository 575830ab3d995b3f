// The error texts of the library, file names included.
#include <gtest/gtest.h>

#include "graphics/graphics.hpp"
#include "support/machine_fixture.hpp"

namespace {

using GraphicsErrorText = MachineTest;

TEST_F(GraphicsErrorText, EveryCodeHasItsText) {
  struct Case {
    std::int16_t code;
    const char* text;
  };
  const Case cases[] = {
      {0, "No error"},
      {-1, "(BGI) graphics not installed"},
      {-2, "Graphics hardware not detected"},
      {-3, "Device driver file not found (EGAVGA.BGI)"},
      {-4, "Invalid device driver file (EGAVGA.BGI)"},
      {-5, "Not enough memory to load driver"},
      {-6, "Out of memory in scan fill"},
      {-7, "Out of memory in flood fill"},
      {-8, "Font file not found (TRIP.CHR)"},
      {-9, "Not enough memory to load font"},
      {-10, "Invalid graphics mode for selected driver"},
      {-11, "Graphics error"},
      {-12, "Graphics I/O error"},
      {-13, "Invalid font file (TRIP.CHR)"},
      {-14, "Invalid font number"},
      {-16, "Invalid Printer Initialize"},
      {-17, "Printer Module Not Linked"},
      {-18, "Invalid File Version Number"},
      // Unknown codes: the code as an unsigned 16-bit number.
      {-15, "Graphics error (65521)"},
      {-19, "Graphics error (65517)"},
      {1, "Graphics error (1)"},
      {32767, "Graphics error (32767)"},
      {-32768, "Graphics error (32768)"},
  };
  for (const Case& c : cases) EXPECT_STREQ(grapherrormsg(c.code), c.text) << c.code;
}

}  // namespace

TEST_F(GraphicsErrorText, AnEarlierResultStaysReadableAfterLaterCalls) {
  const char* first = grapherrormsg(graphics_driver_file_not_found);
  const char* second = grapherrormsg(-15);
  // One buffer, overwritten: both pointers read the newest text, neither reads freed memory.
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "Graphics error (65521)");
}
