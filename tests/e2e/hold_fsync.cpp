// Preloaded (LD_PRELOAD) into a program under test so that a test can act in the middle of a
// save: the program's first fsync, made when the new file's bytes are all written and before
// it is put in place of the target, says "holding fsync" on standard error and waits (20 s,
// or HOLD_FSYNC_TENTHS tenths of a second) before it goes on. A signal sent then arrives with
// the temporary file in place.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  static bool held = false;
  if (!held) {
    held = true;
    constexpr char said[] = "holding fsync\n";
    (void)!write(STDERR_FILENO, said, sizeof said - 1);
    const char* tenths = std::getenv("HOLD_FSYNC_TENTHS");
    const int hold_tenths = tenths != nullptr ? std::atoi(tenths) : 200;
    for (int tenth = 0; tenth < hold_tenths; ++tenth) {
      const timespec pause{0, 100'000'000};
      nanosleep(&pause, nullptr);
    }
  }
  return real(fd);
}
