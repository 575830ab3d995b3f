/*
 * Flushes the line to standard error before the host is asked to show it.
 */
#include "pc/refusal.hpp"

#include <cstdio>

#include "host/core/host.hpp"
#include "pc/machine.hpp"

namespace pc {

void report_refusal(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  if (machine_installed()) machine().host().show_refusal(line);
}

}  // namespace pc
