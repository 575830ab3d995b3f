#pragma once
// Ending on a signal without leaving anything behind: a half-written file, a terminal without
// echo. Each layer that holds such a state registers one cleanup; when a signal arrives whose
// default action ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM,
// the real-time signals, ...), the handler runs every cleanup and then ends the process with
// the signal's own default action, so the parent sees the status the signal asks for.
//
// A stop from the terminal (Ctrl+Z: SIGTSTP, or SIGTTIN, SIGTTOU) runs each layer's suspend
// step first and then stops; SIGCONT runs the resume steps, so a terminal set raw is given
// back cooked while the program is stopped and set raw again when it goes on.
//
// SIGXFSZ is the exception: it is ignored, so that a file-size limit fails the write with
// EFBIG ("File too large") like any other failed write instead of ending the program.
//
// Cleanups run inside the signal handler: they may only use async-signal-safe calls (unlink,
// tcsetattr, ...) on state kept in fixed storage, never allocate or take a lock.
#include <signal.h>

namespace base {

using SignalCleanup = void (*)();

// Adds a cleanup (at most a few: one per layer) and installs the handlers on first use. A
// signal the process was started with ignored (nohup) stays ignored, and a fault signal
// (SIGSEGV, ...) that something else already handles (a sanitizer runtime) keeps its handler.
void run_on_fatal_signal(SignalCleanup cleanup);

// Adds a step to run before the process stops (SIGTSTP, SIGTTIN, SIGTTOU) and one to run
// when it continues (SIGCONT), with the same rules as the cleanups.
void run_on_stop_and_resume(SignalCleanup suspend, SignalCleanup resume);

// Holds every handled signal back while in scope (delivered when it ends), so that a state
// and its record for the cleanup change together, as one step.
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
