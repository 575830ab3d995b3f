#pragma once
// The DOS console as the programs use it: formatted output, a word read in the manner of
// scanf("%s"), and getch. While the window is open (graphics started, text mode included)
// they use the in-window text screen and the BIOS keyboard, with line editing for the word
// read; otherwise the terminal: standard output, and keys from standard input.
#include <string>

namespace pc {

// printf-like output to the console.
[[gnu::format(printf, 1, 2)]] void dos_printf(const char* format, ...);
void dos_puts(std::string_view text);  // no line end added

// Skips blanks and line ends, then reads one word; the rest of the typed line stays buffered
// for the next read. Returns false at end of input (a terminal's end of file).
bool dos_read_word(std::string& word);

// Next key, without echo: its character code. A key without a character gives 0 (or E0h for
// a grey key), and its scan code on a getch that follows at once. At the terminal's end of
// input it returns 0, as any key would do.
int dos_getch();

// Forget a partly consumed typed line and a held scan code (a new machine, or a test).
void dos_discard_line();

}  // namespace pc
