// The last error and the texts for error codes.
#include <cstdio>
#include <string>
#include <string_view>

#include "graphics/graphics.hpp"
#include "graphics/library_state.hpp"

namespace {

enum class Names : bool { nothing, file };

struct ErrorText {
  std::int16_t code;
  std::string_view text;
  Names names;  // a text ending "(" is followed by a file name and ")"
};

// Entries are found by code, so their order is free. A text ending in "(" must be marked
// Names::file, or its bracket stays open.
constexpr ErrorText error_texts[] = {
    {graphics_ok, "No error", Names::nothing},
    {graphics_not_installed, "(BGI) graphics not installed", Names::nothing},
    {graphics_not_detected, "Graphics hardware not detected", Names::nothing},
    {graphics_driver_file_not_found, "Device driver file not found (", Names::file},
    {graphics_invalid_driver, "Invalid device driver file (", Names::file},
    {graphics_no_driver_memory, "Not enough memory to load driver", Names::nothing},
    {graphics_no_scan_memory, "Out of memory in scan fill", Names::nothing},
    {graphics_no_flood_memory, "Out of memory in flood fill", Names::nothing},
    {graphics_font_not_found, "Font file not found (", Names::file},
    {graphics_no_font_memory, "Not enough memory to load font", Names::nothing},
    {graphics_invalid_mode, "Invalid graphics mode for selected driver", Names::nothing},
    {graphics_generic_error, "Graphics error", Names::nothing},
    {graphics_io_error, "Graphics I/O error", Names::nothing},
    {graphics_invalid_font, "Invalid font file (", Names::file},
    {graphics_invalid_font_number, "Invalid font number", Names::nothing},
    {graphics_invalid_printer_initialize, "Invalid Printer Initialize", Names::nothing},
    {graphics_printer_not_linked, "Printer Module Not Linked", Names::nothing},
    {graphics_invalid_version, "Invalid File Version Number", Names::nothing},
};

// Picks between the two remembered file names: these two codes show the font file, the other
// Names::file entries the driver file.
bool is_font_error(std::int16_t code) { return code == graphics_font_not_found || code == graphics_invalid_font; }

}  // namespace

// Reading resets the error, so a second call in a row gives graphics_ok; a caller that needs the
// code twice must keep it.
std::int16_t graphresult() {
  auto& lib = graphics_library::library();
  const std::int16_t error = lib.last_error;
  lib.last_error = graphics_ok;
  return error;
}

const char* grapherrormsg(std::int16_t errorcode) {
  // Like the real library's, the text lives in one buffer that the next call overwrites; the
  // buffer itself stays where it is, so an earlier result reads the newest text, never freed
  // memory.
  static char message[96];
  const auto& lib = graphics_library::library();
  for (const ErrorText& entry : error_texts) {
    if (entry.code != errorcode) continue;
    if (entry.names == Names::nothing) {
      // The precision passes the view's length, because a string_view doesn't promise a
      // terminating zero.
      std::snprintf(message, sizeof message, "%.*s", static_cast<int>(entry.text.size()), entry.text.data());
    } else {
      const std::string& file = is_font_error(errorcode) ? lib.font_file : lib.driver_file;
      // Adds the name and the closing bracket: code -3 with driver file "X" gives "Device driver
      // file not found (X)". A long name is cut to fit the 96-byte buffer, terminating zero
      // included, and then the bracket is lost.
      std::snprintf(message, sizeof message, "%.*s%s)", static_cast<int>(entry.text.size()), entry.text.data(),
                    file.c_str());
    }
    return message;
  }
  // Reached for codes without a table entry, such as -15. The number is shown as an unsigned
  // 16-bit value, so -15 reads "Graphics error (65521)"; casting straight to unsigned would extend
  // the sign and print a far larger number.
  std::snprintf(message, sizeof message, "Graphics error (%u)",
                static_cast<unsigned>(static_cast<std::uint16_t>(errorcode)));
  return message;
}
