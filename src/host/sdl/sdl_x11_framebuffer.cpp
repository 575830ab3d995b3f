// The window's pixels in shared memory of the host's own (MIT-SHM), over a connection to the X
// server of its own. SDL's framebuffer syncs with the server after every update (a round trip,
// and a second wake-up for every frame); here each rectangle is put with no reply awaited, and
// the server's word that it has read the last one (its completion event) waits on this
// connection, waking nobody, until the next frame needs the memory again. Nothing is written
// into the memory before that word has come, so the server never shows a frame half drawn.
// Small areas can go with the requests themselves instead, from memory of the caller's.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cerrno>

#include "host/sdl/sdl_host.hpp"
#include "host/sdl/sdl_x11.hpp"

namespace pc::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// How long the server may take to read a frame before the host stops trusting it and goes
// back to SDL's own framebuffer.
constexpr int longest_read_ms = 2000;

// The functions of libX11 and libXext used here, loaded with the library SDL itself loaded.
struct Xlib {
  using OpenDisplay = Display* (*)(const char*);
  using DisplayString = char* (*)(Display*);
  using CloseDisplay = int (*)(Display*);
  using GetWindowAttributes = Status (*)(Display*, ::Window, XWindowAttributes*);
  using CreateGC = GC (*)(Display*, Drawable, unsigned long, XGCValues*);
  using FreeGC = int (*)(Display*, GC);
  using WithDisplay = int (*)(Display*);
  using Sync = int (*)(Display*, Bool);
  using NextEvent = int (*)(Display*, XEvent*);
  using InternAtom = Atom (*)(Display*, const char*, Bool);
  using ChangeProperty = int (*)(Display*, ::Window, Atom, Atom, int, int, const unsigned char*, int);
  using ShmQueryExtension = Bool (*)(Display*);
  using ShmCreateImage = XImage* (*)(Display*, Visual*, unsigned int, int, char*, XShmSegmentInfo*, unsigned int,
                                     unsigned int);
  using ShmAttach = Bool (*)(Display*, XShmSegmentInfo*);
  using ShmPutImage = Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int, Bool);
  using InitImage = Status (*)(XImage*);
  using PutImage = int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int);

  OpenDisplay open_display = x11::function<OpenDisplay>("XOpenDisplay");
  DisplayString display_string = x11::function<DisplayString>("XDisplayString");
  CloseDisplay close_display = x11::function<CloseDisplay>("XCloseDisplay");
  GetWindowAttributes get_window_attributes = x11::function<GetWindowAttributes>("XGetWindowAttributes");
  CreateGC create_gc = x11::function<CreateGC>("XCreateGC");
  FreeGC free_gc = x11::function<FreeGC>("XFreeGC");
  WithDisplay flush = x11::function<WithDisplay>("XFlush");
  WithDisplay pending = x11::function<WithDisplay>("XPending");
  WithDisplay connection_number = x11::function<WithDisplay>("XConnectionNumber");
  Sync sync = x11::function<Sync>("XSync");
  NextEvent next_event = x11::function<NextEvent>("XNextEvent");
  InternAtom intern_atom = x11::function<InternAtom>("XInternAtom");
  ChangeProperty change_property = x11::function<ChangeProperty>("XChangeProperty");
  ShmQueryExtension shm_query_extension = x11::extension_function<ShmQueryExtension>("XShmQueryExtension");
  WithDisplay shm_get_event_base = x11::extension_function<WithDisplay>("XShmGetEventBase");
  ShmCreateImage shm_create_image = x11::extension_function<ShmCreateImage>("XShmCreateImage");
  ShmAttach shm_attach = x11::extension_function<ShmAttach>("XShmAttach");
  ShmAttach shm_detach = x11::extension_function<ShmAttach>("XShmDetach");
  ShmPutImage shm_put_image = x11::extension_function<ShmPutImage>("XShmPutImage");
  InitImage init_image = x11::function<InitImage>("XInitImage");
  PutImage put_image = x11::function<PutImage>("XPutImage");

  bool complete() const {
    return open_display && display_string && close_display && get_window_attributes && create_gc && free_gc && flush &&
           pending && connection_number && sync && next_event && intern_atom && change_property &&
           shm_query_extension && shm_get_event_base && shm_create_image && shm_attach && shm_detach && shm_put_image &&
           init_image && put_image;
  }
};

const Xlib& xlib() {
  static const Xlib loaded;
  return loaded;
}

}  // namespace

