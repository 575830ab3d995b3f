#pragma once
// Presentation, the same on every host: the frame kept up to date with the machine's screen
// (FrameTracker), resized on the processor to the extent the host shows it at (FrameResampler),
// and handed to the host whole or by the areas that changed. The host only copies the pixels
// where it shows them.
#include <optional>

#include "host/core/frame_resampler.hpp"
#include "pc/frame.hpp"

namespace pc {

class Machine;

class Presentation {
 public:
  enum class Output : bool { kept, lost };  // whether the host's output still holds the last frame
  enum class Areas : bool { changed, whole };

  // Whether the screen or the pointer changed since the last frame (asks, takes nothing).
  bool changed(const Machine& m) const { return tracker_.changed(m); }
  // The next frame is all of the screen (a new window, a new canvas).
  void redraw_all() { tracker_.redraw_all(); }

  // Brings the frame up to date and resizes what changed to `resized` pixels: `draw(area,
  // areas)` is called for each area of the resized picture to show, with resampler() ready to
  // fill it from frame(); Areas::whole once with all of it after a change of size, of mode, or
  // of the output. Gives what was drawn, none when nothing was.
  template <typename Draw>
  std::optional<Areas> present(Machine& m, PixelSize resized, Output output, Draw&& draw) {
    const std::vector<PixelRect>& changed = tracker_.update(m);
    const IndexedFrame& frame = tracker_.frame();
    if ((changed.empty() && output == Output::kept) || resized.empty() || frame.width <= 0 || frame.height <= 0)
      return std::nullopt;
    const PixelSize frame_size{frame.width, frame.height};
    const bool whole = output == Output::lost || resampler_.source_size() != frame_size ||
                       resampler_.output_size() != resized ||
                       (changed.size() == 1 && changed.front() == PixelRect{0, 0, frame.width, frame.height});
    resampler_.prepare(frame_size, resized);
    if (whole) {
      draw(PixelRect{0, 0, resized.width, resized.height}, Areas::whole);
      return Areas::whole;
    }
    bool drawn = false;
    for (const PixelRect& r : changed) {
      const PixelRect area = resampler_.output_area_for(r);
      if (area.empty()) continue;
      draw(area, Areas::changed);
      drawn = true;
    }
    return drawn ? std::optional<Areas>(Areas::changed) : std::nullopt;
  }

  const IndexedFrame& frame() const { return tracker_.frame(); }
  FrameResampler& resampler() { return resampler_; }

 private:
  FrameTracker tracker_;
  FrameResampler resampler_;
};

}  // namespace pc
