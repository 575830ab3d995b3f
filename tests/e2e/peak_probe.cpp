// Runs a program and reports its peak resident memory: peak_probe PROGRAM [ARGUMENTS...]
// prints "peak_kib N" on standard output after the program ends, and exits with its status.
//
// ru_maxrss counts what a process held before it exec'd, too: a child forked by a Python
// test starts as a copy of the interpreter, and that copy's size would hide a smaller peak.
// Forked from this small program instead, the figure is the program's own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  const pid_t child = ::fork();
  if (child < 0) return 1;
  if (child == 0) {
    ::execvp(argv[1], argv + 1);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) return 1;
  std::printf("peak_kib %ld\n", usage.ru_maxrss);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