struct SharedFramebuffer::Connection {
  Display* display = nullptr;
  ::Window window = 0;
  Visual* visual = nullptr;
  unsigned int depth = 0;
  GC gc = nullptr;
  int completion_event = 0;
  Atom net_wm_name = None;
  Atom utf8_string = None;
  unsigned long errors = 0;  // the server's errors on this connection (sdl_x11_errors.cpp)
  XShmSegmentInfo segment{};
  XImage* image = nullptr;
  bool awaiting_completion = false;
  bool failed = false;

  ~Connection() {
    release_image();
    x11::stop_counting_errors(display);
    if (gc != nullptr) xlib().free_gc(display, gc);
    if (display != nullptr) xlib().close_display(display);
  }

  // Lets go of the memory: the server's attachment first, so it never reads a segment gone.
  void release_image() {
    if (image == nullptr) return;
    wait_for_completion();
    xlib().shm_detach(display, &segment);
    xlib().sync(display, False);
    shmdt(segment.shmaddr);
    destroy_image();
  }

  // The image's own pointers are to the shared memory and to `segment`: neither is Xlib's.
  void destroy_image() {
    image->data = nullptr;
    image->obdata = nullptr;
    XDestroyImage(image);
    image = nullptr;
    segment = {};
  }

  // A segment of `size` attached to the server; false (nothing attached) where it cannot be.
  bool make_image(PixelSize size) {
    const Xlib& x = xlib();
    image = x.shm_create_image(display, visual, depth, ZPixmap, nullptr, &segment, static_cast<unsigned>(size.width),
                               static_cast<unsigned>(size.height));
    if (image == nullptr) return false;
    // 0x00RRGGBB in 32 bits, as the frame is drawn: any other layout is left to SDL.
    const bool our_layout = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                            std::endian::native == std::endian::little && visual->red_mask == 0xFF0000 &&
                            visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF;
    const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(size.height);
    segment.shmid = our_layout ? shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600) : -1;
    void* const memory = segment.shmid >= 0 ? shmat(segment.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (memory == reinterpret_cast<void*>(-1)) {
      if (segment.shmid >= 0) shmctl(segment.shmid, IPC_RMID, nullptr);
      destroy_image();
      return false;
    }
    segment.shmaddr = image->data = static_cast<char*>(memory);
    segment.readOnly = False;
    const unsigned long errors_before = errors;
    const bool attached = x.shm_attach(display, &segment) && x.sync(display, False) && errors == errors_before;
    // Marked for removal now: it goes when both sides have let go, even if the program is killed.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
      // A server that cannot reach our memory (on another machine): nothing of it to detach.
      shmdt(segment.shmaddr);
      destroy_image();
      return false;
    }
    return true;
  }

  // Blocks until the server has read what was last put; false if it fails to say so.
  bool wait_for_completion() {
    while (awaiting_completion && !failed) {
      while (!failed && awaiting_completion && xlib().pending(display) > 0) {
        XEvent event;
        xlib().next_event(display, &event);
        if (event.type == completion_event) awaiting_completion = false;
      }
      if (!awaiting_completion) break;
      if (errors != 0) failed = true;
      pollfd server{xlib().connection_number(display), POLLIN, 0};
      const int ready = failed ? 0 : poll(&server, 1, longest_read_ms);
      if (ready == 0 || (ready < 0 && errno != EINTR)) failed = true;
    }
    return !failed;
  }
};

std::unique_ptr<SharedFramebuffer> SharedFramebuffer::open(SDL_Window* window) {
  const std::optional<x11::Connection> sdl = x11::connection_of(window);
  const Xlib& x = xlib();
  if (!sdl || !x.complete()) return nullptr;
  auto connection = std::make_unique<Connection>();
  connection->display = x.open_display(x.display_string(sdl->display));
  if (connection->display == nullptr) return nullptr;
  XWindowAttributes attributes{};
  if (!x11::count_errors(connection->display, &connection->errors) || !x.shm_query_extension(connection->display) ||
      x.get_window_attributes(connection->display, sdl->window, &attributes) == 0)
    return nullptr;
  connection->window = sdl->window;
  connection->visual = attributes.visual;
  connection->depth = static_cast<unsigned>(attributes.depth);
  connection->completion_event = x.shm_get_event_base(connection->display) + ShmCompletion;
  connection->net_wm_name = x.intern_atom(connection->display, "_NET_WM_NAME", False);
  connection->utf8_string = x.intern_atom(connection->display, "UTF8_STRING", False);
  XGCValues values{};
  values.graphics_exposures = False;
  connection->gc = x.create_gc(connection->display, sdl->window, GCGraphicsExposures, &values);
  if (connection->gc == nullptr) return nullptr;
  // One segment now, so that a server that cannot share memory is found out before the first
  // frame, not during it.
  if (!connection->make_image(
          {attributes.width > 0 ? attributes.width : 1, attributes.height > 0 ? attributes.height : 1}))
    return nullptr;
  return std::unique_ptr<SharedFramebuffer>(new SharedFramebuffer(std::move(connection)));
}

