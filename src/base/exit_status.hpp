#pragma once
// The exit statuses all three programs give.
namespace base {

enum ExitStatus : int {
  exit_ok = 0,       // done: shown, converted or written
  exit_failure = 1,  // refused: a file that cannot be read or used, or graphics that did not start
  exit_usage = 2,    // the command line was wrong
};

}  // namespace base
