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

// The one temporary file being written, if any, for the signal handler to remove: a signal
// that ends the program during a save must not leave it behind. A process writes one whole
// file at a time, so one fixed slot is all the state this needs; it is only changed with the
// fatal signals held, so the handler never sees it half changed.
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

// Once per process, before the first file is written: the cleanup above, and SIGXFSZ ignored,
// so that a file-size limit fails the write with EFBIG ("File too large") like any other
// failed write instead of ending the program.
void prepare_process() {
  static std::once_flag prepared;
  std::call_once(prepared, [] {
    ::signal(SIGXFSZ, SIG_IGN);
    base::run_on_fatal_signal(remove_partial_file);
  });
}

// The directory part of a path, with its separator ("" for a bare name).
std::string directory_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// A new file beside the target, open for writing, and its name.
struct TemporaryFile {
  FileDescriptor file;
  std::string name;
};

// Creates a new file beside the target under a name nobody else has. The name is short and not
// built from the target's, so any name the file system takes as a target also works here. The
// mode 0666 lets the umask decide the permissions of a file that is new; one that replaces a
// file starts private and is given that file's permissions before any byte is written.
base::Expected<TemporaryFile> create_temporary(const std::string& target, mode_t mode) {
  static std::mt19937_64 random{std::random_device{}()};
  const std::string prefix = directory_of(target) + ".partial-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + std::to_string(random() % 1000000000) + ".tmp";
    FileDescriptor file(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (file.valid()) return TemporaryFile{std::move(file), std::move(name)};
    if (errno != EEXIST) return system_error(errno);
  }
  return system_error(EEXIST);
}

}  // namespace

base::Expected<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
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
  base::Expected<TemporaryFile> created = [&] {
    const base::FatalSignalsHeld held;
    base::Expected<TemporaryFile> made = create_temporary(path, target->existing ? 0600 : 0666);
    if (made.ok()) record_partial(made->name);
    return made;
  }();
  if (!created.ok()) return created.failed();
  FileDescriptor& file = created->file;
  const std::string& temporary_name = created->name;
  auto abandon = [&](base::Error error) {
    const base::FatalSignalsHeld held;
    ::unlink(temporary_name.c_str());
    forget_partial();
    return error;
  };

  if (target->existing) keep_identity(file.get(), *target->existing);
  for (const auto& part : parts) {
    if (const auto written = write_all(file.get(), part); !written.ok()) return abandon(written.failed());
  }
  if (::fsync(file.get()) != 0) return abandon(system_error(errno));
  if (const auto closed = file.close(); !closed.ok()) return abandon(closed.failed());
  {
    const base::FatalSignalsHeld held;
    if (::rename(temporary_name.c_str(), path.c_str()) != 0) return abandon(system_error(errno));
    forget_partial();
  }

  // Make the rename itself durable; the file is already complete, so a failure here is not one.
  const std::string directory = directory_of(path);
  FileDescriptor dir(::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
  return {};
}

}  // namespace files
