/*
 * Forks a child that gives up root, runs the body there and sends its text back through a pipe;
 * the parent gathers the text, then the exit status. A caller that is not root runs the body
 * directly, without a fork.
 */
#include "support/ordinary_user.hpp"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr uid_t nobody_user = 65534;
constexpr gid_t nobody_group = 65534;

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string as_ordinary_user(const std::filesystem::path& directory, const std::function<std::string()>& body) {
  if (::geteuid() != 0) return body();
  if (::chown(directory.c_str(), nobody_user, nobody_group) != 0)
    return std::string("cannot hand the directory to nobody: ") + std::strerror(errno);
  int report[2];
  if (::pipe(report) != 0) return std::string("pipe: ") + std::strerror(errno);
  const pid_t child = ::fork();
  if (child < 0) return std::string("fork: ") + std::strerror(errno);
  if (child == 0) {
    ::close(report[0]);
    std::string outcome;
    // The groups go first: once the uid is given up, the process may no longer change them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody_group) != 0 || ::setuid(nobody_user) != 0)
      outcome = std::string("cannot become nobody: ") + std::strerror(errno);
    else if (::geteuid() == 0)
      outcome = "still root after giving it up";
    else
      outcome = body();
    // _exit keeps the child from running exit handlers and flushing stdio buffers copied from the
    // parent.
    _exit(write_all(report[1], outcome) ? 0 : 1);
  }
  ::close(report[1]);
  // Read to the end before waiting, or an outcome larger than the pipe holds would leave child and
  // parent waiting for each other.
  std::string outcome;
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(report[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    outcome.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(report[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the check as nobody did not end normally; " + outcome;
  return outcome;
}
