// Starting, switching and closing graphics; defaults; the library's fatal stops.
#include <gtest/gtest.h>

#include <string>

#include "graphics/graphics.hpp"
#include "host/headless/headless_host.hpp"
#include "support/graphics_fixture.hpp"

namespace {

const std::array<std::uint8_t, 16> default_palette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

using GraphicsStart = MachineTest;

TEST_F(GraphicsStart, ModesOfTheDriversGiveTheirScreenSizes) {
  struct Case {
    std::int16_t driver, mode;
    pc::VideoMode video_mode;
    std::int16_t max_y;
  };
  for (const Case c :
       {Case{9, 1, pc::VideoMode::graphics_640x350, 349}, Case{9, 2, pc::VideoMode::graphics_640x480, 479},
        Case{3, 1, pc::VideoMode::graphics_640x350, 349}}) {
    SCOPED_TRACE(testing::Message() << "driver " << c.driver << " mode " << c.mode);
    std::int16_t driver = c.driver, mode = c.mode;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), graphics_ok);
    EXPECT_EQ(driver, c.driver);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(machine.video.mode(), c.video_mode);
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), c.max_y);
    EXPECT_EQ(getgraphmode(), c.mode);
    EXPECT_TRUE(host.window_open());
    closegraph();
  }
}

TEST_F(GraphicsStart, DetectionPicksVgaHighAndWritesItBack) {
  std::int16_t driver = graphics_detect, mode = 0;
  registerfarbgidriver(&EGAVGA_driver_far);
  initgraph(&driver, &mode, "d:\\tc\\");
  EXPECT_EQ(graphresult(), graphics_ok);
  EXPECT_EQ(driver, graphics_driver_vga);
  EXPECT_EQ(mode, graphics_mode_vga_high);
  EXPECT_EQ(getmaxy(), 479);
  EXPECT_EQ(host.windows_opened(), 1);
}

TEST_F(GraphicsStart, StartClearsTheScreenAndSetsTheDefaults) {
  machine.video.set_pixel(5, 5, 12);
  machine.video.set_palette_register(3, 33);
  std::int16_t driver = 9, mode = 1;
  initgraph(&driver, &mode, "");
  EXPECT_EQ(machine.video.pixel(5, 5), 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(machine.video.palette_register(i), default_palette[i]) << i;
  putpixel(639, 349, 100);  // of a colour only the low 4 bits count
  EXPECT_EQ(machine.video.pixel(639, 349), 100 & 0x0F);
  rectangle(0, 0, 1, 1);
  EXPECT_EQ(machine.video.pixel(0, 0), 15) << "drawing colour 15";
}

TEST_F(GraphicsStart, WithoutADisplayNothingStarts) {
  pc::HeadlessHost blind(pc::HeadlessHost::Display::none);
  pc::Machine blind_machine(blind);
  pc::MachineScope scope(blind_machine);
  std::int16_t driver = graphics_detect, mode = 0;
  initgraph(&driver, &mode, "");
  EXPECT_EQ(graphresult(), graphics_not_detected);
  EXPECT_STREQ(grapherrormsg(graphics_not_detected), "Graphics hardware not detected");
  EXPECT_EQ(blind.windows_opened(), 0);
  EXPECT_EQ(blind_machine.video.mode(), pc::VideoMode::text_80x25);
  EXPECT_EQ(getmaxx(), 0);
}

TEST_F(GraphicsStart, InvalidDriversAndModesAreRefused) {
  struct Case {
    std::int16_t driver, mode, error;
  };
  for (const Case c :
       {Case{9, 0, graphics_invalid_mode}, Case{9, 3, graphics_invalid_mode}, Case{3, 0, graphics_invalid_mode},
        Case{3, 2, graphics_invalid_mode}, Case{1, 0, graphics_invalid_driver}, Case{-7, 1, graphics_invalid_driver}}) {
    SCOPED_TRACE(testing::Message() << "driver " << c.driver << " mode " << c.mode);
    std::int16_t driver = c.driver, mode = c.mode;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), c.error);
    EXPECT_EQ(host.windows_opened(), 0);
    EXPECT_EQ(machine.video.mode(), pc::VideoMode::text_80x25);
  }
}

TEST_F(GraphicsStart, GraphresultIsClearedByReading) {
  closegraph();
  EXPECT_EQ(graphresult(), graphics_not_installed);
  EXPECT_EQ(graphresult(), graphics_ok);
}

TEST_F(GraphicsStart, NothingIsSizedBeforeTheFirstStartAndSizesStayAfterClose) {
  EXPECT_EQ(getmaxx(), 0);
  EXPECT_EQ(getmaxy(), 0);
  std::int16_t driver = 9, mode = 1;
  initgraph(&driver, &mode, "");
  closegraph();
  EXPECT_EQ(getmaxx(), 639);
  EXPECT_EQ(getmaxy(), 349);
}

using GraphicsModes = GraphicsTest;

