// SDL 2.26 ends a wait for events by sending a message to its own window over a second X
// connection. Under load the X server may carry that request out only after the window has
// been destroyed on the main connection, and Xlib's default error handler would then end the
// program with status 1 when that connection is next synced (at the latest when SDL closes
// it). A send to a window that is gone is harmless: only that error is let pass, every other
// one still goes to the handler that was there before.
//
// The handler is put in place before SDL starts, so that SDL's own (its safety net, and the
// one it puts back when it closes its connections) passes errors on to it. Xlib's names
// (Window, Display, ...) clash with ours: this is the one file that includes it, and it loads
// the library SDL itself loads rather than linking it.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

namespace pc::sdl {

namespace {

XErrorHandler previous_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previous_handler != nullptr ? previous_handler(display, error) : 0;
}

}  // namespace

void tolerate_wakeups_to_closed_windows() {
  // Stays loaded for the run: SDL loads the same library and calls the handler from it.
  static void* const x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
  if (x11 == nullptr) return;
  using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
  if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler")); set != nullptr) {
    const XErrorHandler before = set(on_x_error);
    if (before != on_x_error) previous_handler = before;
  }
}

}  // namespace pc::sdl
