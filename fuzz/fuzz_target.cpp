// libFuzzer target: one entry point of the shared fuzz inputs (tests/support/fuzz_inputs.hpp),
// chosen at build time by FUZZ_ENTRY (run_clip, run_clip_commands, run_bitmap, run_putimage or
// run_picture).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/fuzz_inputs.hpp"

namespace {
// Standard error as it was at start: -close_fd_mask silences the programs' own messages, not
// the report of a failed check.
int fault_channel = 2;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fault_channel = ::dup(2);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const base::Expected<void> checked = fuzz_inputs::FUZZ_ENTRY({data, size});
  if (!checked.ok()) {
    const std::string line = "fault: " + checked.error() + "\n";
    [[maybe_unused]] const auto written = ::write(fault_channel, line.data(), line.size());
    std::abort();
  }
  return 0;
}