TEST_F(GraphicsModes, RestoreCrtModeKeepsTheWindowAndSetGraphModeComesBackWithDefaults) {
  setviewport(10, 10, 100, 100, 1);
  setcolor(3);
  const palettetype black_out = {16, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
  setallpalette(&black_out);
  putpixel(0, 0, 7);

  restorecrtmode();
  EXPECT_EQ(machine.video.mode(), pc::VideoMode::text_80x25);
  EXPECT_TRUE(host.window_open());
  setallpalette(&black_out);  // no graphics: nothing happens

  setgraphmode(graphics_mode_vga_medium);
  EXPECT_EQ(machine.video.mode(), pc::VideoMode::graphics_640x350);
  EXPECT_EQ(getgraphmode(), graphics_mode_vga_medium);
  EXPECT_EQ(getmaxy(), 349);
  EXPECT_EQ(pixel(10, 10), 0) << "screen cleared";
  for (int i = 0; i < 16; ++i) EXPECT_EQ(machine.video.palette_register(i), default_palette[i]) << i;
  rectangle(0, 0, 639, 349);  // full-screen viewport, colour 15
  EXPECT_EQ(pixel(0, 0), 15);
  EXPECT_EQ(pixel(639, 349), 15);
  EXPECT_EQ(host.windows_opened(), 1);
}

TEST_F(GraphicsModes, SetGraphModeRefusesAModeTheDriverLacks) {
  putpixel(1, 1, 4);
  setgraphmode(0);
  EXPECT_EQ(graphresult(), graphics_invalid_mode);
  EXPECT_EQ(pixel(1, 1), 4);
  EXPECT_EQ(getgraphmode(), graphics_mode_vga_high);
}

TEST_F(GraphicsModes, CloseGraphReturnsToTextAndClosesTheWindowOnce) {
  closegraph();
  EXPECT_EQ(machine.video.mode(), pc::VideoMode::text_80x25);
  EXPECT_FALSE(host.window_open());
  EXPECT_EQ(graphresult(), graphics_ok);
  closegraph();
  EXPECT_EQ(graphresult(), graphics_not_installed);
}

// The stops: the exact text, on the console, and status 255.
const std::string not_initialized = "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n";
const std::string not_in_graphics = "\r\nBGI Error: Not in graphics mode\r\n\r\n";

TEST_F(GraphicsStart, DisplayAccessBeforeTheStartStops) {
  const std::uint8_t truncated_one_by_one[6] = {0, 0, 0, 0, 0x80, 0};  // rows missing from the buffer
  const std::uint8_t one_by_one[8] = {0, 0, 0, 0, 0x80, 0x80, 0x80, 0x80};
  std::uint8_t buffer[16];
  const std::function<void()> accesses[] = {
      [] { cleardevice(); },
      [] { putpixel(0, 0, 1); },
      [] { rectangle(0, 0, 5, 5); },
      [&] { getimage(0, 0, 0, 0, buffer); },
      [] { getimage(0, 0, 99, 99, std::span<std::uint8_t>{}); },  // the screen is asked before the buffer
      [&] { putimage(0, 0, one_by_one, put_copy); },
      [] { setgraphmode(1); },
  };
  for (const auto& access : accesses) {
    testing::internal::CaptureStdout();
    const int status = halt_status(access);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), not_initialized);
    EXPECT_EQ(status, 255);
  }
  // Not display access: getmaxx is 0, so a block over one pixel wide is skipped, and a block
  // whose rows are not in the buffer is never drawn.
  const std::uint8_t two_by_one[8] = {1, 0, 0, 0, 0xC0, 0xC0, 0xC0, 0xC0};
  EXPECT_EQ(halt_status([&] { putimage(0, 0, two_by_one, put_copy); }), -1);
  EXPECT_EQ(halt_status([&] { putimage(0, 0, truncated_one_by_one, put_copy); }), -1);
  EXPECT_EQ(halt_status([] { setcolor(3); }), -1);
  const palettetype palette = {1, {4}};
  EXPECT_EQ(halt_status([&] { setallpalette(&palette); }), -1);
  EXPECT_EQ(machine.video.palette_register(0), 0);
}

TEST_F(GraphicsModes, DisplayAccessAfterCloseGraphStops) {
  closegraph();
  testing::internal::CaptureStdout();
  const int status = halt_status([] { putpixel(3, 3, 3); });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), not_initialized);
  EXPECT_EQ(status, 255);
}

TEST_F(GraphicsModes, DisplayAccessInTheRestoredTextModeStopsOnScreenAndOnStandardError) {
  restorecrtmode();
  testing::internal::CaptureStderr();
  const int status = halt_status([] { rectangle(0, 0, 10, 10); });
  EXPECT_EQ(testing::internal::GetCapturedStderr(), not_in_graphics);
  EXPECT_EQ(status, 255);
  EXPECT_EQ(machine.video.text().row_text(1), "BGI Error: Not in graphics mode");
}

}  // namespace
