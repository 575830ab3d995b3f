#pragma once
// What the web host asks of the page, implemented in web_browser.js (linked with
// --js-library), which passes each call on to the page's script. Only web_*.cpp include this.
#include <cstdint>

namespace pc::web {

// The kinds of event the page queues, each with two numbers.
enum class PageEvent : int {
  none = 0,
  pointer_moved = 1,   // canvas pixel x, y
  button_changed = 2,  // PageButton, 1 pressed / 0 released
  control_key = 3,     // ControlKey
  text_typed = 4,      // a Unicode code point
  stop = 5,            // the page ends the program, as closing the window does
  focus_lost = 6,
  pointer_left = 7,  // the pointer left the canvas
  canvas_resized = 8,
  extended_key = 9,  // a key without a character: ExtendedKey, and KeyBlock * 4 + KeyShift
  key_chord = 10,    // a letter, digit or bracket key with Ctrl or Alt: its character, KeyShift
};

enum class ControlKey : int { escape = 1, enter = 2, backspace = 3, tab = 4 };

// A button as the page names it; `other` is one the mouse driver does not have.
enum class PageButton : int { left, right, middle, other };

// The words of an event as the page hands it over: each event is `count` 32-bit words.
enum class EventWord : int { kind, a, b, count };

// The words of the block the page keeps up to date in the module's memory, so that the host
// reads them with no call out to the page: how many events are queued, and the canvas's size
// in its own pixels (those of pointer events).
enum class PageStateWord : int { keys_queued, others_queued, canvas_width, canvas_height, count };

}  // namespace pc::web

extern "C" {
void pc_web_open_canvas(const char* title);
void pc_web_close_canvas();
// The canvas's size in its own pixels (those of pointer events).
void pc_web_canvas_size(int* width, int* height);
// The page's state block (PageStateWord::count words), which stays where it is for as long as
// the module runs.
const std::int32_t* pc_web_page_state(int words);
// Moves up to `capacity` queued events, in order, into `events` (EventWord::count words each)
// and returns how many. Only `key_room` keys are taken: the others stay queued, in order,
// while the other events after them are taken, so that keys typed faster than the program
// reads them wait for room in the BIOS queue.
int pc_web_take_events(int key_room, std::int32_t* events, int capacity);
// Puts `count` events taken but not handled back at the front of the page's queue, in order.
void pc_web_put_back(const std::int32_t* events, int count);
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
// The outline's readout, shown beside the canvas (text null: no outline is dragged now).
void pc_web_show_selection(const char* text, int fits);
}
