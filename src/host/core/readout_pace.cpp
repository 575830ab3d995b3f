#include "host/core/readout_pace.hpp"

#include <utility>

namespace pc {

void ReadoutPace::reset(std::string text) {
  shown_ = std::move(text);
  shown_at_ns_.reset();
  held_.reset();
}

void ReadoutPace::shown(std::string text, Nanoseconds now_ns) {
  shown_ = std::move(text);
  shown_at_ns_ = now_ns;
  held_.reset();
}

std::optional<std::string> ReadoutPace::tell(std::string text, Nanoseconds now_ns, When when) {
  if (text == shown_) {
    // Back to what is shown: a change held meanwhile is no longer the latest.
    held_.reset();
    return std::nullopt;
  }
  if (when == When::paced && shown_at_ns_ && now_ns < *shown_at_ns_ + interval_ns_) {
    held_ = std::move(text);
    return std::nullopt;
  }
  shown(text, now_ns);
  return text;
}

std::optional<std::string> ReadoutPace::take_due(Nanoseconds now_ns) {
  const std::optional<Nanoseconds> due = due_ns();
  if (!due || now_ns < *due) return std::nullopt;
  std::string text = std::move(*held_);
  shown(text, now_ns);
  return text;
}

std::optional<Nanoseconds> ReadoutPace::due_ns() const {
  if (!held_) return std::nullopt;
  return *shown_at_ns_ + interval_ns_;
}

std::optional<Nanoseconds> ReadoutPace::wake_ns() const {
  const std::optional<Nanoseconds> due = due_ns();
  if (!due) return std::nullopt;
  return *due + interval_ns_ / 2;
}

}  // namespace pc
