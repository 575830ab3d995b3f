#pragma once
// A machine with graphics started in the converter's 640 x 350 mode, a known picture drawn in
// the display palette, and a fresh temporary directory as the working directory, so that
// saved clips land there and nothing else does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "base/byte_writer.hpp"
#include "graphics/fixed_palette.hpp"
#include "graphics/graphics.hpp"
#include "pc/halt.hpp"
#include "support/machine_fixture.hpp"

// A clip file: the length as 4 little-endian bytes, then the given bytes of the block.
inline std::vector<std::uint8_t> clip_bytes(std::uint32_t length, const std::vector<std::uint8_t>& block) {
  return base::ByteWriter(4 + block.size()).u32(length).bytes(block).take();
}

class SaveTest : public MachineTest {
 protected:
  static constexpr int width = 640;
  static constexpr int height = 350;
  using Picture = std::vector<std::uint8_t>;  // width x height colour indexes

  SaveTest() {
    previous_directory_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "pixnab-save-XXXXXX").string();
    directory_ = mkdtemp(pattern.data());
    std::filesystem::current_path(directory_);
  }
  ~SaveTest() override {
    std::filesystem::current_path(previous_directory_);
    std::filesystem::remove_all(directory_);
  }

  // Graphics in mode 1 with a picture of every colour, 0 and 1 (the outline's) included.
  void start_graphics(std::int16_t mode = graphics_mode_vga_medium) {
    std::int16_t driver = graphics_driver_vga;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), graphics_ok);
    setallpalette(&fixed_display_palette);
    for (int y = 0; y <= getmaxy(); ++y)
      for (int x = 0; x <= getmaxx(); ++x)
        putpixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                 static_cast<std::int16_t>(colour_at(x, y)));
    picture_ = screen();
  }
  static int colour_at(int x, int y) { return (x / 3 + (y / 2) * 5 + (x * y) % 7) % 16; }

  // The screen of the installed machine.
  static Picture screen() {
    Picture p(width * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) p[y * width + x] = pc::machine().video.pixel(x, y);
    return p;
  }
  const Picture& picture() const { return picture_; }

  // The picture with an outline of colour 1 between two corners.
  Picture with_outline(int x1, int y1, int x2, int y2) const {
    Picture p = picture_;
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    for (int x = left; x <= right; ++x) p[top * width + x] = p[bottom * width + x] = 1;
    for (int y = top; y <= bottom; ++y) p[y * width + left] = p[y * width + right] = 1;
    return p;
  }

  // Compares two screens and tells how many pixels differ and where the first one is.
  static ::testing::AssertionResult same_screen(const Picture& expected, const Picture& actual) {
    int differing = 0, first = -1;
    for (int i = 0; i < width * height; ++i) {
      if (expected[i] != actual[i]) {
        if (first < 0) first = i;
        ++differing;
      }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, the first at (" << first % width << ", "
                                         << first / width << "): expected " << int(expected[first]) << ", got "
                                         << int(actual[first]);
  }

  // The image block of a rectangle of the picture, built here from the layout: width - 1,
  // height - 1, then per row the bits of planes 3, 2, 1, 0, packed from bit 7.
  std::vector<std::uint8_t> picture_block(int left, int top, int right, int bottom) const {
    const int w = right - left + 1, h = bottom - top + 1, bytes = (w + 7) / 8;
    std::vector<std::uint8_t> block =
        base::ByteWriter().u16(static_cast<std::uint16_t>(w - 1)).u16(static_cast<std::uint16_t>(h - 1)).take();
    for (int y = top; y <= bottom; ++y) {
      for (int plane = 3; plane >= 0; --plane) {
        for (int b = 0; b < bytes; ++b) {
          std::uint8_t byte = 0;
          for (int bit = 0; bit < 8 && b * 8 + bit < w; ++bit)
            if ((picture_[y * width + left + b * 8 + bit] >> plane) & 1) byte |= std::uint8_t(0x80 >> bit);
          block.push_back(byte);
        }
      }
    }
    return block;
  }

  static std::vector<std::uint8_t> file_bytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory_))
      names.insert(entry.path().filename().string());
    return names;
  }

  // Runs one step of a program function; false when the run was ended (the window closed or
  // the script used up) rather than returning.
  template <typename F>
  static bool returns(F&& step) {
    try {
      step();
      return true;
    } catch (const pc::Halt&) {
      return false;
    }
  }

  std::filesystem::path directory_;

 private:
  std::filesystem::path previous_directory_;
  Picture picture_;
};
