// The viewer from start to end on the headless host: refused files and their messages, clips
// shown pixel for pixel in the fixed display palette, the key that ends the wait, a window
// closed while waiting, and a machine without a display.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "base/byte_reader.hpp"
#include "base/byte_writer.hpp"
#include "graphics/fixed_palette.hpp"
#include "host/headless/headless_host.hpp"
#include "pc/frame.hpp"
#include "pc/keyboard.hpp"
#include "pc/machine.hpp"
#include "rvxview/rvxview.hpp"
#include "support/machine_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using PixelFunction = std::function<std::uint8_t(int x, int y)>;

// An image block built bit by bit from the layout, independently of the library's getimage:
// the header (width - 1, height - 1), then per row planes 3, 2, 1, 0 of B bytes each, the
// leftmost pixel in the most significant bit.
Bytes encode_block(int width, int height, const PixelFunction& pixel) {
  const int plane_bytes = (width + 7) / 8;
  Bytes block =
      base::ByteWriter().u16(static_cast<std::uint16_t>(width - 1)).u16(static_cast<std::uint16_t>(height - 1)).take();
  for (int y = 0; y < height; ++y) {
    for (int plane = 3; plane >= 0; --plane) {
      const std::size_t row_start = block.size();
      block.resize(row_start + plane_bytes, 0);
      for (int x = 0; x < width; ++x)
        if ((pixel(x, y) >> plane) & 1) block[row_start + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return block;
}

// A clip file: L = block + trailing bytes, as 4 bytes little-endian, then both.
Bytes clip_file(const Bytes& block, std::array<std::uint8_t, 2> trailing = {0, 0}) {
  const auto length = static_cast<std::uint32_t>(block.size() + trailing.size());
  return base::ByteWriter(4 + length).u32(length).bytes(block).bytes(trailing).take();
}

// Every colour index, neighbours different, in a block whose width is not a multiple of 8.
std::uint8_t pattern(int x, int y) { return static_cast<std::uint8_t>((x * 5 + y * 3) % 16); }

struct Outcome {
  int status;
  std::string out;  // standard output
  std::string err;  // standard error
};

class ViewerTest : public ::testing::Test {
 protected:
  ViewerTest() {
    std::string templ = (fs::temp_directory_path() / "rvxview_test.XXXXXX").string();
    dir_ = ::mkdtemp(templ.data());
  }
  ~ViewerTest() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string write(const std::string& name, const Bytes& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs the viewer with `args` after its name; `after` runs on the same machine once the
  // viewer has returned normally (a Halt skips it).
  static Outcome run(pc::HeadlessHost& host, std::vector<std::string> args, const std::function<void()>& after = {}) {
    args.insert(args.begin(), "rvxview");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = run_headless(host, [&] {
      const int s = rvxview_main(static_cast<int>(args.size()), argv.data());
      if (after) after();
      return s;
    });
    std::string err = ::testing::internal::GetCapturedStderr();
    std::string out = ::testing::internal::GetCapturedStdout();
    return {status, std::move(out), std::move(err)};
  }

 private:
  fs::path dir_;
};

// Whether this process holds the file open.
bool file_is_open(const fs::path& file) {
  const fs::path wanted = fs::canonical(file);
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (!error && target == wanted) return true;
  }
  return false;
}

TEST_F(ViewerTest, MissingArgumentGivesTheUsageLine) {
  pc::HeadlessHost host;
  const Outcome outcome = run(host, {});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, "usage: rvxview CLIPFILE\n");
  EXPECT_EQ(host.windows_opened(), 0);
}

TEST_F(ViewerTest, UntrustworthyFilesAreRefusedBeforeGraphics) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  constexpr std::array<std::uint8_t, 3> three = {10, 0, 0};
  constexpr std::array<std::uint8_t, 14> zero_length = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  constexpr std::array<std::uint8_t, 14> length_65536 = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  constexpr std::array<std::uint8_t, 13> length_past_end = {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // A 9 x 1 header (12 bytes of block) behind L = 10.
  constexpr std::array<std::uint8_t, 14> header_over_length = {10, 0, 0, 0, 8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
  static_assert(three.size() == 3 && length_past_end.size() == 13 && header_over_length.size() == 14);
  auto bytes = [](const auto& array) { return Bytes(array.begin(), array.end()); };
  const Case cases[] = {
      {"empty.rvx", {}, "not a clip file: the file is empty"},
      {"three.rvx", bytes(three), "not a clip file: the file has only 3 bytes, fewer than its 4-byte length"},
      {"zero.rvx", bytes(zero_length), "not a clip file: its length field is 0"},
      {"big.rvx", bytes(length_65536), "not a clip file: its length field is 65536, above the limit of 65535"},
      {"short.rvx", bytes(length_past_end), "the clip is cut short: its length field is 10 but only 9 bytes follow it"},
      {"header.rvx", bytes(header_over_length),
       "not a clip file: a picture of 9 x 1 pixels needs 12 bytes, more than its length 10"},
  };
  for (const Case& c : cases) {
    pc::HeadlessHost host;
    const Outcome outcome = run(host, {write(c.name, c.bytes)});
    EXPECT_EQ(outcome.status, 1) << c.name;
    EXPECT_EQ(outcome.err, "rvxview: " + path(c.name) + ": " + c.reason + "\n") << c.name;
    // The host is told too, so that one started from a desktop entry can show it.
    EXPECT_EQ(host.refusals(), std::vector<std::string>{"rvxview: " + path(c.name) + ": " + c.reason}) << c.name;
    EXPECT_EQ(host.windows_opened(), 0) << c.name;
  }

  fs::create_directory(path("folder.rvx"));
  // A named pipe with no writer is refused at once, as the converter refuses one, not waited on.
  ASSERT_EQ(::mkfifo(path("pipe.rvx").c_str(), 0600), 0);
  const std::pair<std::string, std::string> unopenable[] = {
      {path("missing.rvx"), "No such file or directory"},
      {path("folder.rvx"), "Is a directory"},
      {path("pipe.rvx"), "not a regular file"},
  };
  for (const auto& [name, reason] : unopenable) {
    pc::HeadlessHost host;
    const Outcome outcome = run(host, {name});
    EXPECT_EQ(outcome.status, 1) << name;
    EXPECT_EQ(outcome.err, "rvxview: " + name + ": " + reason + "\n") << name;
    EXPECT_EQ(host.windows_opened(), 0) << name;
  }
}

// What the screen shows while the viewer waits for its key: the clip at the top-left corner
// (unless it does not fit across), the rest colour 0, all in the fixed display palette.
TEST_F(ViewerTest, ShowsTheClipAtTheTopLeftInTheFixedPalette) {
  struct Case {
    const char* name;
    int width, height;
    PixelFunction pixel;
    bool drawn;
  };
  const Case cases[] = {
      {"one.rvx", 1, 1, [](int, int) -> std::uint8_t { return 9; }, true},
      {"pattern.rvx", 37, 23, pattern, true},
      {"full-width.rvx", 640, 3, pattern, true},
      {"wide.rvx", 641, 2, [](int, int) -> std::uint8_t { return 12; }, false},
      // Rows below the last screen row are dropped, the others drawn.
      {"tall.rvx", 3, 600, pattern, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Trailing bytes that mean nothing, and arguments after the first that count for nothing.
    const std::string file = write(c.name, clip_file(encode_block(c.width, c.height, c.pixel), {0xFF, 0xA5}));
    pc::HeadlessHost host;
    int waits = 0;
    host.on_wait([&](const pc::Machine& m) {
      ++waits;
      EXPECT_FALSE(file_is_open(file)) << "the clip file is still open during graphics";
      ASSERT_EQ(m.video.mode(), pc::VideoMode::graphics_640x480);
      for (int i = 0; i < 15; ++i)
        EXPECT_EQ(m.video.palette_register(i), fixed_display_palette.colors[i]) << "register " << i;
      EXPECT_EQ(m.video.palette_register(15), 63);

      pc::Frame frame;
      render_frame(m, frame, pc::PointerOverlay::without_pointer);
      ASSERT_EQ(frame.width, 640);
      ASSERT_EQ(frame.height, 480);
      int wrong = 0;
      for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
          const bool inside = c.drawn && x < c.width && y < c.height;
          const std::uint8_t expected = inside ? c.pixel(x, y) : 0;
          const ega::Rgb rgb = ega::ega_to_rgb(static_cast<std::uint8_t>(fixed_display_palette.colors[expected]));
          const std::uint32_t expected_rgb = (std::uint32_t{rgb.r} << 16) | (std::uint32_t{rgb.g} << 8) | rgb.b;
          if (m.video.pixel(x, y) != expected || frame.at(x, y) != expected_rgb) {
            if (++wrong <= 5)
              ADD_FAILURE() << "pixel (" << x << ", " << y << ") is index " << int{m.video.pixel(x, y)} << " rgb "
                            << std::hex << frame.at(x, y) << std::dec << ", expected index " << int{expected};
          }
        }
      }
      EXPECT_EQ(wrong, 0);
    });
    const Outcome outcome = run(host, {file, path("no-such-file"), "--help"});
    // The script ran out while the viewer waited: the host closed the window.
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(host.ending(), pc::HeadlessHost::Ending::script_exhausted);
    EXPECT_EQ(host.windows_opened(), 1);
  }
}

TEST_F(ViewerTest, OneKeyEndsTheWaitAndGraphicsIsClosed) {
  const std::string file = write("pattern.rvx", clip_file(encode_block(37, 23, pattern)));
  pc::HeadlessHost host;
  host.type("ab");
  bool text_mode_after = false;
  bool window_open_after = true;
  std::size_t keys_left = 0;
  const Outcome outcome = run(host, {file}, [&] {
    text_mode_after = pc::machine().video.mode() == pc::VideoMode::text_80x25;
    window_open_after = host.window_open();
    keys_left = pc::machine().keyboard.size();
  });
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(host.ending(), pc::HeadlessHost::Ending::none);
  EXPECT_TRUE(text_mode_after);
  EXPECT_FALSE(window_open_after);
  EXPECT_EQ(keys_left, 1u) << "exactly one key is taken";
}

TEST_F(ViewerTest, AKeyWithoutACharacterEndsTheWaitToo) {
  const std::string file = write("pattern.rvx", clip_file(encode_block(37, 23, pattern)));
  for (const pc::ExtendedKey key : {pc::ExtendedKey::right, pc::ExtendedKey::f1, pc::ExtendedKey::page_down}) {
    pc::HeadlessHost host;
    host.key(*pc::key_word_for(key)).type("b");
    std::size_t keys_left = 0;
    const Outcome outcome = run(host, {file}, [&] { keys_left = pc::machine().keyboard.size(); });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(host.ending(), pc::HeadlessHost::Ending::none);
    EXPECT_EQ(keys_left, 1u);
  }
}

TEST_F(ViewerTest, WindowClosedWhileWaitingEndsWithStatusZero) {
  const std::string file = write("pattern.rvx", clip_file(encode_block(37, 23, pattern)));
  pc::HeadlessHost host;
  host.at_time_ms(500).close();
  const Outcome outcome = run(host, {file});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(host.ending(), pc::HeadlessHost::Ending::closed_by_script);
  EXPECT_FALSE(host.window_open());
}

// Even a 1-pixel-wide clip, which a library that never started would stop on, gets the
// library's own reason and a failure status, and nothing waits for a key.
TEST_F(ViewerTest, NoDisplayReportsTheLibraryErrorAndFails) {
  const std::string file = write("one.rvx", clip_file(encode_block(1, 1, [](int, int) -> std::uint8_t { return 9; })));
  pc::HeadlessHost host(pc::HeadlessHost::Display::none);
  host.on_wait([](const pc::Machine&) { ADD_FAILURE() << "waited for input without a display"; });
  const Outcome outcome = run(host, {file});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "rvxview: cannot start graphics: Graphics hardware not detected\n");
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(host.windows_opened(), 0);
}

// The sample clip the build makes is the bottom 204 rows of the sample picture: shown by the
// viewer, the screen's top rows are exactly those rows of the bitmap, and the bitmap's colour
// table is the fixed display palette.
TEST_F(ViewerTest, ShowsTheSampleClipAsTheSamplePictureHasIt) {
  constexpr int clip_top = 146;
  std::ifstream bmp_file(std::string(SAMPLES_DIR) + "/sample.bmp", std::ios::binary);
  const Bytes bmp((std::istreambuf_iterator<char>(bmp_file)), std::istreambuf_iterator<char>());
  ASSERT_GE(bmp.size(), 54u + 64u);
  auto le32 = [&](std::size_t at) { return base::ByteReader(std::span(bmp).subspan(at)).u32().value(); };
  ASSERT_EQ(bmp[0], 'B');
  ASSERT_EQ(bmp[1], 'M');
  ASSERT_EQ(le32(18), 640u);
  ASSERT_EQ(le32(22), 350u);
  ASSERT_EQ(bmp[28], 4);
  ASSERT_EQ(le32(30), 0u);
  const std::uint32_t offset = le32(10);
  constexpr std::size_t stride = 320;
  ASSERT_EQ(bmp.size(), offset + stride * 350);
  for (int i = 0; i < 16; ++i) {
    const ega::Rgb rgb = ega::ega_to_rgb(static_cast<std::uint8_t>(fixed_display_palette.colors[i]));
    EXPECT_EQ(bmp[54 + 4 * i], rgb.b) << "colour " << i;
    EXPECT_EQ(bmp[54 + 4 * i + 1], rgb.g) << "colour " << i;
    EXPECT_EQ(bmp[54 + 4 * i + 2], rgb.r) << "colour " << i;
  }
  // Bottom-up rows, the left pixel of each byte in its high nibble.
  auto bitmap_pixel = [&](int x, int y) {
    const std::uint8_t byte = bmp[offset + (349 - y) * stride + x / 2];
    return static_cast<std::uint8_t>(x % 2 == 0 ? byte >> 4 : byte & 0x0F);
  };

  pc::HeadlessHost host;
  int wrong = 0;
  std::set<int> colours_seen;
  host.on_wait([&](const pc::Machine& m) {
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const std::uint8_t expected = y < 204 ? bitmap_pixel(x, clip_top + y) : 0;
        colours_seen.insert(m.video.pixel(x, y));
        if (m.video.pixel(x, y) != expected && ++wrong <= 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int{m.video.pixel(x, y)} << ", expected "
                        << int{expected};
      }
  });
  const Outcome outcome = run(host, {std::string(SAMPLES_DIR) + "/sample.rvx"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(colours_seen.size(), 16u) << "the colour bar shows every index";
}

}  // namespace
