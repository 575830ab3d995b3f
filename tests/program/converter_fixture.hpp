#pragma once
// Runs the converter whole on the headless host, in a fresh temporary working directory, and
// tells what it did: exit status, standard output and error, windows opened, and the screen as
// it stood at the start of each selection (each time the program resets the mouse, the picture
// of that pass is complete). The screen is taken through the mouse interrupt vector, as a
// resident program could hook it; the host is not touched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/fixed_palette.hpp"
#include "host/headless/headless_host.hpp"
#include "pc/machine.hpp"
#include "pixnab/pixnab.hpp"
#include "support/bmp_builder.hpp"
#include "support/machine_fixture.hpp"

namespace converter_test {

inline constexpr int screen_width = 640;
inline constexpr int screen_height = 350;
inline constexpr int first_pass_width = 635;  // the 5-pixel margin at the right and bottom
inline constexpr int first_pass_height = 345;

using Indexes = std::vector<std::uint8_t>;  // screen_width x screen_height colour indexes

struct Pass {
  Indexes screen;
  std::array<std::uint8_t, 16> palette{};
  bool bitmap_open = false;  // the bitmap file was open while this pass was selecting
};

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  int windows_opened = 0;
  std::vector<Pass> passes;
  bool bitmap_open_after = false;  // the bitmap file still open after the program ended
};

// The fixed display palette as it lands in the palette registers (entry 15 keeps 63).
inline std::array<std::uint8_t, 16> fixed_palette_registers() {
  std::array<std::uint8_t, 16> registers{};
  for (int i = 0; i < 16; ++i) registers[i] = static_cast<std::uint8_t>(fixed_display_palette.colors[i]);
  return registers;
}

// Whether this process holds a descriptor open on the file.
inline bool file_open_in_process(const std::filesystem::path& file) {
  std::error_code error;
  const auto target = std::filesystem::weakly_canonical(file, error);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const auto link = std::filesystem::read_symlink(entry.path(), error);
    if (!error && link == target) return true;
  }
  return false;
}

// Scripts one saved clip, so that a second pass follows: an outline dragged from (10, 10) to
// (60, 40), confirmed well after the confirmation count, the name "clip", a key for the
// summary. Keys typed during the band wait in the keyboard queue for the prompt.
inline void script_one_save(pc::HeadlessHost& host) {
  host.at_call(0).move(10, 10).press(pc::MouseButton::left);
  host.at_call(20).release(pc::MouseButton::left);
  host.at_call(30).move(60, 40);
  host.at_call(100).type("clip\nk");
  host.at_call(40'000).press(pc::MouseButton::left);
  host.at_call(40'010).release(pc::MouseButton::left);
}

class ConverterTest : public ::testing::Test {
 protected:
  ConverterTest() {
    previous_directory_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "pixnab-converter-XXXXXX").string();
    directory_ = mkdtemp(pattern.data());
    std::filesystem::current_path(directory_);
  }
  ~ConverterTest() override {
    std::filesystem::current_path(previous_directory_);
    std::filesystem::remove_all(directory_);
  }

  // Runs pixnab_main with these arguments (the program name comes first by itself).
  // `bitmap` names the file whose descriptor is watched.
  static Outcome run(pc::HeadlessHost& host, const std::vector<std::string>& arguments,
                     const std::string& bitmap = "") {
    Outcome r;
    std::vector<std::string> words{"pixnab"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    host.set_idle_poll_limit(200'000);  // a run the script does not end fails quickly
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    r.status = run_headless(host, [&] {
      pc::Machine& m = pc::machine();
      auto driver = m.mouse_interrupt_vector;
      m.mouse_interrupt_vector = [&, driver](const REGS& request, REGS& reply) {
        if (request.x.ax == 0) r.passes.push_back(snapshot(m, bitmap));
        driver(request, reply);
      };
      return pixnab_main(static_cast<int>(words.size()), argv.data());
    });
    r.out = ::testing::internal::GetCapturedStdout();
    r.err = ::testing::internal::GetCapturedStderr();
    r.windows_opened = host.windows_opened();
    r.bitmap_open_after = !bitmap.empty() && file_open_in_process(bitmap);
    return r;
  }

  static Pass snapshot(const pc::Machine& m, const std::string& bitmap) {
    Pass p;
    p.screen.resize(screen_width * screen_height);
    for (int y = 0; y < screen_height; ++y)
      for (int x = 0; x < screen_width; ++x) p.screen[y * screen_width + x] = m.video.pixel(x, y);
    for (int i = 0; i < 16; ++i) p.palette[i] = m.video.palette_register(i);
    p.bitmap_open = !bitmap.empty() && file_open_in_process(bitmap);
    return p;
  }

  // Compares two screens, telling how many pixels differ and where the first one is.
  static ::testing::AssertionResult same_screen(const Indexes& expected, const Indexes& actual) {
    if (expected.size() != actual.size()) return ::testing::AssertionFailure() << "screens of different sizes";
    int differing = 0, first = -1;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (expected[i] != actual[i]) {
        if (first < 0) first = static_cast<int>(i);
        ++differing;
      }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, the first at (" << first % screen_width
                                         << ", " << first / screen_width << "): expected " << int(expected[first])
                                         << ", got " << int(actual[first]);
  }

  std::filesystem::path directory_;

 private:
  std::filesystem::path previous_directory_;
};

}  // namespace converter_test
