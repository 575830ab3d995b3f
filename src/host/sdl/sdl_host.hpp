#pragma once
// The real window host: SDL2 video, one window, input translated into the emulated PC's
// device events. Internal to the sdl_*.cpp files: SDL types appear nowhere else.
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/core/host.hpp"
#include "host/core/input_delivery.hpp"
#include "host/core/pacing.hpp"
#include "host/core/pointer_placement.hpp"
#include "host/core/presentation.hpp"
#include "host/core/presentation_geometry.hpp"
#include "host/core/readout_pace.hpp"
#include "pc/clock.hpp"

namespace pc::sdl {

struct WindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
using WindowHandle = std::unique_ptr<SDL_Window, WindowDeleter>;

// SDL's video subsystem, started on first need. Only a real display counts: SDL's offscreen
// and dummy drivers, which it falls back to quietly, do not.
class Video {
 public:
  Video();
  ~Video();
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;
  bool usable() const { return usable_; }

 private:
  bool started_ = false;
  bool usable_ = false;
};

// Keeps a late wake-up message of SDL's, sent to a window already closed, from ending the
// program (X11 only; does nothing elsewhere).
void tolerate_wakeups_to_closed_windows();

// The window's size as the window system has it now. SDL keeps its own idea, which is wrong
// where no window manager carries out a change SDL asked for (full screen with none): the
// picture is laid out for the real size. None where the system cannot be asked (not X11).
std::optional<PixelSize> window_size_on_screen(SDL_Window* window);

// Blocks until the window system has something for the window (true), or `timeout` passes
// (false; none: no limit), in one poll of its connection. None where it cannot be asked so
// (not X11): SDL's own wait is used.
std::optional<bool> wait_on_window_system(SDL_Window* window, std::optional<std::chrono::milliseconds> timeout);

// Large blocks the process frees go back to the system (glibc), so the peak memory does not
// grow with every window size a surface is made for.
void keep_large_blocks_returnable();

// The window's pixels in memory shared with the X server, sent a rectangle at a time with no
// round trip per frame (sdl_x11_framebuffer.cpp). X11 only: elsewhere SDL's surface serves.
class SharedFramebuffer {
 public:
  // None where the window is not on X11, the server cannot share memory with the program (on
  // another machine), or the window's pixels are not 0x00RRGGBB in 32 bits.
  static std::unique_ptr<SharedFramebuffer> open(SDL_Window* window);
  ~SharedFramebuffer();
  SharedFramebuffer(const SharedFramebuffer&) = delete;
  SharedFramebuffer& operator=(const SharedFramebuffer&) = delete;

  // Pixels of `size`, free to be written: the server has read all that was sent from them
  // (waits for it if need be). `made_anew` when they hold nothing drawn yet. Null where they
  // cannot be had: the framebuffer is then of no more use.
  std::uint32_t* pixels(PixelSize size, bool& made_anew);
  std::size_t pitch_pixels() const;
  // Sends these rectangles of the pixels to the window, and what put() gave since; false if
  // it cannot.
  bool send(std::span<const SDL_Rect> rects);
  // Puts `r` of the window from pixels of the caller's own (rows `pitch_pixels` apart, in the
  // same layout) through the connection itself, with the next send(); the shared pixels keep
  // what they held there. False if it cannot.
  bool put(const SDL_Rect& r, const std::uint32_t* pixels, std::size_t pitch_pixels);
  // Gives the window this title at once, with the same properties SDL sets. False where SDL
  // must convert it (anything but printable ASCII).
  bool set_title(const std::string& title);
  // Waits until the server has carried out all that was sent.
  void sync();

 private:
  struct Connection;
  explicit SharedFramebuffer(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> connection_;
};

// The window and what it takes to show a frame in it: the picture is drawn straight into
// memory the window system reads (the shared framebuffer, or SDL's window surface), only where
// the frame changed, and only those rectangles are sent.
class Window {
 public:
  explicit Window(const std::string& title);
  std::uint32_t id() const { return SDL_GetWindowID(window_.get()); }

  // Draws what changed on the screen (all of it after a change of frame or window size) and
  // sends those rectangles to the window system; false if there was nothing to send.
  bool present(Machine& m, Presentation& presentation);
  // The window system lost what the window showed: send it again (the surface still has it,
  // or it is drawn again from the last frame presented).
  void show_again(Presentation& presentation);
  // SDL says the window changed size: the surface is made anew and the real size asked.
  void size_changed();
  // The size the picture is laid out for is still the window's real size.
  bool size_still_right() const;
  // The picture's place in window coordinates (those of mouse events).
  PixelRect picture_in_window() const { return picture_rect(points_.width, points_.height); }
  void toggle_fullscreen();
  void set_host_cursor_hidden(bool hidden);
  // Through the shared framebuffer's connection where it can be: SDL converts the title to
  // the locale's encoding and back for every change, most of what a move of the band costs
  // the window system's library.
  void set_title(const std::string& title);
  SDL_Window* handle() const { return window_.get(); }

 private:
  // Pixels the window system shows, as a present writes them.
  struct Canvas {
    std::uint8_t* pixels;
    int pitch;                // bytes
    SDL_PixelFormat* format;  // none: the frame's own 0x00RRGGBB
    PixelSize size;
    bool holds_last_frame;
  };
  std::optional<Canvas> shared_canvas();
  std::optional<Canvas> surface_canvas(SDL_Surface* surface);
  // Resizes `area` of the picture (in its own pixels) from the frame into the canvas.
  void draw(const Canvas& canvas, Presentation& presentation, const PixelRect& picture, const PixelRect& area);
  // The same into a buffer of its own, put through the shared framebuffer's connection; false
  // if it cannot be.
  bool put(Presentation& presentation, const PixelRect& picture, const PixelRect& area);
  // The last frame presented, resized whole into the shared pixels again; false where it is
  // not laid out for the window as it is now.
  bool draw_last_frame_whole(Presentation& presentation);

