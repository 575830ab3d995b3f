#pragma once
// The readout beside the screen (a window's title) changes at most once per interval. A window
// manager redraws its title bar at every change, which costs the whole desktop, and nobody reads
// a line that changes a hundred times a second. The first change after a quiet spell is shown
// at once; later ones within the interval are held, only the latest of them kept, and shown when
// the interval ends, so what stays shown is always the last text told.
#include <optional>
#include <string>

#include "pc/clock.hpp"

namespace pc {

// About three refreshes of a 60 Hz display: twenty changes a second at most.
inline constexpr Nanoseconds readout_interval_ns = 50'000'000;

class ReadoutPace {
 public:
  enum class When : bool { paced, at_once };

  explicit ReadoutPace(Nanoseconds interval_ns = readout_interval_ns) : interval_ns_(interval_ns) {}

  // `text` is what shows now, with no change before it (a window just opened): the next
  // change goes at once.
  void reset(std::string text);
  // `text` told at `now`: gives it back if it is to be shown now; otherwise holds it (or
  // nothing, if it is what is shown already). at_once shows it whatever the pace.
  std::optional<std::string> tell(std::string text, Nanoseconds now_ns, When when = When::paced);
  // The held text once its time has come (each only once), else none.
  std::optional<std::string> take_due(Nanoseconds now_ns);
  // When the held text may be shown; none if nothing is held.
  std::optional<Nanoseconds> due_ns() const;
  // When a host must wake to show it if nothing else comes first: half an interval later, so
  // that while the pointer keeps moving it goes with the next frame instead of waking the host.
  std::optional<Nanoseconds> wake_ns() const;

 private:
  void shown(std::string text, Nanoseconds now_ns);

  Nanoseconds interval_ns_;
  std::string shown_;
  std::optional<Nanoseconds> shown_at_ns_;
  std::optional<std::string> held_;
};

}  // namespace pc
