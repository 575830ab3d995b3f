#pragma once
// The reasons the files layer gives: the system's own words for an error number, as strerror
// gives them, and the one reason of its own.
#include <cstring>

#include "base/expected.hpp"

namespace files {

inline base::Error system_error(int error_number) { return base::Error{std::strerror(error_number)}; }

// A pipe, device or socket where only a regular file will do.
inline base::Error not_a_regular_file() { return base::Error{"not a regular file"}; }

}  // namespace files
