#include "base/fatal_signals.hpp"

#include <pthread.h>

#include <atomic>
#include <cassert>
#include <mutex>

namespace base {

namespace {

constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP};

// The registered cleanups: fixed storage the handler can read at any moment. Registration is
// rare (once per layer), the handler only loads.
constexpr int most_cleanups = 4;
std::atomic<SignalCleanup> cleanups[most_cleanups];
std::atomic<int> cleanup_count{0};
std::once_flag handlers_installed;

sigset_t fatal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : fatal_signals) sigaddset(&set, number);
  return set;
}

extern "C" void on_fatal_signal(int number) {
  const int count = cleanup_count.load();
  for (int i = 0; i < count && i < most_cleanups; ++i)
    if (const SignalCleanup cleanup = cleanups[i].load()) cleanup();
  // The default action, at once: the signal is no longer held while its handler runs.
  signal(number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
}

void install_handlers() {
  for (const int number : fatal_signals) {
    struct sigaction previous{};
    if (sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    struct sigaction action{};
    action.sa_handler = on_fatal_signal;
    // Every fatal signal is held while one is handled, so two cleanups never run at once.
    action.sa_mask = fatal_set();
    sigaction(number, &action, nullptr);
  }
}

}  // namespace

void run_on_fatal_signal(SignalCleanup cleanup) {
  const int slot = cleanup_count.fetch_add(1);
  assert(slot < most_cleanups && "one cleanup per layer");
  if (slot < most_cleanups) cleanups[slot].store(cleanup);
  std::call_once(handlers_installed, install_handlers);
}

FatalSignalsHeld::FatalSignalsHeld() {
  const sigset_t set = fatal_set();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

FatalSignalsHeld::~FatalSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace base
