// The converter's command line and its refusals, all decided before graphics starts: the
// usage text, files that cannot be opened or are not 16-colour bitmaps, the arguments after
// the first, a machine without a display, and the end of a run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "converter_fixture.hpp"

namespace {

using namespace converter_test;
using test_bmp::IndexGrid;

// The sound file that the refusals start from, so a refused file differs from an accepted one in a
// single respect. The same picture is drawn successfully further down.
std::vector<std::uint8_t> good_bitmap() {
  return test_bmp::bmp_bytes(IndexGrid::of(40, 30, [](int x, int y) { return x + 2 * y + 1; }));
}
std::vector<std::uint8_t> good_bitmap_with(const test_bmp::BmpOptions& options) {
  return test_bmp::bmp_bytes(IndexGrid::of(40, 30, [](int x, int y) { return x + 2 * y + 1; }), options);
}
// The counts used, 18 and 53, both end inside the 54 header bytes: 18 is the 14-byte file header
// plus the 4-byte size field that opens the information header, and 53 is one byte short of whole.
// A count beyond the file's length would append zeros instead of cutting.
std::vector<std::uint8_t> first_bytes(std::size_t count) {
  auto bytes = good_bitmap();
  bytes.resize(count);
  return bytes;
}

// The file is made by a function, not held as ready bytes, so it is written when its own test runs
// and not when the parameter list is built. The reason is the exact text expected after the
// "pixnab: bad.bmp: " prefix.
struct BadFile {
  const char* name;
  std::function<void()> make;  // writes bad.bmp, or leaves it missing
  std::string reason;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadFile;
// without it a failing case would be printed as raw bytes.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

// The cases pass 1, 8 and 24. The 1 also pins the singular wording, "1 bit per pixel" against "8
// bits per pixel".
test_bmp::BmpOptions bits(std::uint16_t count) {
  test_bmp::BmpOptions o;
  o.bit_count = count;
  return o;
}
// Methods 2 and 3 are refused by name, as RLE and bit-field compression; 77 has no name, so its
// message must fall back to the number.
test_bmp::BmpOptions compression(std::uint32_t method) {
  test_bmp::BmpOptions o;
  o.compression = method;
  return o;
}
test_bmp::BmpOptions offset(std::uint32_t bytes) {
  test_bmp::BmpOptions o;
  o.pixel_offset = bytes;
  return o;
}
// BMP words are little-endian, so "BM" is 0x4D42 and the 0x4142 used below reads as "BA": the
// first letter is right and only the second gives the file away.
test_bmp::BmpOptions signature(std::uint16_t word) {
  test_bmp::BmpOptions o;
  o.signature = word;
  return o;
}
void write_bad(const std::vector<std::uint8_t>& bytes) { test_bmp::write_file("bad.bmp", bytes); }

// A row of 40 pixels at 4 bits each takes 20 bytes, already a multiple of 4 and so unpadded; 30
// rows make 600 bytes after the pixel data offset. One more than this total is the smallest offset
// past the end.
const std::size_t good_file_bytes = test_bmp::pixel_data_offset + test_bmp::row_stride_bytes(40) * 30;

// ConverterTest already brings the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring that base in a second time.
class RefusedFileTest : public ConverterTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(RefusedFileTest, OneLineOnStandardErrorStatus1AndNoWindow) {
  GetParam().make();
  pc::HeadlessHost host;
  host.type("\x1b");  // were a window to open, the run would still end
  const Outcome r = run(host, {"bad.bmp"});
  // The whole stream is compared, so a second line or a lost newline fails. The host receives the
  // same text without the newline.
  EXPECT_EQ(r.err, "pixnab: bad.bmp: " + GetParam().reason + "\n");
  // The host is told too, so that one started from a desktop entry can show it.
  EXPECT_EQ(host.refusals(), std::vector<std::string>{"pixnab: bad.bmp: " + GetParam().reason});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.windows_opened, 0);
  EXPECT_TRUE(r.passes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    BadFiles, RefusedFileTest,
    ::testing::Values(
        BadFile{"Missing", [] {}, "No such file or directory"},
        BadFile{"Directory", [] { std::filesystem::create_directory("bad.bmp"); }, "Is a directory"},
        // A named pipe with no writer must be refused at once, not waited on.
        BadFile{"NamedPipe", [] { ASSERT_EQ(mkfifo("bad.bmp", 0600), 0); }, "not a regular file"},
        BadFile{"Empty", [] { write_bad({}); }, "empty file, not a BMP file"},
        BadFile{"OneByte", [] { write_bad({'B'}); }, "not a BMP file (no \"BM\" signature)"},
        BadFile{"EighteenBytes", [] { write_bad(first_bytes(18)); }, "BMP header cut short: 18 of 54 bytes"},
        BadFile{"FiftyThreeBytes", [] { write_bad(first_bytes(53)); }, "BMP header cut short: 53 of 54 bytes"},
        BadFile{"WrongSignature", [] { write_bad(good_bitmap_with(signature(0x4142))); },
                "not a BMP file (no \"BM\" signature)"},
        BadFile{"Text",
                [] {
                  // Six bytes are also too few for a header, yet the signature is what must be
                  // reported: it is judged before the length, as in the OneByte case. Only files
                  // that begin with "BM" get the "cut short" message.
                  write_bad({'h', 'e', 'l', 'l', 'o', '\n'});
                },
                "not a BMP file (no \"BM\" signature)"},
        BadFile{"OldStyleHeader",
                [] {
                  auto bytes = good_bitmap();
                  // Byte 14 is the low byte of the information header's little-endian size, just
                  // after the 14-byte file header; the higher bytes are zero, so the size reads as
                  // 12.
                  bytes[14] = 12;  // the 12-byte header of the oldest bitmaps
                  write_bad(bytes);
                },
                "old-style BMP information header of 12 bytes (40 or more needed)"},
        BadFile{
            "OneBitPerPixel", [] { write_bad(good_bitmap_with(bits(1))); },
            "1 bit per pixel (only 16-colour bitmaps, 4 bits per pixel, can be drawn; convert it with pixprep bmp)"},
        BadFile{
            "EightBitsPerPixel", [] { write_bad(good_bitmap_with(bits(8))); },
            "8 bits per pixel (only 16-colour bitmaps, 4 bits per pixel, can be drawn; convert it with pixprep bmp)"},
        BadFile{
            "TwentyFourBitsPerPixel", [] { write_bad(good_bitmap_with(bits(24))); },
            "24 bits per pixel (only 16-colour bitmaps, 4 bits per pixel, can be drawn; convert it with pixprep bmp)"},
        BadFile{"Rle4", [] { write_bad(good_bitmap_with(compression(2))); },
                "RLE compression (only uncompressed bitmaps can be drawn)"},
        BadFile{"BitFields", [] { write_bad(good_bitmap_with(compression(3))); },
                "bit-field compression (only uncompressed bitmaps can be drawn)"},
        BadFile{"UnknownCompression", [] { write_bad(good_bitmap_with(compression(77))); },
                "compression method 77 (only uncompressed bitmaps can be drawn)"},
        BadFile{"OffsetPastTheEnd",
                [] { write_bad(good_bitmap_with(offset(static_cast<std::uint32_t>(good_file_bytes + 1)))); },
                "pixel data offset " + std::to_string(good_file_bytes + 1) + " is past the end of the file (" +
                    std::to_string(good_file_bytes) + " bytes)"},
        BadFile{"OffsetInsideTheHeader", [] { write_bad(good_bitmap_with(offset(20))); },
                "pixel data offset 20 lies inside the header"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

using PixnabMainTest = ConverterTest;

// The usage text goes to standard output without a newline, and status 2 keeps a missing argument
// apart from a refused file, which gives 1.
TEST_F(PixnabMainTest, WithoutAnArgumentOnlyTheUsageTextAndStatus2) {
  pc::HeadlessHost host;
  const Outcome r = run(host, {});
  EXPECT_EQ(r.out, "No bmp file to display");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.windows_opened, 0);
}

TEST_F(PixnabMainTest, ArgumentsAfterTheFirstAreNeverOpened) {
  test_bmp::write_file("picture.bmp", good_bitmap());
  std::filesystem::create_directory("a-directory");
  pc::HeadlessHost alone;
  // The key is queued before the run starts, so the run ends after a single pass.
  alone.type("\x1b");
  const Outcome reference = run(alone, {"picture.bmp"});
  ASSERT_EQ(reference.passes.size(), 1u);

  // Either name would be refused with status 1 if it came first, as the Missing and Directory
  // cases show, so any attempt to open it in the same way would show in the status or on standard
  // error.
  for (const char* second : {"does-not-exist.bmp", "a-directory"}) {
    pc::HeadlessHost host;
    host.type("\x1b");
    const Outcome r = run(host, {"picture.bmp", second, "third"});
    EXPECT_EQ(r.status, 0) << second;
    EXPECT_EQ(r.err, "") << second;
    EXPECT_EQ(r.out, "") << second;
    ASSERT_EQ(r.passes.size(), 1u) << second;
    EXPECT_TRUE(same_screen(reference.passes[0].screen, r.passes[0].screen)) << second;
  }
}

// Standard input from a pipe holding the given bytes, for the length of the object.
class StandardInputFrom {
 public:
  explicit StandardInputFrom(const std::string& bytes) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    // Nothing reads the pipe yet, so the bytes must fit in its buffer or this write would block.
    EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // With the only write end closed, a reader that has used up the bytes meets end of input
    // instead of waiting.
    close(ends[1]);
    std::fflush(stdin);
    // The original descriptor is kept under another number, because the dup2 that follows closes
    // descriptor 0 before reusing it.
    saved_ = dup(STDIN_FILENO);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    std::clearerr(stdin);
  }
  ~StandardInputFrom() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
    // The end-of-file mark belongs to the stdin stream and not to the descriptor, so it would
    // outlast the swap and spoil later reads.
    std::clearerr(stdin);
  }

 private:
  int saved_ = -1;
};

TEST_F(PixnabMainTest, WithoutADisplayTheStartUpReportOneKeyAndStatus1) {
  // The bitmap has to be a good one: a refused file would also end with status 1, but before
  // graphics is tried.
  test_bmp::write_file("picture.bmp", good_bitmap());
  pc::HeadlessHost host(pc::HeadlessHost::Display::none);
  int next_input = 0;
  Outcome r;
  {
    StandardInputFrom input("xy");
    r = run(host, {"picture.bmp"}, "picture.bmp");
    // Read before the block ends, while the pipe is still standard input. Of "xy" the run takes x
    // and leaves y; had it taken both, this would return EOF at once.
    next_input = std::getchar();
  }
  EXPECT_EQ(r.out, "InitGraph> Graphics hardware not detected\nInitGraph> Press any key to halt.");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.windows_opened, 0);
  EXPECT_TRUE(r.passes.empty());
  EXPECT_EQ(next_input, 'y');  // one key was taken, no more
  EXPECT_FALSE(r.bitmap_open_after);
}

TEST_F(PixnabMainTest, WithoutADisplayAtTheEndOfInputTheRunStillEnds) {
  test_bmp::write_file("picture.bmp", good_bitmap());
  pc::HeadlessHost host(pc::HeadlessHost::Display::none);
  StandardInputFrom input("");
  const Outcome r = run(host, {"picture.bmp"});
  EXPECT_EQ(r.out, "InitGraph> Graphics hardware not detected\nInitGraph> Press any key to halt.");
  EXPECT_EQ(r.status, 1);
}

TEST_F(PixnabMainTest, EscEndsTheRunWithGraphicsClosedAndTheBitmapClosed) {
  test_bmp::write_file("picture.bmp", good_bitmap());
  pc::HeadlessHost host;
  host.type("\x1b");
  // These three start at the opposite of what is expected, so checks that were never reached
  // cannot pass.
  bool window_open_at_end = true;
  bool text_mode_at_end = false;
  std::int16_t close_again_error = 0;
  Outcome r;
  // The checks sit inside the callable because they ask pc::machine() for its state right after
  // pixnab_main returns, within the headless run.
  r.status = run_headless(host, [&] {
    char program[] = "pixnab";
    char file[] = "picture.bmp";
    char* argv[] = {program, file, nullptr};
    const int status = pixnab_main(2, argv);
    // Window and video mode are read before the closegraph below, which could otherwise close what
    // the run had left open and hide it.
    window_open_at_end = pc::machine().host().window_open();
    text_mode_at_end = pc::machine().video.mode() == pc::VideoMode::text_80x25;
    closegraph();  // graphics already closed: the library says so
    close_again_error = graphresult();
    r.bitmap_open_after = file_open_in_process("picture.bmp");
    return status;
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(window_open_at_end);
  EXPECT_TRUE(text_mode_at_end);
  EXPECT_EQ(close_again_error, graphics_not_installed);
  EXPECT_FALSE(r.bitmap_open_after);
  EXPECT_EQ(host.windows_opened(), 1);
}

TEST_F(PixnabMainTest, ClosingTheWindowDuringASelectionClosesTheBitmap) {
  test_bmp::write_file("picture.bmp", good_bitmap());
  pc::HeadlessHost host;
  // No Esc is typed, so the scripted closing is what ends this run, and it must still count as a
  // normal end with status 0.
  host.at_call(500).close();
  const Outcome r = run(host, {"picture.bmp"}, "picture.bmp");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(host.ending(), pc::HeadlessHost::Ending::closed_by_script);
  ASSERT_EQ(r.passes.size(), 1u);
  // The file is open during the pass and closed after the run, so the closing happens on the way
  // out and not straight after reading.
  EXPECT_TRUE(r.passes[0].bitmap_open);
  EXPECT_FALSE(r.bitmap_open_after);
}

}  // namespace
