#pragma once
// The web page host: the screen presented into the page's canvas, input taken from the page's
// own events, machine time paced by yielding to the browser. Internal to the web_*.cpp files:
// the browser is reached only through web_browser.hpp.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/core/host.hpp"
#include "host/core/input_delivery.hpp"
#include "host/core/pacing.hpp"
#include "host/core/pointer_placement.hpp"
#include "host/core/presentation.hpp"
#include "host/core/presentation_geometry.hpp"
#include "host/web/web_browser.hpp"
#include "pc/clock.hpp"

namespace pc::web {

class Host : public pc::Host, private InputQueue {
 public:
  explicit Host(std::string title);

  bool has_display() const override { return true; }
  void open_window() override;
  void close_window() override;
  bool window_open() const override { return open_; }
  void on_poll(Machine& m) override;
  void wait_for_input(Machine& m) override;
  void show_selection(const std::optional<SelectionReadout>& readout) override;  // web_readout.cpp

 private:
  Nanoseconds wall_ns() const;
  static bool key_room(const Machine& m);
  // Takes the page's queued events; true if any of them was input for the program.
  bool pump_events(Machine& m);
  // The same, noting when the program will have answered the input.
  bool deliver_input(Machine& m);
  // Machine time has reached the point where the host must look at the page's clock: deliver
  // what input is queued, run the passes owed, or present and wait.
  void keep_pace(Machine& m);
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
  // The machine time at which the host next looks at the page's clock: until then a polling
  // call costs one comparison.
  Nanoseconds next_look_ns_ = 0;
  // No frame before the program has polled this long after the last input it was given.
  Nanoseconds answered_at_ns_ = 0;
  static constexpr Nanoseconds answer_time_ns = 10 * service_call_cost_ns;
  // The lag paid back before the machine counts as caught up (pacing.hpp).
  Nanoseconds owed_limit_ns_ = owed_limit_ns;
  bool catch_up_at_once_ = false;
  // An idle wait with a time limit passed with nothing since the last input.
  bool quiet_since_input_ = false;
  // The canvas as the page last reported it: its size, and the picture's place in it.
  PixelRect picture() const { return picture_rect(canvas_.width, canvas_.height); }
  // The machine time at which a waiting button change, or an event behind a change the
  // program has not seen yet, may go, if one waits.
  std::optional<Nanoseconds> button_change_due(const Machine& m);

  // The page's queue as input delivery takes it (web_input.cpp): the front is taken from the
  // page and held here until it is delivered.
  Front front(const Machine& m) override;
  ButtonChange front_button() const override;
  void take_into_batch(Machine& m) override;
  Handled deliver_front(Machine& m) override;
  // Handles one event that is not a button change; true if it was input for the program.
  struct TakenEvent {
    PageEvent kind;
    int a, b;
  };
  bool handle_event(Machine& m, const TakenEvent& e);
  // The page's events are taken a batch at a time, in one call: the next one, taking a batch
  // when the last is used up and the page has anything the program could take now.
  std::optional<TakenEvent> next_event(const Machine& m);
  bool take_batch(const Machine& m);
  // Gives the page back the events of the batch not handled yet.
  void put_back_batch();
  std::int32_t page_state(PageStateWord word);

  std::optional<TakenEvent> taken_;
  static constexpr int batch_capacity = 64;
  std::array<std::int32_t, batch_capacity* static_cast<int>(EventWord::count)> batch_{};
  int batch_size_ = 0, batch_at_ = 0;
  const std::int32_t* page_state_ = nullptr;
  InputDelivery input_;
  PointerPlacement pointer_;
  Presentation presentation_;
  PixelSize canvas_;
  // The canvas the page holds the last frame for: after a change of it, all is sent again.
  std::optional<PixelSize> presented_canvas_;
  // The resized frame, as the canvas takes its bytes: only the areas last sent are current.
  std::vector<std::uint32_t> picture_;
  std::vector<int> areas_;  // x, y, width, height of each area sent, in picture_'s pixels
  bool close_requested_ = false;
};

}  // namespace pc::web
