// The file chooser a program started from its desktop entry with no file shows: zenity's, run
// as a program of its own with a fixed command line (nothing the user typed reaches a shell).
// It ends with the program, as the program's own window would.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "host/sdl/sdl_host.hpp"

namespace pc::sdl {

namespace {

constexpr const char* chooser = "zenity";
// zenity's status when the user cancels or closes the chooser.
constexpr int cancelled_status = 1;
// The child's status when zenity could not be started at all.
constexpr int not_started_status = 127;

}  // namespace

std::optional<std::string> choose_file(const std::string& title, const std::string& filter, std::string& no_chooser) {
  const std::string title_option = "--title=" + title;
  const std::string filter_option = "--file-filter=" + filter;
  const std::string all_option = "--file-filter=All files | *";
  std::vector<char*> argv = {const_cast<char*>(chooser),
                             const_cast<char*>("--file-selection"),
                             const_cast<char*>(title_option.c_str()),
                             const_cast<char*>(filter_option.c_str()),
                             const_cast<char*>(all_option.c_str()),
                             nullptr};
  int answer[2];
  if (::pipe2(answer, O_CLOEXEC) != 0) {
    no_chooser = std::strerror(errno);
    return std::nullopt;
  }
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    // The chooser goes when the program does, however it ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(not_started_status);
    ::dup2(answer[1], STDOUT_FILENO);
    // Its own warnings (no session bus, no settings store) are nothing the user can act on.
    const int nothing = ::open("/dev/null", O_RDWR);
    if (nothing >= 0) {
      ::dup2(nothing, STDIN_FILENO);
      ::dup2(nothing, STDERR_FILENO);
    }
    ::execvp(chooser, argv.data());
    ::_exit(not_started_status);
  }
  ::close(answer[1]);
  if (child < 0) {
    no_chooser = std::strerror(errno);
    ::close(answer[0]);
    return std::nullopt;
  }
  std::string chosen;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(answer[0], buffer, sizeof buffer);
    if (n > 0) {
      chosen.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(answer[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  if (!WIFEXITED(status) || WEXITSTATUS(status) == not_started_status) {
    no_chooser = std::string(chooser) + " is not installed";
    return std::nullopt;
  }
  if (WEXITSTATUS(status) == cancelled_status) return std::nullopt;
  if (!chosen.empty() && chosen.back() == '\n') chosen.pop_back();
  if (WEXITSTATUS(status) != 0 || chosen.empty()) {
    no_chooser = std::string(chooser) + " failed";
    return std::nullopt;
  }
  return chosen;
}

}  // namespace pc::sdl
