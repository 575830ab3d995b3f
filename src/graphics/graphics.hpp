#pragma once
// The graphics library both programs are written against: an EGA/VGA 16-colour library with
// the operations, argument orders and error codes the programs rely on. Its state (started or
// not, mode, viewport, colour, palette, last error) is global, as such a library's is.
// An `int` of the emulated PC is 16 bits: std::int16_t here.
#include <cstdint>
#include <span>

// Drivers and modes.
inline constexpr std::int16_t graphics_detect = 0;
inline constexpr std::int16_t graphics_driver_ega = 3;
inline constexpr std::int16_t graphics_driver_vga = 9;
inline constexpr std::int16_t graphics_mode_ega_high = 1;    // 640 x 350
inline constexpr std::int16_t graphics_mode_vga_medium = 1;  // 640 x 350
inline constexpr std::int16_t graphics_mode_vga_high = 2;    // 640 x 480

// Error codes as graphresult reports them.
enum graphics_error : std::int16_t {
  graphics_ok = 0,
  graphics_not_installed = -1,
  graphics_not_detected = -2,
  graphics_driver_file_not_found = -3,
  graphics_invalid_driver = -4,
  graphics_no_driver_memory = -5,
  graphics_no_scan_memory = -6,
  graphics_no_flood_memory = -7,
  graphics_font_not_found = -8,
  graphics_no_font_memory = -9,
  graphics_invalid_mode = -10,
  graphics_generic_error = -11,
  graphics_io_error = -12,
  graphics_invalid_font = -13,
  graphics_invalid_font_number = -14,
  graphics_invalid_printer_initialize = -16,
  graphics_printer_not_linked = -17,
  graphics_invalid_version = -18,
};

// putimage operations.
enum put_operation : std::int16_t { put_copy = 0, put_xor = 1, put_or = 2, put_and = 3, put_not = 4 };

// The library's palette record: entries are 6-bit EGA colour values; negative ones are skipped.
struct palettetype {
  std::uint8_t size;
  std::int8_t colors[16];
};

// The EGA/VGA driver linked into a program, so that initgraph needs no driver file.
struct LinkedDriver {
  const char* name;
};
extern const LinkedDriver EGAVGA_driver_far;

std::int16_t registerfarbgidriver(const LinkedDriver* driver);
void initgraph(std::int16_t* graphdriver, std::int16_t* graphmode, const char* pathtodriver);
std::int16_t graphresult();  // the last error; reading it clears it
const char* grapherrormsg(std::int16_t errorcode);

std::int16_t getmaxx();
std::int16_t getmaxy();
void setviewport(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom, std::int16_t clip);
void cleardevice();
void putpixel(std::int16_t x, std::int16_t y, std::int16_t color);
void setcolor(std::int16_t color);
void rectangle(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);
void setallpalette(const palettetype* palette);

std::int16_t getgraphmode();
void setgraphmode(std::int16_t mode);
void restorecrtmode();
void closegraph();

// Image blocks: the block layout is a file format (see clip_file.hpp). The buffer is a span,
// so that no block operation can reach past the memory it was given.
std::uint16_t imagesize(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);
void getimage(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
              std::span<std::uint8_t> bitmap);
void putimage(std::int16_t left, std::int16_t top, std::span<const std::uint8_t> bitmap, std::int16_t op);