  WindowHandle window_;
  // Destroyed before the window: its connection puts into the window.
  std::unique_ptr<SharedFramebuffer> shared_;
  bool shared_drawn_ = false;
  // Areas went to the window through the connection since the shared pixels were last drawn
  // whole: they hold an older picture there.
  bool shared_behind_ = false;
  // The last title went through the shared framebuffer's connection, not SDL's.
  bool title_shared_ = false;
  PixelSize size_;    // the window's client area as the window system has it, in pixels
  PixelSize points_;  // the same in the units of mouse events
  // What the surface was last drawn for: a change of either means drawing it all again.
  SDL_Surface* drawn_surface_ = nullptr;
  PixelSize drawn_size_;
  std::vector<std::uint32_t> converted_;    // for a surface in another pixel format than the frame's
  std::vector<std::uint32_t> area_pixels_;  // a small area, resized before it is put
  std::vector<SDL_Rect> sent_;
};

// Where a refusal is shown: always on standard error; in a message window too for a program
// started from its desktop entry.
enum class Refusals { on_standard_error, in_a_window_too };

// Shows `message` in a small window of its own, wrapped to fit the screen, until a key, a click
// or the window's close (sdl_message_box.cpp).
void show_message_window(const std::string& title, const std::string& message);

// The file the user picks in a file chooser (zenity), or none: cancelled, or no chooser to
// ask (the reason then in `no_chooser`). sdl_file_chooser.cpp.
std::optional<std::string> choose_file(const std::string& title, const std::string& filter, std::string& no_chooser);

class Host : public pc::Host, private InputQueue {
 public:
  explicit Host(std::string title, Refusals refusals = Refusals::on_standard_error);
  ~Host() override;

  bool has_display() const override;
  void open_window() override;
  void close_window() override;
  bool window_open() const override { return window_ != nullptr; }
  void on_poll(Machine& m) override;
  void wait_for_input(Machine& m) override;
  void show_refusal(const std::string& line) override;                           // sdl_message_box.cpp
  void show_selection(const std::optional<SelectionReadout>& readout) override;  // sdl_title.cpp

 private:
  using Clock = std::chrono::steady_clock;
  Nanoseconds wall_ns() const;

  // Machine time has reached the point where the host must look at the wall clock: deliver
  // what input is due, run the passes owed, or present and wait.
  void keep_pace(Machine& m);
  // Presents the screen if it changed, once the program has answered the input delivered.
  void present_if_answered(Machine& m);
  // Moves every event the window system has into the queue, stamped with the wall clock.
  void take_events();
  // Blocks until an event arrives or `timeout` passes (none: until an event), and queues it. A
  // title held back ends the wait sooner, when it is due: true if it did.
  bool wait_for_event(std::optional<std::chrono::nanoseconds> timeout);
  // Shows the title held back by its pace once its time has come (sdl_title.cpp).
  void show_due_title();
  // Delivers the queued events due by machine time; true if any of them was input.
  bool deliver_due_events(Machine& m);
  // The machine time at which the queue's front event may be delivered.
  std::optional<Nanoseconds> next_event_due(const Machine& m);
  bool handle_event(const SDL_Event& e, Machine& m);
  void move_pointer(Machine& m, int window_x, int window_y);

  // The queue as input delivery takes it (sdl_input.cpp).
  Front front(const Machine& m) override;
  ButtonChange front_button() const override;
  void take_into_batch(Machine& m) override;
  Handled deliver_front(Machine& m) override;
  void update_host_cursor(const Machine& m);
  void end_if_closed();

  std::string title_;
  // The window's title changes at most at this pace while an outline is dragged.
  ReadoutPace title_pace_;
  Refusals refusals_;
  // The last key press was a Ctrl or Alt chord: the text the window system sends for the same
  // key is none of the PC's.
  bool chord_text_follows_ = false;
  mutable std::optional<Video> video_;
  std::unique_ptr<Window> window_;
  Presentation presentation_;
  Clock::time_point wall_origin_ = Clock::now();

  struct QueuedEvent {
    SDL_Event event;
    Nanoseconds wall_ns;  // when it reached the host
  };
  std::deque<QueuedEvent> queue_;
  // The machine time at which the host next looks at the wall clock: until then a polling
  // call costs one comparison.
  Nanoseconds next_look_ns_ = 0;
  // The lag paid back before the machine counts as caught up: larger after a wait with no
  // time limit (pacing.hpp).
  Nanoseconds owed_limit_ns_ = owed_limit_ns;
  // An idle wait with a time limit has passed with nothing since the last input: the program
  // has finished what it does for it (its passes run on after the wait, so what it writes
  // between service calls is out), and may wait with none.
  bool quiet_since_input_ = false;
  // No frame before the program has polled this long after the last input it was given.
  Nanoseconds answered_at_ns_ = 0;
  Clock::time_point last_present_{};
  InputDelivery input_;
  PointerPlacement pointer_;
  // A program has answered the input it was given once it has made this many more service
  // calls: it has read what changed and drawn what it draws for it.
  static constexpr Nanoseconds answer_time_ns = 10 * service_call_cost_ns;
  bool close_requested_ = false;
  bool first_frame_shown_ = false;
  bool catch_up_at_once_ = false;
};

}  // namespace pc::sdl
