#pragma once
// Opening a file of the host system for reading, with the checks every reader makes first:
// the name must not be a directory and, unless the reader takes streams, must be a regular
// file. A named pipe with no writer is refused at once rather than waited on.
#include <cstdint>
#include <string>

#include "base/expected.hpp"
#include "files/file_descriptor.hpp"

namespace files {

enum class Accept {
  regular_files,  // the reader seeks or reads the file more than once: only a regular file will do
  streams_too,    // the reader reads once from start to end: pipes and devices are welcome
};

struct OpenFile {
  FileDescriptor descriptor;  // blocking, close-on-exec
  std::uint64_t size_bytes;   // the length when it was opened (0 for a stream)
};

// The open file, or the reason as strerror gives it ("not a regular file" for a pipe, device or
// socket refused).
base::Expected<OpenFile> open_for_reading(const std::string& name, Accept accept = Accept::regular_files);

}  // namespace files
