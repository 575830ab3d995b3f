#pragma once
// What the web host asks of the page, implemented in web_browser.js (linked with
// --js-library), which passes each call on to the page's script. Only web_*.cpp include this.
#include <cstdint>

namespace pc::web {

// The kinds of event the page queues, each with two numbers.
enum class PageEvent : int {
  none = 0,
  pointer_moved = 1,    // canvas pixel x, y
  button_changed = 2,   // button (0 left, 1 right, 2 middle), 1 pressed / 0 released
  control_key = 3,      // ControlKey
  text_typed = 4,       // a Unicode code point
  stop = 5,             // the page ends the program, as closing the window does
  focus_lost = 6,
  pointer_left = 7,     // the pointer left the canvas
  canvas_resized = 8,
  extended_key = 9,     // a key without a character: ExtendedKey, and KeyBlock * 4 + KeyShift
  key_chord = 10,       // a letter, digit or bracket key with Ctrl or Alt: its character, KeyShift
};

enum class ControlKey : int { escape = 1, enter = 2, backspace = 3, tab = 4 };

}  // namespace pc::web

extern "C" {
void pc_web_open_canvas(const char* title);
void pc_web_close_canvas();
// The canvas's size in its own pixels (those of pointer events).
void pc_web_canvas_size(int* width, int* height);
// The next queued event (PageEvent::none when there is none), its numbers in a and b.
// Without key_room, keys stay queued, in order, and only other events are taken: keys typed
// faster than the program reads them wait for room in the BIOS queue.
int pc_web_next_event(int key_room, int* a, int* b);
// Blocks (yielding to the browser) until an event that could be taken is queued, or, with
// wake_on_frame, until the page has drawn the frame it was given; a timeout below 0 waits
// without one.
void pc_web_wait(int timeout_ms, int wake_on_frame, int key_room);
// Sleeps (yielding to the browser) for timeout_ms, or until an event is queued from now on, or,
// with wake_on_frame, until the page has drawn the frame it was given.
void pc_web_sleep(int timeout_ms, int wake_on_frame);
// Whether the page has a frame it has not drawn yet.
int pc_web_frame_pending();
// Hands the page a frame: width x height RGBA pixels, to be drawn scaled into the picture
// rectangle at the next animation frame. Only the `count` areas given (x, y, width, height
// each) are current and changed since the frame before; `whole` when they are all of it, after
// the canvas or the frame's size changed, so the bars around it are drawn again too.
void pc_web_present(const std::uint32_t* rgba, int width, int height, const int* areas, int count, int whole,
                    int picture_x, int picture_y, int picture_width, int picture_height);
void pc_web_set_cursor_hidden(int hidden);
}
