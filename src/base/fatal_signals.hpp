#pragma once
// Ending on SIGINT, SIGTERM or SIGHUP without leaving anything behind: a half-written file, a
// terminal without echo. Each layer that holds such a state registers one cleanup; when one of
// these signals arrives, the handler runs every cleanup and then ends the process with the
// signal's own default action, so the parent sees the status the signal asks for.
//
// Cleanups run inside the signal handler: they may only use async-signal-safe calls (unlink,
// tcsetattr, ...) on state kept in fixed storage, never allocate or take a lock.
#include <signal.h>

namespace base {

using SignalCleanup = void (*)();

// Adds a cleanup (at most a few: one per layer) and installs the handlers on first use. A
// signal the process was started with ignored (nohup) stays ignored.
void run_on_fatal_signal(SignalCleanup cleanup);

// Holds SIGINT, SIGTERM and SIGHUP back while in scope (delivered when it ends), so that a
// state and its record for the cleanup change together, as one step.
class FatalSignalsHeld {
 public:
  FatalSignalsHeld();
  ~FatalSignalsHeld();
  FatalSignalsHeld(const FatalSignalsHeld&) = delete;
  FatalSignalsHeld& operator=(const FatalSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace base
