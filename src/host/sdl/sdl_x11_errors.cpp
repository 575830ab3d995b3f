// SDL 2.26 ends a wait for events by sending a message to its own window over a second X
// connection. Under load the X server may carry that request out only after the window has
// been destroyed on the main connection, and Xlib's default error handler would then end the
// program with status 1 when that connection is next synced (at the latest when SDL closes
// it). A send to a window that is gone is harmless: only that error is let pass, every other
// one still goes to the handler that was there before.
//
// The handler is put in place before SDL starts, so that SDL's own (its safety net, and the
// one it puts back when it closes its connections) passes errors on to it. It also keeps the
// errors of the host's own connection (the shared framebuffer's) for that connection's owner.
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include "host/sdl/sdl_x11.hpp"

namespace pc::sdl {

namespace {

// Xlib has one error handler for the whole process: what it needs to know is kept here.
bool installed = false;
XErrorHandler previous_handler = nullptr;
Display* counted_display = nullptr;
unsigned long* counted_errors = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
  if (display == counted_display && counted_errors != nullptr) {
    ++*counted_errors;
    return 0;
  }
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previous_handler != nullptr ? previous_handler(display, error) : 0;
}

}  // namespace

void tolerate_wakeups_to_closed_windows() {
  // The library stays loaded for the run: SDL loads the same one and calls the handler from it.
  using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
  if (auto set = x11::function<SetErrorHandler>("XSetErrorHandler"); set != nullptr) {
    const XErrorHandler before = set(on_x_error);
    if (before != on_x_error) previous_handler = before;
    installed = true;
  }
}

namespace x11 {

bool count_errors(Display* display, unsigned long* errors) {
  // Put in place again after SDL started, the handler would pass errors to SDL's, which
  // passes them back to it.
  if (!installed) return false;
  counted_display = display;
  counted_errors = errors;
  return true;
}

void stop_counting_errors(Display* display) {
  if (display != counted_display) return;
  counted_display = nullptr;
  counted_errors = nullptr;
}

}  // namespace x11

}  // namespace pc::sdl
