#pragma once
// A program refusing what it was given (a file it cannot use) and about to end: the line goes
// to standard error, and to the host, which shows it too where nobody reads standard error.
#include <string>

namespace pc {

// Writes `line` and a line end to standard error, then hands it to the host (if a machine is
// running) to show.
void report_refusal(const std::string& line);

}  // namespace pc
