#pragma once
// A program of the emulated PC ends by throwing Halt: DOS's exit(), the window being closed,
// or a fatal library stop. Unwinding closes every file and frees every block on the way out,
// so nothing is left half written; the host's runner turns it into the process exit status.
namespace pc {

struct Halt {
  int status;
};

}  // namespace pc
