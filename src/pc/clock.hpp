#pragma once
// The machine clock. The programs poll without pause, as they did on the real PC; every
// keyboard or mouse service call costs a fixed amount of machine time, so that a polling
// loop runs at the same pace on any host. The host keeps machine time close to wall time
// (the window) or lets it run free (the headless host).
#include <cstdint>

namespace pc {

using Nanoseconds = std::uint64_t;

// 10,000 band passes of three service calls each take about half a second.
inline constexpr Nanoseconds service_call_cost_ns = 17'000;

class MachineClock {
 public:
  Nanoseconds now_ns() const { return now_ns_; }
  std::uint64_t service_calls() const { return service_calls_; }
  void charge_service_call() {
    now_ns_ += service_call_cost_ns;
    ++service_calls_;
  }
  void advance_to(Nanoseconds t) {
    if (t > now_ns_) now_ns_ = t;
  }

 private:
  Nanoseconds now_ns_ = 0;
  std::uint64_t service_calls_ = 0;
};

}  // namespace pc
