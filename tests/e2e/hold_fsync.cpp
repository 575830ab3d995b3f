// Preloaded (LD_PRELOAD) into a program under test so that a test can act in the middle of a
// save: the program's first fsync, made when the new file's bytes are all written and before
// it is renamed over the target, says "holding fsync" on standard error and waits (at most
// 20 s) before it goes on. A signal sent then arrives with the temporary file in place.
#include <dlfcn.h>
#include <unistd.h>

#include <ctime>

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  static bool held = false;
  if (!held) {
    held = true;
    constexpr char said[] = "holding fsync\n";
    (void)!write(STDERR_FILENO, said, sizeof said - 1);
    for (int tenth = 0; tenth < 200; ++tenth) {
      const timespec pause{0, 100'000'000};
      nanosleep(&pause, nullptr);
    }
  }
  return real(fd);
}
