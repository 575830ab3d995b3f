#pragma once
// Reading and writing whole files on the host file system.
//
// A file is never left half written: replace_file writes the bytes into a new file in the
// target's directory, flushes it to the disk and puts it in the target's place only when every
// byte is out. The new file has no name while it is written where the file system allows
// (O_TMPFILE), so that nothing, SIGKILL and power loss included, can leave it visible; elsewhere
// it is ".partial-NNN.tmp", removed by the signal handlers. On any failure the new file is removed and an existing
// target is left byte for byte as it was. What opening the target for writing would keep is
// kept (replacement_target.hpp): links are followed, a file that could not be opened for
// writing is refused, and a replaced file's permissions, owner and group carry over.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "base/expected.hpp"
#include "files/open_for_reading.hpp"

namespace files {

// Reads until `count` more bytes are in `into` or the file ends; on a read error the reason as
// strerror gives it, with what did arrive kept.
base::Expected<void> read_up_to(int fd, std::vector<std::uint8_t>& into, std::size_t count);

// Writes every byte to `fd`, going on after interrupted or partial writes; on a write error
// the reason as strerror gives it.
base::Expected<void> write_all(int fd, std::span<const std::uint8_t> bytes);

// Everything left to read from `fd` (a file, pipe or terminal), refused once it passes
// `max_bytes`.
base::Expected<std::vector<std::uint8_t>> read_all(int fd, std::size_t max_bytes);

// The whole content of `name`, refused once it passes `max_bytes`.
base::Expected<std::vector<std::uint8_t>> read_whole_file(const std::string& name, std::size_t max_bytes, Accept accept);

// Writes the parts, in order, as the whole new content of `name`; on failure the reason as
// strerror gives it.
base::Expected<void> replace_file(const std::string& name, std::initializer_list<std::span<const std::uint8_t>> parts);

}  // namespace files
