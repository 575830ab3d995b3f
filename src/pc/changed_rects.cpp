#include "pc/changed_rects.hpp"

#include <algorithm>
#include <limits>

namespace pc {

namespace {
// The pixels joining two rectangles would count as changed though neither holds them.
long long waste(const PixelRect& a, const PixelRect& b) {
  return bounding(a, b).area() - a.area() - b.area() + intersection(a, b).area();
}
}  // namespace

void ChangedRects::add_rect(const PixelRect& r) {
  // Drawing goes on where it was: a row of pixels, a block's rows, a run of text, or the
  // next row of one of a few columns written in turn (a block's left and right edges).
  const std::size_t look_back = std::min(rects_.size(), recent);
  for (std::size_t k = 1; k <= look_back; ++k) {
    PixelRect& earlier = rects_[rects_.size() - k];
    if (earlier.contains(r)) return;
    if (waste(earlier, r) <= 0) {
      earlier = bounding(earlier, r);
      return;
    }
  }
  rects_.push_back(r);
  if (rects_.size() > capacity) join_neighbours();
}

void ChangedRects::join_neighbours() {
  // First every pair that joins for free (touching rows of one block, a rectangle inside
  // another), then the pair that wastes least, until half the room is free again.
  while (rects_.size() > capacity / 2) {
    std::size_t best_i = 0, best_j = 1;
    long long best = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i < rects_.size() && best > 0; ++i)
      for (std::size_t j = i + 1; j < rects_.size(); ++j) {
        const long long w = waste(rects_[i], rects_[j]);
        if (w < best) {
          best = w, best_i = i, best_j = j;
          if (best <= 0) break;
        }
      }
    if (best > 0 && rects_.size() <= capacity) return;
    rects_[best_i] = bounding(rects_[best_i], rects_[best_j]);
    rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(best_j));
  }
}

std::vector<PixelRect> ChangedRects::take(const PixelRect& screen) {
  std::vector<PixelRect> out;
  if (everything_) {
    if (!screen.empty()) out.push_back(screen);
  } else {
    out.reserve(rects_.size());
    for (const PixelRect& r : rects_) {
      const PixelRect inside = intersection(r, screen);
      if (!inside.empty()) out.push_back(inside);
    }
  }
  rects_.clear();
  everything_ = false;
  return out;
}

}  // namespace pc
