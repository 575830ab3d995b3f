#include "base/fatal_signals.hpp"

#include <pthread.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <mutex>
#include <vector>

namespace base {

namespace {

// Faults raised by the processor: a sanitizer runtime may already handle them, and its report
// is worth more than our cleanup.
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// Every signal whose default action ends the process, SIGXFSZ aside (ignored instead).
const std::vector<int>& fatal_list() {
  static const std::vector<int> list = [] {
    std::vector<int> numbers = {SIGHUP,  SIGINT,  SIGQUIT,   SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE,
                                SIGALRM, SIGTERM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO};
#ifdef SIGSTKFLT
    numbers.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
    numbers.push_back(SIGPWR);
#endif
    numbers.insert(numbers.end(), std::begin(fault_signals), std::end(fault_signals));
#if defined(SIGRTMIN) && !defined(__EMSCRIPTEN__)
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) numbers.push_back(number);
#endif
    return numbers;
  }();
  return list;
}

// Stops from the terminal, and going on after any stop.
constexpr int stop_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// The registered steps: fixed storage the handlers can read at any moment. Registration is
// rare (once per layer), the handlers only load.
constexpr int most_steps = 4;
struct Steps {
  std::atomic<SignalCleanup> step[most_steps];
  std::atomic<int> count{0};

  void add(SignalCleanup cleanup) {
    const int slot = count.fetch_add(1);
    assert(slot < most_steps && "one step per layer");
    if (slot < most_steps) step[slot].store(cleanup);
  }
  void run() const {
    const int n = count.load();
    for (int i = 0; i < n && i < most_steps; ++i)
      if (const SignalCleanup cleanup = step[i].load()) cleanup();
  }
};
Steps cleanups;
Steps suspends;
Steps resumes;
std::once_flag handlers_installed;

sigset_t handled_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : fatal_list()) sigaddset(&set, number);
  for (const int number : stop_signals) sigaddset(&set, number);
  sigaddset(&set, SIGCONT);
  return set;
}

// The mask every handler runs with, worked out before any signal can arrive.
sigset_t handler_mask;

void unblock(int number) {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

void install(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  // Every handled signal is held while one is handled, so two steps never run at once.
  action.sa_mask = handler_mask;
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, nullptr);
}

extern "C" void on_fatal_signal(int number) {
  cleanups.run();
  // The default action, at once: the signal is no longer held while its handler runs. A
  // fault raised by the processor comes again when the handler returns, now with it.
  signal(number, SIG_DFL);
  unblock(number);
  raise(number);
}

extern "C" void on_resume(int) {
  const int saved_errno = errno;
  resumes.run();
  errno = saved_errno;
}

extern "C" void on_stop_signal(int number) {
  const int saved_errno = errno;
  suspends.run();
  // Stops here, with the default action, until SIGCONT. (In a process group without a shell
  // to continue it, the kernel drops the stop and this returns at once.)
  signal(number, SIG_DFL);
  unblock(number);
  raise(number);
  install(number, on_stop_signal);
  resumes.run();
  errno = saved_errno;
}

bool is_fault(int number) {
  for (const int fault : fault_signals)
    if (fault == number) return true;
  return false;
}

void install_handlers() {
  handler_mask = handled_set();
  for (const int number : fatal_list()) {
    struct sigaction previous {};
    if (sigaction(number, nullptr, &previous) != 0) continue;
    if (previous.sa_handler == SIG_IGN) continue;
    if (is_fault(number) && previous.sa_handler != SIG_DFL) continue;
    install(number, on_fatal_signal);
  }
  for (const int number : stop_signals) {
    struct sigaction previous {};
    if (sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    install(number, on_stop_signal);
  }
  install(SIGCONT, on_resume);
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

void run_on_fatal_signal(SignalCleanup cleanup) {
  cleanups.add(cleanup);
  std::call_once(handlers_installed, install_handlers);
}

void run_on_stop_and_resume(SignalCleanup suspend, SignalCleanup resume) {
  suspends.add(suspend);
  resumes.add(resume);
  std::call_once(handlers_installed, install_handlers);
}

FatalSignalsHeld::FatalSignalsHeld() {
  const sigset_t set = handled_set();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

FatalSignalsHeld::~FatalSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace base
