#pragma once
// Writing to standard output when it may be a pipe whose reader has gone. Then the write
// raises SIGPIPE, whose default ends the program: a failed write that scripts could not tell
// from a signal sent to end it. While `write` runs SIGPIPE is held back; if the write failed
// and a SIGPIPE is waiting, the write raised it, and it is taken away, so the failure is
// reported with status 1 as any other failed write. A SIGPIPE that arrives while a write
// succeeds was sent from outside: it is let through afterwards and ends the program as every
// ending signal does (base/fatal_signals.hpp).
#include <signal.h>

#include <ctime>
#include <utility>

namespace pixprep {

// `write()` returns whether it succeeded (anything convertible to bool).
template <typename Write>
auto with_pipe_signal_held(Write&& write) {
  sigset_t pipe_only, before;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &before);
  auto result = std::forward<Write>(write)();
  sigset_t waiting;
  if (!static_cast<bool>(result) && sigpending(&waiting) == 0 && sigismember(&waiting, SIGPIPE) == 1) {
    const timespec no_wait{0, 0};
    (void)sigtimedwait(&pipe_only, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return result;
}

}  // namespace pixprep
