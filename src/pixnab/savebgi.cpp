// Region selection: a rubber-band rectangle dragged over the picture with the mouse, whose
// inside is captured as an image block and handed to the save dialog.
//
// Waiting: every waiting key is read (Esc ends the call, others are dropped); a left press
// fixes the anchor. Band passes: the outline follows the pointer; a left press confirms once
// the pass counter has passed 10,000 (so the anchoring press, still held, cannot confirm at
// once); a right press throws the outline away. Within a pass the tests run in the order
// moved, left, right, so both buttons together still capture. During a band the keyboard is
// not read: keys typed then reach the next reader. Each outline drawn is also told to the host
// beside the screen (its size, its clip's bytes, whether it fits), never drawn on it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/graphics.hpp"
#include "graphics/image_block.hpp"
#include "mouse/mouse.hpp"
#include "pc/keyboard.hpp"
#include "pc/selection_readout.hpp"
#include "pixnab/notice.hpp"
#include "pixnab/pixnab.hpp"
#include "pixnab/rubber_band.hpp"
#include "pixnab/saved_area.hpp"
#include "pixnab/selection_size.hpp"

namespace {

constexpr std::uint16_t confirm_after_passes = 10'000;
// The pass counter stops counting here, past the confirmation count, so that however long a
// band is dragged the 16-bit counter never wraps back below it.
constexpr std::uint16_t count_stop = 11'000;

void pointer(std::uint16_t& x, std::uint16_t& y) {
  std::int16_t px = 0;
  std::int16_t py = 0;
  Get_XY(&px, &py);
  x = static_cast<std::uint16_t>(px);
  y = static_cast<std::uint16_t>(py);
}

// Captures the inside of the confirmed outline and saves it; called with the pointer hidden.
// A selection that cannot be one block is refused with a notice, the picture as it was and
// nothing written; the result tells whether the selection was saved.
bool capture(pixnab::RubberBand& band, std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2) {
  // The corner was read afresh at confirmation; should the pointer have moved since the
  // outline was drawn, move the outline too, so the inside holds no stale outline pixels.
  if (band.drawn() && !(band.corners() == pixnab::Corners{x1, y1, x2, y2})) {
    band.erase();
    band.draw({x1, y1, x2, y2});
  }

  std::uint16_t temp;
  if (x1 > x2) {
    temp = x1;
    x1 = x2;
    x2 = temp;
  }
  if (y1 > y2) {
    temp = y1;
    y1 = y2;
    y2 = temp;
  }

  const pixnab::SelectionSize selection = pixnab::selection_size({x1, y1, x2, y2});
  if (selection.fate == pixnab::SelectionSize::Fate::saved) {
    const auto left = static_cast<std::int16_t>(x1 + 1);
    const auto top = static_cast<std::int16_t>(y1 + 1);
    const auto right = static_cast<std::int16_t>(x2 - 1);
    const auto bottom = static_cast<std::int16_t>(y2 - 1);
    const std::uint32_t size = imagesize(left, top, right, bottom);
    band.release();  // the outline stays on the screen
    std::vector<std::uint8_t> bitmap(size);
    getimage(left, top, right, bottom, bitmap);
    readfn(size, bitmap);
    return true;
  }
  band.erase();
  pixnab::show_notice(pixnab::refusal_text(selection));
  return false;
}

}  // namespace

void savebgi(std::int16_t* escape) {
  Reset();
  Set_X_Range(0, static_cast<std::int16_t>(getmaxx() - selection_margin));
  Set_Y_Range(0, static_cast<std::int16_t>(getmaxy() - selection_margin));
  Show_Mouse();

  std::uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, x = 0, y = 0;
  std::uint16_t count = 1, flag = 1, cancel = 1;
  pixnab::RubberBand band;
  do {
    // Waiting.
    count = 1;
    flag = 1;
    cancel = 1;
    if (bioskey(1) != 0 &&
        pc::character_code(static_cast<std::uint16_t>(bioskey(0))) == pc::character_code(pc::key_escape)) {
      *escape = 0;
      break;
    }
    if (!Left_Pressed()) continue;

    // Anchored, then Banding once the pointer moves.
    pointer(x1, y1);
    x2 = x = x1;
    y2 = y = y1;
    while (flag != 0 && cancel != 0) {
      if (count < count_stop) ++count;
      pointer(x, y);
      if (x != x2 || y != y2) {
        band.erase();
        x2 = x;
        y2 = y;
        band.draw({x1, y1, x2, y2});
        pc::report_selection(pixnab::selection_readout(pixnab::selection_size({x1, y1, x2, y2})));
      }
      if (Left_Pressed() && count > confirm_after_passes) {
        flag = 0;
        cancel = 0;
        pointer(x2, y2);
      }
      if (Right_Pressed()) {
        flag = 0;
        band.erase();
      }
    }
    pc::report_selection(std::nullopt);  // confirmed or thrown away: no outline is dragged now
    if (cancel != 0) continue;           // thrown away: Waiting again

    Hide_Mouse();
    if (capture(band, x1, y1, x2, y2)) return;
    Show_Mouse();  // refused: selection goes on
    flag = 1;
    cancel = 1;
  } while ((flag != 0 || cancel != 0) && *escape != 0);
  Hide_Mouse();
}
