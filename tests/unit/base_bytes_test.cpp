// The result type, the reading cursor and the writer under every binary format.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_reader.hpp"
#include "base/byte_writer.hpp"
#include "base/expected.hpp"

namespace {

// Pins down the contract the reader and writer rest on: a result holds a value or a text, and ok()
// tells which, so it is asserted before value() or error() is looked at.
TEST(Expected, CarriesAValueOrAReason) {
  const base::Expected<int> value = 7;
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value.value(), 7);
  const auto failed = base::Expected<int>::failure("no value");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "no value");
  // A failure passes on unchanged to a result of another type, the void form included.
  const base::Expected<std::string> passed = failed.failed();
  EXPECT_EQ(passed.error(), "no value");
  // With no value to carry, a default-constructed Expected<void> means success.
  const base::Expected<void> done;
  EXPECT_TRUE(done.ok());
  const base::Expected<void> not_done = failed.failed();
  ASSERT_FALSE(not_done.ok());
  EXPECT_EQ(not_done.error(), "no value");
}

// One array serves two cursors. The first takes 1 + 2 bytes and leaves 4 for the u32 read near the
// end, so the failure on the other cursor is shown not to touch it.
TEST(ByteReader, ReadsLittleEndianFieldsAndRefusesToReadPastTheEnd) {
  constexpr std::array<std::uint8_t, 7> bytes = {0x42, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12};
  base::ByteReader in(bytes);
  EXPECT_EQ(in.u8().value(), 0x42);
  EXPECT_EQ(in.u16().value(), 0x1234);
  EXPECT_EQ(in.remaining(), 4u);
  // A read wider than what remains fails and moves nothing; the bytes are still there after it.
  base::ByteReader short_of{std::span(bytes).first(6)};
  // Skipping 3 of the 6 bytes leaves 3, one too few for a u32 but enough for a u16.
  ASSERT_TRUE(short_of.skip(3).ok());
  const auto too_wide = short_of.u32();
  ASSERT_FALSE(too_wide.ok());
  EXPECT_EQ(too_wide.error(), "4 bytes wanted at offset 3, but the data ends at 6");
  EXPECT_EQ(short_of.position(), 3u);
  EXPECT_EQ(short_of.u16().value(), 0x5678);
  EXPECT_EQ(in.u32().value(), 0x12345678u);
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_FALSE(in.u8().ok());
  EXPECT_FALSE(in.bytes(1).ok());
  // Asking for nothing succeeds even at the end, so an empty run of bytes needs no special case in
  // a caller.
  EXPECT_TRUE(in.bytes(0).ok());
}

// The fields' own widths set the record's size: 2 + 4 = 6 bytes.
TEST(ByteReader, ReadsARecordWholeOrNotAtAll) {
  constexpr std::array<std::uint8_t, 6> bytes = {1, 0, 2, 0, 0, 0};
  std::uint16_t first = 9;
  std::uint32_t second = 9;
  base::ByteReader whole(bytes);
  ASSERT_TRUE(whole.read_fields(first, second).ok());
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2u);

  base::ByteReader cut{std::span(bytes).first(5)};
  // The 9s are marks. With 5 bytes the u16 alone would fit, so a first still equal to 9 shows that
  // the whole width is checked before anything is stored.
  first = second = 9;
  EXPECT_FALSE(cut.read_fields(first, second).ok());
  EXPECT_EQ(first, 9);
  EXPECT_EQ(cut.position(), 0u);
}

TEST(ByteWriter, WritesWhatTheReaderReads) {
  base::ByteWriter out;
  // The calls chain, and each appends: 1 + 2 + 4 + 2 + 2 = 11 bytes, with multi-byte values least
  // significant byte first.
  out.u8(0xAB).u16(0x1234).u32(0xDEADBEEF).bytes(std::vector<std::uint8_t>{7, 8}).fill(2, 0xEE);
  const std::vector<std::uint8_t> expected = {0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 7, 8, 0xEE, 0xEE};
  EXPECT_EQ(std::vector<std::uint8_t>(out.written().begin(), out.written().end()), expected);
  base::ByteReader in(out.written());
  EXPECT_EQ(in.u8().value(), 0xAB);
  EXPECT_EQ(in.u16().value(), 0x1234);
  EXPECT_EQ(in.u32().value(), 0xDEADBEEFu);
}

}  // namespace
