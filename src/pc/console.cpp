#include "pc/console.hpp"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal_signals.hpp"
#include "pc/keyboard.hpp"
#include "pc/machine.hpp"

namespace pc {

namespace {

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

bool in_window() { return machine_installed() && machine().window_open(); }

void window_write(std::string_view text) { machine().video.text().write(text); }

// Reads one line from the BIOS keyboard with echo and Backspace; Enter ends it.
std::string window_read_line() {
  Machine& m = machine();
  std::string line;
  for (;;) {
    const std::uint16_t key = m.wait_key();
    // Keys without a character (arrows, function keys) are no part of a typed line.
    if (is_extended_key(key)) continue;
    const std::uint8_t c = character_code(key);
    if (c == '\r') {
      window_write("\r\n");
      line.push_back('\n');
      return line;
    }
    if (c == '\b') {
      if (!line.empty()) {
        line.pop_back();
        window_write("\b \b");
      }
      continue;
    }
    // Tab separates words as a blank does (shown as one); other control keys do nothing. The
    // codes above 7Fh are code page 437's letters and signs, shown with their glyphs.
    if (c != '\t' && (c < 0x20 || c == 0x7F)) continue;
    line.push_back(static_cast<char>(c));
    window_write(c == '\t' ? std::string_view(" ") : std::string_view(reinterpret_cast<const char*>(&c), 1));
  }
}

bool terminal_read_line(std::string& line) {
  line.clear();
  int c;
  while ((c = std::getchar()) != EOF) {
    line.push_back(static_cast<char>(c));
    if (c == '\n') return true;
  }
  return !line.empty();
}

bool fill_pending() {
  pending_at = 0;
  if (in_window()) {
    pending_line = window_read_line();
    return true;
  }
  std::fflush(stdout);
  return terminal_read_line(pending_line);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The terminal's settings from before a key read put it in raw mode, and the raw ones, while
// it is in raw mode, so that a signal ending the program then (Ctrl+C, SIGTERM, SIGHUP, ...)
// gives the user back a terminal with echo, and Ctrl+Z gives it back while the program is
// stopped and sets it raw again when it goes on. Fixed storage: the signal handlers read it.
termios terminal_before_raw{};
termios terminal_raw_settings{};
volatile sig_atomic_t terminal_raw = 0;

void restore_terminal() {
  if (terminal_raw) tcsetattr(STDIN_FILENO, TCSANOW, &terminal_before_raw);
}

void set_terminal_raw_again() {
  if (terminal_raw) tcsetattr(STDIN_FILENO, TCSANOW, &terminal_raw_settings);
}

int terminal_getch() {
  std::fflush(stdout);
  if (!isatty(STDIN_FILENO)) {
    const int c = std::getchar();
    return c == EOF ? 0 : c;
  }
  static std::once_flag cleanup_registered;
  std::call_once(cleanup_registered, [] {
    base::run_on_fatal_signal(restore_terminal);
    base::run_on_stop_and_resume(restore_terminal, set_terminal_raw_again);
  });
  termios saved{};
  tcgetattr(STDIN_FILENO, &saved);
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  {
    const base::FatalSignalsHeld held;
    terminal_before_raw = saved;
    terminal_raw_settings = raw;
    terminal_raw = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  unsigned char c = 0;
  const ssize_t n = read(STDIN_FILENO, &c, 1);
  {
    const base::FatalSignalsHeld held;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    terminal_raw = 0;
  }
  return n == 1 ? c : 0;
}

}  // namespace

void dos_puts(std::string_view text) {
  if (in_window()) {
    window_write(text);
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
}

void dos_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::vector<char> buffer(static_cast<std::size_t>(n > 0 ? n : 0) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  dos_puts(std::string_view(buffer.data(), static_cast<std::size_t>(n > 0 ? n : 0)));
}

bool dos_read_word(std::string& word) {
  word.clear();
  for (;;) {
    while (pending_at < pending_line.size() && is_blank(pending_line[pending_at])) ++pending_at;
    if (pending_at < pending_line.size()) break;
    if (!fill_pending()) return false;
  }
  while (pending_at < pending_line.size() && !is_blank(pending_line[pending_at])) word.push_back(pending_line[pending_at++]);
  return true;
}

int dos_getch() {
  if (!in_window()) return terminal_getch();
  Machine& m = machine();
  const std::optional<HeldScanCode> held = std::exchange(held_scan_code, std::nullopt);
  if (held && held->at_service_call == m.clock.service_calls()) return held->scan_code;
  const std::uint16_t key = m.wait_key();
  if (is_extended_key(key)) held_scan_code = HeldScanCode{scan_code(key), m.clock.service_calls()};
  return character_code(key);
}

void dos_discard_line() {
  pending_line.clear();
  pending_at = 0;
  held_scan_code.reset();
}

}  // namespace pc
