// Preloaded (LD_PRELOAD) into a program under test so that a test can act in the middle of a
// save: the program's first fsync, made when the new file's bytes are all written and before
// it is put in place of the target, says "holding fsync" on standard error and waits (20 s,
// or HOLD_FSYNC_TENTHS tenths of a second) before it goes on. A signal sent then arrives with
// the temporary file in place.
//
// With HOLD_NO_TMPFILE=1 it also stands for a file system without unnamed files: an open()
// asking for one (O_TMPFILE) fails as such a file system fails it (EOPNOTSUPP).
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

bool no_unnamed_files() {
  const char* setting = std::getenv("HOLD_NO_TMPFILE");
  return setting != nullptr && std::strcmp(setting, "1") == 0;
}

template <typename Open>
int open_with(const char* symbol, const char* path, int flags, va_list rest) {
  static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, symbol));
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(rest, int)) : 0;
  if ((flags & O_TMPFILE) == O_TMPFILE && no_unnamed_files()) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return real(path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = open_with<int (*)(const char*, int, ...)>("open", path, flags, rest);
  va_end(rest);
  return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = open_with<int (*)(const char*, int, ...)>("open64", path, flags, rest);
  va_end(rest);
  return fd;
}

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
