#include "files/whole_files.hpp"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <utility>

#include "base/fatal_signals.hpp"
#include "files/file_descriptor.hpp"
#include "files/replacement_target.hpp"
#include "files/system_error.hpp"

namespace files {

namespace {

// The one named temporary file being written, if any, for the signal handler to remove: a
// signal that ends the program during a save must not leave it behind. A process writes one
// whole file at a time, so one fixed slot is all the state this needs; it is only changed with
// the signals held, so the handler never sees it half changed. An unnamed temporary needs no
// record: the kernel drops it with the last descriptor, whatever ends the process.
char partial_name[PATH_MAX];
volatile sig_atomic_t partial_recorded = 0;

void remove_partial_file() {
  if (partial_recorded) ::unlink(partial_name);
}

void record_partial(const std::string& name) {
  if (name.size() >= sizeof partial_name) return;  // longer than any name open() takes
  std::memcpy(partial_name, name.c_str(), name.size() + 1);
  partial_recorded = 1;
}

void forget_partial() { partial_recorded = 0; }

// Once per process, before the first byte is written: the cleanup above, and with it the
// handlers that also make a file-size limit a failed write ("File too large").
void prepare_process() {
  static std::once_flag prepared;
  std::call_once(prepared, [] { base::run_on_fatal_signal(remove_partial_file); });
}

// The directory part of a path, with its separator ("" for a bare name).
std::string directory_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// A new file beside the target, open for writing. It is unnamed (O_TMPFILE) where the file
// system allows, so that not even SIGKILL or a power cut can leave it visible, and is linked
// in only once whole; elsewhere it has a name of its own (".partial-NNN.tmp") until renamed.
struct TemporaryFile {
  FileDescriptor file;
  std::string name;  // empty while unnamed
};

std::string random_temporary_name(const std::string& target) {
  static std::mt19937_64 random{std::random_device{}()};
  return directory_of(target) + ".partial-" + std::to_string(random() % 1000000000) + ".tmp";
}

// Creates a named file beside the target under a name nobody else has. The name is short and
// not built from the target's, so any name the file system takes as a target also works here.
base::Expected<TemporaryFile> create_named_temporary(const std::string& target, mode_t mode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = random_temporary_name(target);
    FileDescriptor file(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (file.valid()) return TemporaryFile{std::move(file), std::move(name)};
    if (errno != EEXIST) return system_error(errno);
  }
  return system_error(EEXIST);
}

// The mode 0666 lets the umask decide the permissions of a file that is new; one that
// replaces a file starts private and is given that file's permissions before any byte is
// written. With the signals held, so that a named temporary is always on record.
base::Expected<TemporaryFile> create_temporary(const std::string& target, mode_t mode) {
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
  const std::string directory = directory_of(target);
  FileDescriptor unnamed(::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (unnamed.valid()) return TemporaryFile{std::move(unnamed), std::string()};
    // Any refusal (a file system without unnamed files, an older kernel) is answered again, or
    // explained, by the named way.
#endif
  const base::FatalSignalsHeld held;
  base::Expected<TemporaryFile> made = create_named_temporary(target, mode);
  if (made.ok()) record_partial(made->name);
  return made;
}

#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
// Gives the unnamed file `fd` the name `name`, which must not exist yet.
bool link_unnamed(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  // Without /proc, the descriptor itself (allowed to some processes only).
  return errno == ENOENT && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}
#endif

// Puts the whole file in place of the target, as one step for whoever looks. The descriptor
// stays open: an unnamed file's link needs it.
base::Expected<void> put_in_place(TemporaryFile& temporary, const std::string& path) {
  const base::FatalSignalsHeld held;
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
  if (temporary.name.empty()) {
    // A new name takes the file at once; an existing one is replaced by a rename from a
    // name of its own, which is visible only between these two calls.
    if (link_unnamed(temporary.file.get(), path)) return {};
    if (errno != EEXIST) return system_error(errno);
    for (int attempt = 0; attempt < 100 && temporary.name.empty(); ++attempt) {
      std::string name = random_temporary_name(path);
      if (link_unnamed(temporary.file.get(), name)) {
        temporary.name = std::move(name);
        record_partial(temporary.name);
      } else if (errno != EEXIST) {
        return system_error(errno);
      }
    }
    if (temporary.name.empty()) return system_error(EEXIST);
  }
#endif
  if (::rename(temporary.name.c_str(), path.c_str()) != 0) return system_error(errno);
  forget_partial();
  return {};
}

}  // namespace

base::Expected<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
  prepare_process();
  const std::uint8_t* data = bytes.data();
  std::size_t count = bytes.size();
  while (count > 0) {
    const ssize_t n = ::write(fd, data, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return {};
}

base::Expected<void> read_up_to(int fd, std::vector<std::uint8_t>& into, std::size_t count) {
  const std::size_t start = into.size();
  into.resize(start + count);
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, into.data() + start + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      into.resize(start + got);
      return system_error(error);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  into.resize(start + got);
  return {};
}

base::Expected<std::vector<std::uint8_t>> read_all(int fd, std::size_t max_bytes) {
  std::vector<std::uint8_t> bytes;
  constexpr std::size_t chunk_bytes = 65536;
  for (;;) {
    const std::size_t before = bytes.size();
    if (const auto read = read_up_to(fd, bytes, chunk_bytes); !read.ok()) return read.failed();
    if (bytes.size() > max_bytes)
      return base::Error{"the file is larger than " + std::to_string(max_bytes >> 20) + " MiB"};
    if (bytes.size() - before < chunk_bytes) return bytes;
  }
}

base::Expected<std::vector<std::uint8_t>> read_whole_file(const std::string& name, std::size_t max_bytes,
                                                          Accept accept) {
  base::Expected<OpenFile> file = open_for_reading(name, accept);
  if (!file.ok()) return file.failed();
  return read_all(file.value().descriptor.get(), max_bytes);
}

base::Expected<void> replace_file(const std::string& name, std::initializer_list<std::span<const std::uint8_t>> parts) {
  if (name.empty() || name.back() == '/') return system_error(EISDIR);
  // The file that is really replaced: links followed, refused where opening it would be.
  const base::Expected<ReplacementTarget> target = find_replacement_target(name);
  if (!target.ok()) return target.failed();
  const std::string& path = target->path;
  prepare_process();
  base::Expected<TemporaryFile> created = create_temporary(path, target->existing ? 0600 : 0666);
  if (!created.ok()) return created.failed();
  TemporaryFile& temporary = created.value();
  auto abandon = [&](base::Error error) {
    const base::FatalSignalsHeld held;
    if (!temporary.name.empty()) ::unlink(temporary.name.c_str());
    forget_partial();
    return error;
  };

  if (target->existing) keep_identity(temporary.file.get(), *target->existing);
  for (const auto& part : parts) {
    if (const auto written = write_all(temporary.file.get(), part); !written.ok()) return abandon(written.failed());
  }
  if (::fsync(temporary.file.get()) != 0) return abandon(system_error(errno));
  // A named file is closed, and the close checked, before it takes the target's place; an
  // unnamed one needs its descriptor to be linked, and its bytes are on the disk already.
  if (!temporary.name.empty()) {
    if (const auto closed = temporary.file.close(); !closed.ok()) return abandon(closed.failed());
  }
  if (const auto placed = put_in_place(temporary, path); !placed.ok()) return abandon(placed.failed());
  if (temporary.file.valid()) (void)temporary.file.close();

  // Make the rename itself durable; the file is already complete, so a failure here is not one.
  const std::string directory = directory_of(path);
  FileDescriptor dir(::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
  return {};
}

}  // namespace files
