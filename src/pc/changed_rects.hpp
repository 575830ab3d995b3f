#pragma once
// The parts of a screen written since someone last looked: a short list of rectangles, so that
// a host converts, resizes and sends only those. Written pixels are never lost; neighbouring
// rectangles are joined when the list grows long, at the price of some pixels that did not change
// (a 224,000-pixel picture drawn one pixel at a time ends as a handful of rectangles).
#include <vector>

#include "pc/pixel_rect.hpp"

namespace pc {

class ChangedRects {
 public:
  // Rectangles kept before neighbours are joined: enough for a rubber band's old and new edges
  // and the pointer's old and new place, each apart.
  static constexpr std::size_t capacity = 24;
  // The latest rectangles a new one may be joined to for free as it comes.
  static constexpr std::size_t recent = 4;

  void add(const PixelRect& r) {
    // Inline: with everything changed (a cleared screen), every pixel drawn is already counted.
    if (!everything_ && !r.empty()) add_rect(r);
  }
  // Everything changed (a mode, a palette register, a scrolled screen).
  void add_everything() {
    everything_ = true;
    rects_.clear();
  }
  bool empty() const { return !everything_ && rects_.empty(); }
  bool everything() const { return everything_; }

  // The rectangles written since the last take, clipped to `screen` (the whole of it when
  // everything changed), and none left behind.
  std::vector<PixelRect> take(const PixelRect& screen);

 private:
  void add_rect(const PixelRect& r);
  void join_neighbours();
  std::vector<PixelRect> rects_;
  bool everything_ = false;
};

}  // namespace pc
