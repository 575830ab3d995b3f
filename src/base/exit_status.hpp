#pragma once
// The exit statuses all three programs give.
namespace base {

enum ExitStatus : int {
  exit_ok = 0,              // done: shown, converted or written, or the window closed
  exit_failure = 1,         // refused: a file that cannot be read or used, graphics or the window did not start
  exit_usage = 2,           // the command line was wrong
  exit_library_stop = 255,  // the graphics library stopped the program, as the real one does
};

}  // namespace base
