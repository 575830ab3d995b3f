#include "files/replacement_target.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_descriptor.hpp"
#include "files/system_error.hpp"

namespace files {

namespace {

// As many links in a row as the kernel follows before it gives up with ELOOP.
constexpr int max_links_followed = 40;

// Where a link's text leads, read relative to the directory that holds the link.
base::Expected<std::string> link_destination(const std::string& link) {
  char text[PATH_MAX];
  const ssize_t length = ::readlink(link.c_str(), text, sizeof text);
  if (length < 0) return system_error(errno);
  if (static_cast<std::size_t>(length) == sizeof text) return system_error(ENAMETOOLONG);
  const std::string destination(text, static_cast<std::size_t>(length));
  if (destination.empty()) return system_error(ENOENT);
  if (destination.front() == '/') return destination;
  const std::size_t slash = link.rfind('/');
  return slash == std::string::npos ? destination : link.substr(0, slash + 1) + destination;
}

// Opening for writing is the one test that answers as the later write would, whoever the
// process runs as, whatever the mode, access lists or a read-only mount say. Nothing is
// truncated or written; the file's identity is read from the same open file.
base::Expected<ExistingFile> check_writable(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid()) return system_error(errno);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return system_error(errno);
  if (!S_ISREG(status.st_mode)) return not_a_regular_file();
  return ExistingFile{status.st_mode & 0777, status.st_uid, status.st_gid};
}

}  // namespace

base::Expected<ReplacementTarget> find_replacement_target(const std::string& name) {
  std::string path = name;
  for (int followed = 0;; ++followed) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      // A name (or a link's destination) that does not exist yet is created there.
      if (errno == ENOENT) return ReplacementTarget{path, std::nullopt};
      return system_error(errno);
    }
    if (S_ISLNK(status.st_mode)) {
      if (followed == max_links_followed) return system_error(ELOOP);
      base::Expected<std::string> destination = link_destination(path);
      if (!destination.ok()) return destination.failed();
      path = std::move(destination.value());
      continue;
    }
    if (S_ISDIR(status.st_mode)) return system_error(EISDIR);
    // A pipe, device or socket is never swapped for a plain file.
    if (!S_ISREG(status.st_mode)) return not_a_regular_file();
    base::Expected<ExistingFile> existing = check_writable(path);
    if (!existing.ok()) return existing.failed();
    return ReplacementTarget{path, existing.value()};
  }
}

void keep_identity(int fd, const ExistingFile& existing) {
  // The owner first: a change of owner may clear permission bits, never the other way round.
  // Each step is kept only where the process may take it; the save goes on either way.
  if (::fchown(fd, existing.owner, existing.group) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), existing.group);
  (void)::fchmod(fd, existing.permissions);
}

}  // namespace files