SharedFramebuffer::SharedFramebuffer(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

SharedFramebuffer::~SharedFramebuffer() = default;

std::uint32_t* SharedFramebuffer::pixels(PixelSize size, bool& made_anew) {
  Connection& c = *connection_;
  made_anew = false;
  if (c.failed || size.empty() || !c.wait_for_completion()) return nullptr;
  if (c.image == nullptr || c.image->width != size.width || c.image->height != size.height) {
    c.release_image();
    if (c.failed || !c.make_image(size)) return nullptr;
    made_anew = true;
  }
  return reinterpret_cast<std::uint32_t*>(c.image->data);
}

std::size_t SharedFramebuffer::pitch_pixels() const {
  return connection_->image == nullptr ? 0 : static_cast<std::size_t>(connection_->image->bytes_per_line) / 4;
}

bool SharedFramebuffer::send(std::span<const SDL_Rect> rects) {
  Connection& c = *connection_;
  if (c.failed || c.image == nullptr || c.errors != 0) return false;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const SDL_Rect& r = rects[i];
    // Only the last put asks for a completion: the server carries them out in order.
    const bool last = i + 1 == rects.size();
    xlib().shm_put_image(c.display, c.window, c.gc, c.image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.w),
                         static_cast<unsigned>(r.h), last ? True : False);
    if (last) c.awaiting_completion = true;
  }
  xlib().flush(c.display);
  return true;
}

bool SharedFramebuffer::put(const SDL_Rect& r, const std::uint32_t* pixels, std::size_t pitch_pixels) {
  Connection& c = *connection_;
  if (c.failed || c.image == nullptr || c.errors != 0) return false;
  // The segment's own layout (checked when it was made), over memory of the caller's.
  XImage image{};
  image.width = r.w;
  image.height = r.h;
  image.format = ZPixmap;
  image.data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels));
  image.byte_order = c.image->byte_order;
  image.bitmap_unit = c.image->bitmap_unit;
  image.bitmap_bit_order = c.image->bitmap_bit_order;
  image.bitmap_pad = 32;
  image.depth = c.image->depth;
  image.bytes_per_line = static_cast<int>(pitch_pixels * 4);
  image.bits_per_pixel = 32;
  image.red_mask = c.image->red_mask;
  image.green_mask = c.image->green_mask;
  image.blue_mask = c.image->blue_mask;
  if (xlib().init_image(&image) == 0) return false;
  // Xlib copies the pixels into its buffer or sends them before it returns.
  xlib().put_image(c.display, c.window, c.gc, &image, 0, 0, r.x, r.y, static_cast<unsigned>(r.w),
                   static_cast<unsigned>(r.h));
  return true;
}

bool SharedFramebuffer::set_title(const std::string& title) {
  Connection& c = *connection_;
  if (c.failed || c.net_wm_name == None || c.utf8_string == None) return false;
  // Printable ASCII is the same bytes in every encoding SDL could convert it to; anything else
  // is left to SDL's conversion.
  for (const char ch : title)
    if (ch < 0x20 || ch > 0x7E) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
  const int length = static_cast<int>(title.size());
  // The two properties SDL sets, as it sets them for such a title.
  xlib().change_property(c.display, c.window, XA_WM_NAME, XA_STRING, 8, PropModeReplace, bytes, length);
  xlib().change_property(c.display, c.window, c.net_wm_name, c.utf8_string, 8, PropModeReplace, bytes, length);
  // At once, so that the server's notices of the change reach SDL's connection before the host
  // next waits on it, and are read then rather than waking it.
  xlib().flush(c.display);
  return true;
}

void SharedFramebuffer::sync() { xlib().sync(connection_->display, False); }

#else

struct SharedFramebuffer::Connection {};

std::unique_ptr<SharedFramebuffer> SharedFramebuffer::open(SDL_Window*) { return nullptr; }
SharedFramebuffer::SharedFramebuffer(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
SharedFramebuffer::~SharedFramebuffer() = default;
std::uint32_t* SharedFramebuffer::pixels(PixelSize, bool& made_anew) {
  made_anew = false;
  return nullptr;
}
std::size_t SharedFramebuffer::pitch_pixels() const { return 0; }
bool SharedFramebuffer::send(std::span<const SDL_Rect>) { return false; }
bool SharedFramebuffer::put(const SDL_Rect&, const std::uint32_t*, std::size_t) { return false; }
bool SharedFramebuffer::set_title(const std::string&) { return false; }
void SharedFramebuffer::sync() {}

#endif

}  // namespace pc::sdl
