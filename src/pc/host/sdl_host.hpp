#pragma once
// The real window host: SDL2 video, one window, input translated into the emulated PC's
// device events. Internal to the sdl_*.cpp files: SDL types appear nowhere else.
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pc/clock.hpp"
#include "pc/frame.hpp"
#include "pc/host/frame_resampler.hpp"
#include "pc/host/host.hpp"
#include "pc/host/presentation_geometry.hpp"

namespace pc::sdl {

struct WindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureDeleter {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using WindowHandle = std::unique_ptr<SDL_Window, WindowDeleter>;
using RendererHandle = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using TextureHandle = std::unique_ptr<SDL_Texture, TextureDeleter>;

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

// The window and what it takes to show a frame in it.
class Window {
 public:
  explicit Window(const std::string& title);
  std::uint32_t id() const { return SDL_GetWindowID(window_.get()); }

  void present(const Frame& frame);
  // The picture's place in window coordinates (those of mouse events), for the last frame size.
  PixelRect picture_in_window() const;
  void toggle_fullscreen();
  void set_host_cursor_hidden(bool hidden);
  std::chrono::nanoseconds refresh_interval() const { return refresh_interval_; }
  const char* renderer_name() const { return renderer_name_; }

 private:
  SDL_Texture* texture_for(PixelSize size);

  WindowHandle window_;
  RendererHandle renderer_;
  // The one texture: the frame as resized on the processor, which the renderer enlarges by a
  // whole multiple (or copies as it is) into the picture.
  TextureHandle texture_;
  PixelSize texture_size_;
  FrameResampler resampler_;
  bool cursor_hidden_ = false;
  std::chrono::nanoseconds refresh_interval_;
  const char* renderer_name_ = "";
};

class Host : public pc::Host {
 public:
  explicit Host(std::string title);
  ~Host() override;

  bool has_display() const override;
  void open_window() override;
  void close_window() override;
  bool window_open() const override { return window_ != nullptr; }
  void on_poll(Machine& m) override;
  void wait_for_input(Machine& m) override;
  void show_refusal(const std::string& line) override;  // sdl_message_box.cpp

 private:
  using Clock = std::chrono::steady_clock;
  Nanoseconds wall_ns() const;

  // Takes every pending event; true if any of them was input for the program.
  bool pump_events(Machine& m);
  bool handle_event(const SDL_Event& e, Machine& m);
  void move_pointer(Machine& m, int window_x, int window_y);
  void update_host_cursor(const Machine& m);
  // Presents when the screen changed, but no sooner than one display refresh after the last
  // frame; gives the time until a frame held back that way is due.
  std::optional<Clock::duration> present_if_changed(Machine& m);
  void end_if_closed();

  std::string title_;
  mutable std::optional<Video> video_;
  std::unique_ptr<Window> window_;
  Frame frame_;
  Clock::time_point wall_origin_ = Clock::now();
  Clock::time_point last_pump_{};
  Clock::time_point last_button_change_{};
  // Longer than any polling program takes to look, shorter than any click a person makes.
  static constexpr std::chrono::milliseconds button_change_hold{50};
  Clock::time_point last_present_{};
  struct ScreenState {
    std::uint64_t video_generation = 0;
    bool pointer_shown = false;
    int pointer_x = 0, pointer_y = 0;
    friend bool operator==(const ScreenState&, const ScreenState&) = default;
  };
  std::optional<ScreenState> presented_;  // none: the window needs a frame whatever changed
  bool pointer_inside_picture_ = false;
  // Where the host pointer last was in the window, and the screen size it was mapped to: after
  // a mode change the same place is mapped again, so the driver's position stays the host's.
  struct PointerPlace {
    int window_x, window_y, screen_width, screen_height;
  };
  std::optional<PointerPlace> pointer_place_;
  bool close_requested_ = false;
};

}  // namespace pc::sdl
