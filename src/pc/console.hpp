#pragma once
// The DOS console as the programs use it: formatted output, a word read in the manner of
// scanf("%s"), and getch. While the window is open (graphics started, text mode included)
// they use the in-window text screen and the BIOS keyboard, with line editing for the word
// read; otherwise the terminal: standard output, and keys from standard input.
#include <cstdint>
#include <optional>
#include <string>

namespace pc {

// What DOS keeps between console calls, one record per machine: a new machine starts with none.
struct ConsoleState {
  // The typed line that a word read has not used up yet (the console's own input buffer).
  std::string pending_line;
  std::size_t pending_at = 0;
  // The scan code of a key without a character, which getch gives on the call after the one
  // that gave its code 0 (or E0h). It is kept only for a getch that follows at once: after any
  // other service call it belongs to nothing, and would otherwise surface much later as a key
  // nobody pressed (a notice dismissed by itself, a stray character in a name).
  struct HeldScanCode {
    std::uint8_t scan_code;
    std::uint64_t at_service_call;
  };
  std::optional<HeldScanCode> held_scan_code;
};

// printf-like output to the console.
[[gnu::format(printf, 1, 2)]] void dos_printf(const char* format, ...);
void dos_puts(std::string_view text);  // no line end added

// The reads keep their state in the installed machine's ConsoleState.

// Skips blanks and line ends, then reads one word; the rest of the typed line stays buffered
// for the next read. Returns false at end of input (a terminal's end of file).
bool dos_read_word(std::string& word);

// Next key, without echo: its character code. A key without a character gives 0 (or E0h for
// a grey key), and its scan code on a getch that follows at once. At the terminal's end of
// input it returns 0, as any key would do.
int dos_getch();

}  // namespace pc
