#pragma once
// The web page host: the screen presented into the page's canvas, input taken from the page's
// own events, machine time paced by yielding to the browser. Internal to the web_*.cpp files:
// the browser is reached only through web_browser.hpp.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/clock.hpp"
#include "pc/frame.hpp"
#include "host/core/button_feed.hpp"
#include "host/core/frame_resampler.hpp"
#include "host/core/host.hpp"
#include "host/core/presentation_geometry.hpp"
#include "host/web/web_browser.hpp"

namespace pc::web {

class Host : public pc::Host {
 public:
  explicit Host(std::string title);

  bool has_display() const override { return true; }
  void open_window() override;
  void close_window() override;
  bool window_open() const override { return open_; }
  void on_poll(Machine& m) override;
  void wait_for_input(Machine& m) override;

 private:
  Nanoseconds wall_ns() const;
  static bool key_room(const Machine& m);
  // Takes the page's queued events; true if any of them was input for the program.
  bool pump_events(Machine& m);
  void move_pointer(Machine& m, int canvas_x, int canvas_y);
  void update_host_cursor(const Machine& m);
  // Presents when the screen changed, unless the page has not drawn the last frame yet (at
  // most one frame per animation frame); true when a frame is held back that way.
  bool present_if_changed(Machine& m);
  // Sleeps in the browser, so that the page's events and drawing go on meanwhile.
  void yield_ms(int ms);

  std::string title_;
  bool open_ = false;
  double wall_origin_ms_ = 0;
  double last_yield_ms_ = 0;
  int polls_since_clock_reading_ = 0;
  // A page event taken but left for later: it came after button changes that still wait.
  struct TakenEvent {
    PageEvent kind;
    int a, b;
  };
  std::optional<TakenEvent> next_event(const Machine& m);
  // Takes what the page has queued into batch_ in one call; false when there is nothing the
  // program could take now.
  bool take_batch(const Machine& m);
  // Gives the page back the events of the batch not handled yet.
  void put_back_batch();
  std::int32_t page_state(PageStateWord word);
  void take_buttons(Machine& m, TakenEvent first);
  // Handles one event that is not a button change; true if it was input for the program.
  bool handle_event(Machine& m, const TakenEvent& e);
  // The machine time at which a waiting button change may go, if one waits.
  std::optional<Nanoseconds> button_change_due(const Machine& m);
  ButtonFeed buttons_;
  std::optional<TakenEvent> taken_;
  static constexpr int batch_capacity = 64;
  std::array<std::int32_t, batch_capacity * static_cast<int>(EventWord::count)> batch_{};
  int batch_size_ = 0, batch_at_ = 0;
  const std::int32_t* page_state_ = nullptr;
  FrameTracker frame_;
  FrameResampler resampler_;
  // The resized frame, as the canvas takes its bytes: only the areas last sent are current.
  std::vector<std::uint32_t> picture_;
  std::vector<int> areas_;  // x, y, width, height of each area sent, in picture_'s pixels
  struct ScreenState {
    std::uint64_t video_generation = 0;
    bool pointer_shown = false;
    int pointer_x = 0, pointer_y = 0;
    PixelSize canvas;
    friend bool operator==(const ScreenState&, const ScreenState&) = default;
  };
  std::optional<ScreenState> presented_;
  bool pointer_inside_picture_ = false;
  bool cursor_hidden_ = false;
  struct PointerPlace {
    int canvas_x, canvas_y, screen_width, screen_height;
  };
  std::optional<PointerPlace> pointer_place_;
  bool close_requested_ = false;
};

}  // namespace pc::web
