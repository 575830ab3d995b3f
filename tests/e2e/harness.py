"""End-to-end test harness: the real binaries in a real window, on an X server of the test's own.

Typical use:

    from harness import Session, main

    def test_something(session):
        app = session.launch("probes/mouse_probe")
        app.wait_for_line("ready")
        app.move(100, 200)
        app.wait_for_line("at 50 73 buttons 0")
        shot = app.screenshot()
        assert shot.pixel(40, 40) == (0, 0, 0)
        app.close()
        assert app.wait_exit() == 0

    if __name__ == "__main__":
        main()

main() finds the script's test_* functions itself. Each gets a fresh Session (one Xvfb, shared by the test's applications); the
Session kills every application and the server when the test ends, whatever happened.
Python 3 standard library only; the X tools come from xvfb, xdotool and x11-apps.
"""

import argparse
import atexit
import ctypes
import ctypes.util
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback

SCREEN_SIZE = (1920, 1080)
POLL_INTERVAL = 0.02
DEFAULT_TIMEOUT = 10.0
# Sanitizer builds start and run several times slower.
TIMEOUT_SCALE = float(os.environ.get("E2E_TIMEOUT_SCALE", "1"))


class E2EError(AssertionError):
    pass


class Skipped(Exception):
    """Raised by a test that cannot run here (it needs root, say); main reports it as a skip."""


def _timeout(seconds):
    return (DEFAULT_TIMEOUT if seconds is None else seconds) * TIMEOUT_SCALE


def wait_until(predicate, timeout=None, interval=POLL_INTERVAL, what="condition"):
    """Polls predicate() until it returns something true, and returns that."""
    deadline = time.monotonic() + _timeout(timeout)
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() > deadline:
            raise E2EError(f"timed out waiting for {what}")
        time.sleep(interval)


# --- Screenshots ---------------------------------------------------------------------------

class Image:
    """An RGB picture: pixel(x, y) gives (r, g, b)."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise E2EError(f"pixel ({x}, {y}) outside the {self.width} x {self.height} screenshot")
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def save_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height))
            f.write(self.rgb)


def _mask_shift(mask):
    shift = 0
    while mask and not (mask >> shift) & 1:
        shift += 1
    return shift


def parse_xwd(data):
    """Reads the TrueColor Z-pixmap images xwd writes of a 24-bit screen."""
    if len(data) < 100:
        raise E2EError("xwd image too short")
    fields = struct.unpack(">25I", data[:100])
    (header_size, _version, pixmap_format, _depth, width, height, _xoffset, byte_order, _unit,
     _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual_class, red_mask, green_mask,
     blue_mask, _bits_per_rgb, _colormap_entries, ncolors) = fields[:20]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise E2EError(f"unsupported xwd image (format {pixmap_format}, {bits_per_pixel} bits)")
    offset = header_size + ncolors * 12
    if len(data) < offset + height * bytes_per_line:
        raise E2EError("xwd image data truncated")
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    shifts = [(m, _mask_shift(m)) for m in (red_mask, green_mask, blue_mask)]
    rgb = bytearray(width * height * 3)
    fast = step == 4 and order == "little" and (red_mask, green_mask, blue_mask) == (
        0xFF0000, 0xFF00, 0xFF)
    for y in range(height):
        row = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * step]
        out = y * width * 3
        if fast:
            # B G R X per pixel: reorder with slices, far faster than a loop per pixel.
            rgb[out:out + width * 3:3] = row[2::4]
            rgb[out + 1:out + width * 3:3] = row[1::4]
            rgb[out + 2:out + width * 3:3] = row[0::4]
            continue
        for x in range(width):
            value = int.from_bytes(row[x * step:(x + 1) * step], order)
            for c, (mask, shift) in enumerate(shifts):
                rgb[out + x * 3 + c] = (value & mask) >> shift
    return Image(width, height, bytes(rgb))


# --- Closing a window the way a window manager does ----------------------------------------

class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class _Xlib:
    """The few Xlib calls the harness needs, through ctypes."""

    def __init__(self, display_name):
        lib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(_XEvent)]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        lib.XPending.argtypes = [ctypes.c_void_p]
        lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.lib = lib
        self.display = lib.XOpenDisplay(display_name.encode())
        if not self.display:
            raise E2EError(f"cannot open display {display_name}")

    def atom(self, name):
        return self.lib.XInternAtom(self.display, name.encode(), 0)

    def close(self):
        if self.display:
            self.lib.XCloseDisplay(self.display)
            self.display = None


CLIENT_MESSAGE = 33
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19

# The characters beyond ASCII that tests type. For a character its keyboard map lacks, xdotool
# maps a spare key just before pressing it and maps it back after, and a client slower than
# that (a busy machine, a sanitizer build) looks the key up in the other map and gets another
# character or none. These are put in the map once, as the server starts (which then must not
# reset, and so forget them, when its last client leaves), so no key changes meaning while a
# client may still be reading it.
TYPED_BEYOND_ASCII = "\u00e9\u20ac\u00df\U0001F600\u00a3"


def _keysym_of(character):
    code = ord(character)
    return code if code <= 0xFF else 0x01000000 | code


def _prepare_keyboard(display_name):
    """Gives each of TYPED_BEYOND_ASCII a key of its own among those the map leaves empty, and
    turns the keys' repeat off: a busy machine can hold up xdotool between a press and its
    release for longer than the repeat's delay, and the server would then type the key again."""
    x = _Xlib(display_name)
    try:
        lib = x.lib
        lib.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
        lib.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
        lib.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                            ctypes.POINTER(ctypes.c_int)]
        lib.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                               ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
        lib.XFree.argtypes = [ctypes.c_void_p]
        low, high, per_key = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        lib.XDisplayKeycodes(x.display, ctypes.byref(low), ctypes.byref(high))
        count = high.value - low.value + 1
        table = lib.XGetKeyboardMapping(x.display, low.value, count, ctypes.byref(per_key))
        try:
            empty = [low.value + k for k in range(count)
                     if all(table[k * per_key.value + i] == 0 for i in range(per_key.value))]
        finally:
            lib.XFree(table)
        if len(empty) < len(TYPED_BEYOND_ASCII):
            raise E2EError("the X server's keyboard map has no room for the characters tests type")
        for keycode, character in zip(reversed(empty), TYPED_BEYOND_ASCII):
            keysym = _keysym_of(character)
            syms = (ctypes.c_ulong * 2)(keysym, keysym)
            lib.XChangeKeyboardMapping(x.display, keycode, 2, syms, 1)
        lib.XAutoRepeatOff.argtypes = [ctypes.c_void_p]
        lib.XAutoRepeatOff(x.display)
        lib.XSync(x.display, 0)
    finally:
        x.close()


def send_window_close(display_name, window_id):
    """Sends WM_DELETE_WINDOW, what a window manager's close button does. (xdotool's
    windowclose destroys the window under the client instead, and windowkill drops its
    connection: neither is a close request the program can see.)"""
    x = _Xlib(display_name)
    try:
        event = _XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window_id
        event.xclient.message_type = x.atom("WM_PROTOCOLS")
        event.xclient.format = 32
        event.xclient.data[0] = x.atom("WM_DELETE_WINDOW")
        event.xclient.data[1] = 0  # CurrentTime
        if not x.lib.XSendEvent(x.display, window_id, 0, 0, ctypes.byref(event)):
            raise E2EError("XSendEvent failed")
        x.lib.XFlush(x.display)
    finally:
        x.close()


def _property(x, window_id, property_name):
    """(format, items) of a window's property: format 8 gives bytes, 32 a list of numbers;
    (0, []) when it is not set."""
    lib = x.lib
    lib.XGetWindowProperty.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
        ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    lib.XFree.argtypes = [ctypes.c_void_p]
    actual_type, actual_format = ctypes.c_ulong(), ctypes.c_int()
    count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    any_type = 0
    if lib.XGetWindowProperty(x.display, window_id, x.atom(property_name), 0, 1 << 24, 0, any_type,
                              ctypes.byref(actual_type), ctypes.byref(actual_format), ctypes.byref(count),
                              ctypes.byref(after), ctypes.byref(data)) != 0:
        raise E2EError(f"cannot read {property_name}")
    if not data.value:
        return 0, []
    try:
        if actual_format.value == 8:
            return 8, ctypes.string_at(data.value, count.value)
        if actual_format.value == 32:
            # Xlib hands 32-bit items back as C longs.
            items = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))
            return 32, [items[i] & 0xFFFFFFFF for i in range(count.value)]
        return actual_format.value, []
    finally:
        lib.XFree(data)


def window_cardinals(display_name, window_id, property_name):
    """A window's property of 32-bit numbers (CARDINAL), as a list; [] when it is not set."""
    x = _Xlib(display_name)
    try:
        form, items = _property(x, window_id, property_name)
        return items if form == 32 else []
    finally:
        x.close()


def window_names(display_name, window_id):
    """A window's two names, as bytes: the old one (WM_NAME) and the one in UTF-8
    (_NET_WM_NAME), which window managers read."""
    x = _Xlib(display_name)
    try:
        return _property(x, window_id, "WM_NAME")[1], _property(x, window_id, "_NET_WM_NAME")[1]
    finally:
        x.close()


def top_level_windows_named(display_name, title):
    """The root window's children whose _NET_WM_NAME is `title`, mapped or not (xdotool's
    search finds visible windows only, and by a pattern)."""
    x = _Xlib(display_name)
    try:
        lib = x.lib
        lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not lib.XQueryTree(x.display, lib.XDefaultRootWindow(x.display), ctypes.byref(root),
                              ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count)):
            raise E2EError("XQueryTree failed")
        windows = [children[i] for i in range(count.value)]
        if children:
            lib.XFree(children)
        return [w for w in windows if _property(x, w, "_NET_WM_NAME") == (8, title.encode())]
    finally:
        x.close()


class RootWindowEvents:
    """A connection of the test's own that hears what happens to the root window's children
    (windows created, mapped, client messages to the window manager). Use as a context
    manager."""

    def __init__(self, display_name):
        self.x = _Xlib(display_name)
        root = self.x.lib.XDefaultRootWindow(self.x.display)
        self.x.lib.XSelectInput(self.x.display, root, SUBSTRUCTURE_NOTIFY_MASK)
        self.x.lib.XSync(self.x.display, 0)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.x.close()


class WindowStateRequests(RootWindowEvents):
    """Watches the requests a client sends to the window manager to change a window's state
    (_NET_WM_STATE: full screen, maximised...). Under Xvfb there is no window manager to carry
    them out, so the request is what a test can see."""

    def __init__(self, display_name):
        super().__init__(display_name)
        self.state = self.x.atom("_NET_WM_STATE")
        self.fullscreen = self.x.atom("_NET_WM_STATE_FULLSCREEN")

    def next_fullscreen_request(self, timeout=None):
        """Waits for a full-screen request; gives True (enter) or False (leave)."""
        event = _XEvent()
        deadline = time.monotonic() + _timeout(timeout)
        while time.monotonic() < deadline:
            while self.x.lib.XPending(self.x.display):
                self.x.lib.XNextEvent(self.x.display, ctypes.byref(event))
                message = event.xclient
                if (message.type == CLIENT_MESSAGE and message.message_type == self.state
                        and self.fullscreen in (message.data[1], message.data[2])):
                    return message.data[0] == 1  # _NET_WM_STATE_ADD
            time.sleep(POLL_INTERVAL)
        raise E2EError("no full-screen request to the window manager")


class ScreenProbe:
    """A connection of the test's own for timing what the window shows: the pointer warped by
    the X server itself and single pixels read back with XGetImage, each well under a
    millisecond (a screenshot takes tens). Use as a context manager."""

    ALL_PLANES = ctypes.c_ulong(-1).value
    Z_PIXMAP = 2

    def __init__(self, display_name):
        self.x = _Xlib(display_name)
        lib = self.x.lib
        lib.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_int]
        lib.XGetImage.restype = ctypes.c_void_p
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XGetPixel.restype = ctypes.c_ulong
        lib.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        lib.XDestroyImage.argtypes = [ctypes.c_void_p]
        self.xtest = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        self.xtest.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.x.close()

    def warp(self, window_id, x, y):
        """Moves the pointer to (x, y) of the window's client area."""
        self.x.lib.XWarpPointer(self.x.display, 0, window_id, 0, 0, 0, 0, x, y)
        self.x.lib.XFlush(self.x.display)

    def button(self, button, down):
        """Presses or releases a mouse button, as the X server's own test extension does."""
        self.xtest.XTestFakeButtonEvent(self.x.display, button, 1 if down else 0, 0)
        self.x.lib.XFlush(self.x.display)

    def sync(self):
        """Returns once the server has carried out all that was sent on this connection: what
        other connections send after it comes after it."""
        self.x.lib.XSync(self.x.display, 0)

    def pixels(self, window_id, points):
        """The (r, g, b) the window shows now at each of `points`, all read in one request (a
        24-bit TrueColor visual): a frame sent whole is seen whole."""
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        left, top = min(xs), min(ys)
        width, height = max(xs) - left + 1, max(ys) - top + 1
        image = self.x.lib.XGetImage(self.x.display, window_id, left, top, width, height, self.ALL_PLANES,
                                     self.Z_PIXMAP)
        if not image:
            raise E2EError(f"XGetImage of {width} x {height} at {left}, {top} failed")
        try:
            values = [self.x.lib.XGetPixel(image, x - left, y - top) for x, y in points]
        finally:
            self.x.lib.XDestroyImage(image)
        return [((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF) for v in values]

    def pixel(self, window_id, x, y):
        return self.pixels(window_id, [(x, y)])[0]

    def wait_for_pixel(self, window_id, x, y, predicate, timeout=None):
        """Reads the pixel until predicate(rgb) holds; gives the time.monotonic() it did."""
        deadline = time.monotonic() + _timeout(timeout)
        while True:
            if predicate(self.pixel(window_id, x, y)):
                return time.monotonic()
            if time.monotonic() > deadline:
                raise E2EError(f"pixel {x}, {y} did not change as expected")


# --- The X server ---------------------------------------------------------------------------

class Xvfb:
    """An X server on a free display, found by the server itself (-displayfd)."""

    def __init__(self, size=SCREEN_SIZE):
        if not shutil.which("Xvfb"):
            raise E2EError("Xvfb is not installed")
        read_end, write_end = os.pipe()
        try:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size[0]}x{size[1]}x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
            os.close(write_end)
            write_end = None
            number = b""
            deadline = time.monotonic() + _timeout(None)
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    raise E2EError("Xvfb did not report its display")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise E2EError("Xvfb ended before reporting its display")
                number += chunk
        except BaseException:
            self.stop()
            raise
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display, SDL_VIDEODRIVER="x11")
        # Sanitizer builds: known leaks of system libraries are not reported as ours.
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan_suppressions.txt")
        self.env["LSAN_OPTIONS"] = ":".join(
            filter(None, [os.environ.get("LSAN_OPTIONS"), f"suppressions={suppressions}"]))
        self.env.pop("WAYLAND_DISPLAY", None)
        try:
            _prepare_keyboard(self.display)
        except BaseException:
            self.stop()
            raise

    def pointer(self):
        """The test's own connection for moving the pointer and pressing its buttons."""
        if getattr(self, "_pointer", None) is None:
            self._pointer = ScreenProbe(self.display)
        return self._pointer

    def stop(self):
        pointer = getattr(self, "_pointer", None)
        if pointer is not None:
            self._pointer = None
            pointer.x.close()
        process = getattr(self, "process", None)
        if process and process.poll() is None:
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def xdotool(self, *args, timeout=None):
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True,
                                text=True, timeout=_timeout(timeout))
        if result.returncode != 0:
            raise E2EError(f"xdotool {' '.join(map(str, args))} failed: {result.stderr.strip()}")
        return result.stdout


# --- Runs as another user ------------------------------------------------------------------

_shared_directory = None


def reachable_copy(path):
    """A copy of a file of the checkout that any user can read and run. A case run as the user
    nobody cannot reach the build folder when the checkout sits in a private folder (/root, a
    0700 home, a mktemp -d folder); the copy sits in a folder of its own under the system's
    temporary folder, searchable by all, removed when the tests end."""
    global _shared_directory
    if _shared_directory is None:
        _shared_directory = tempfile.mkdtemp(prefix="e2e-shared-")
        os.chmod(_shared_directory, 0o755)
        atexit.register(shutil.rmtree, _shared_directory, True)
    copy = os.path.join(_shared_directory, f"{len(os.listdir(_shared_directory))}-{os.path.basename(path)}")
    shutil.copyfile(path, copy)
    os.chmod(copy, 0o755)
    return copy


def for_another_user(binary, env):
    """The binary and environment for a process run as another user: both point only at
    copies it can reach (the sanitizers' suppressions file too, which they refuse to go
    without)."""
    env = dict(env)
    options = env.get("LSAN_OPTIONS", "")
    env["LSAN_OPTIONS"] = re.sub(r"suppressions=([^:]+)", lambda m: "suppressions=" + reachable_copy(m.group(1)),
                                 options)
    return reachable_copy(binary), env


# --- An application under test --------------------------------------------------------------

class App:
    def __init__(self, server, argv, cwd=None, env=None):
        self.server = server
        self.argv = [str(a) for a in argv]
        self.stdout_lines = []
        self.stderr_text = ""
        self._changed = threading.Condition()
        self._window = None
        self.process = subprocess.Popen(
            self.argv, cwd=cwd, env=dict(server.env, **(env or {})), stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self._readers = [threading.Thread(target=self._read_stdout, daemon=True),
                         threading.Thread(target=self._read_stderr, daemon=True)]
        for reader in self._readers:
            reader.start()

    def _read_stdout(self):
        for raw in self.process.stdout:
            with self._changed:
                self.stdout_lines.append(raw.decode(errors="replace").rstrip("\r\n"))
                self._changed.notify_all()

    def _read_stderr(self):
        for raw in self.process.stderr:
            with self._changed:
                self.stderr_text += raw.decode(errors="replace")

    @property
    def stdout(self):
        with self._changed:
            return "\n".join(self.stdout_lines)

    @property
    def stderr(self):
        with self._changed:
            return self.stderr_text

    def _describe(self):
        return (f"{' '.join(self.argv)}\n--- stdout ---\n{self.stdout}\n"
                f"--- stderr ---\n{self.stderr}")

    # Output and exit.

    def wait_for_line(self, wanted, timeout=None, start=0):
        """Waits for a line of standard output from index `start` on that equals `wanted` (a
        string), matches it (a compiled regular expression) or satisfies it (a function).
        Returns (index, line)."""
        if isinstance(wanted, str):
            test = lambda line: line == wanted
        elif isinstance(wanted, re.Pattern):
            test = wanted.search
        else:
            test = wanted
        deadline = time.monotonic() + _timeout(timeout)
        with self._changed:
            seen = start
            while True:
                for i in range(seen, len(self.stdout_lines)):
                    if test(self.stdout_lines[i]):
                        return i, self.stdout_lines[i]
                seen = len(self.stdout_lines)
                left = deadline - time.monotonic()
                if left <= 0 or (self.process.poll() is not None and not self._readers[0].is_alive()):
                    raise E2EError(f"no line {wanted!r} from {self._describe()}")
                self._changed.wait(min(left, 0.1))

    def line_count(self):
        with self._changed:
            return len(self.stdout_lines)

    def wait_exit(self, timeout=None):
        try:
            status = self.process.wait(_timeout(timeout))
        except subprocess.TimeoutExpired:
            raise E2EError(f"still running: {self._describe()}") from None
        for reader in self._readers:
            reader.join(5)
        return status

    def cpu_seconds(self):
        """Processor time used so far (user and system)."""
        with open(f"/proc/{self.process.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def _main_thread_sleep(self):
        """Whether the program's main thread sleeps, and the processor time it has used (ns)."""
        task = f"/proc/{self.process.pid}/task/{self.process.pid}"
        with open(f"{task}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        with open(f"{task}/schedstat") as f:
            ran = int(f.read().split()[0])
        return state == "S", ran

    def wait_idle(self, quiet=0.1, timeout=None):
        """Waits until the program's main thread has slept all through `quiet` seconds: it has
        taken all the input it had and shown what it drew for it. Two screenshots that agree
        are no such proof on a busy machine, where a program can go unscheduled for longer
        than the pause between them."""
        def slept_throughout():
            asleep, ran = self._main_thread_sleep()
            if not asleep:
                return False
            time.sleep(quiet)
            still_asleep, ran_after = self._main_thread_sleep()
            return still_asleep and ran_after == ran
        wait_until(slept_throughout, timeout, interval=0.01, what=f"{self.argv[0]} to go idle")

    def cpu_share(self, seconds):
        """The share of one core used over the next `seconds` of wall time."""
        used = self.cpu_seconds()
        started = time.monotonic()
        time.sleep(seconds)
        return (self.cpu_seconds() - used) / (time.monotonic() - started)

    def running(self):
        return self.process.poll() is None

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    # The window.

    def window(self, title=None, timeout=None):
        """The id of the program's visible window (found by its title; by default by process
        id). Input sent before the window exists is lost, so every input helper waits for it."""
        if self._window is not None:
            return self._window

        def find():
            if self.process.poll() is not None:
                raise E2EError(f"ended before showing a window: {self._describe()}")
            args = ["search", "--onlyvisible"]
            args += ["--name", "^" + re.escape(title) + "$"] if title else ["--pid", self.process.pid]
            try:
                ids = self.server.xdotool(*args).split()
            except E2EError:
                return None
            return int(ids[0]) if ids else None

        self._window = wait_until(find, timeout, what=f"the window of {self.argv[0]}")
        return self._window

    def xdotool(self, *args):
        return self.server.xdotool(*args)

    # The pointer and its buttons go through the server's connection of the test's own, at
    # once: xdotool, a process started for each, can take longer to start on a busy machine
    # than the programs give a held button (the band confirms by itself after half a second).

    def move(self, x, y):
        """Moves the pointer to (x, y) of the client area."""
        self.server.pointer().warp(self.window(), x, y)
        self.server.pointer().sync()

    def move_on_screen(self, x, y):
        self.xdotool("mousemove", x, y)

    def down(self, button=1):
        self.window()
        self.server.pointer().button(button, True)
        self.server.pointer().sync()

    def up(self, button=1):
        self.window()
        self.server.pointer().button(button, False)
        self.server.pointer().sync()

    def click(self, button=1):
        self.window()
        self.server.pointer().button(button, True)
        self.server.pointer().button(button, False)
        self.server.pointer().sync()

    def in_one_batch(self, *xdotool_args):
        """Input sent while the program is stopped, so that its window host takes it as one
        batch of events, as it does a mouse's packet of several buttons."""
        self.window()
        os.kill(self.process.pid, signal.SIGSTOP)
        try:
            self.xdotool(*xdotool_args)
            time.sleep(0.1)  # for the server to queue all of it to the stopped client
        finally:
            os.kill(self.process.pid, signal.SIGCONT)

    def key(self, *keysyms):
        self.window()
        self.xdotool("key", *keysyms)

    def type(self, text):
        self.window()
        missing = sorted({c for c in text if not c.isascii() and c not in TYPED_BEYOND_ASCII})
        if missing:
            raise E2EError(f"add {missing} to TYPED_BEYOND_ASCII: the server's map lacks them")
        self.xdotool("type", "--delay", 1, text)

    def geometry(self):
        out = self.xdotool("getwindowgeometry", self.window())
        width, height = re.search(r"Geometry: (\d+)x(\d+)", out).groups()
        return int(width), int(height)

    def resize(self, width, height):
        self.xdotool("windowsize", self.window(), width, height)
        wait_until(lambda: self.geometry() == (width, height), what=f"size {width} x {height}")

    def close(self):
        """Closes the window as its close button would."""
        send_window_close(self.server.display, self.window())

    def screenshot(self):
        result = subprocess.run(["xwd", "-id", str(self.window()), "-silent"], env=self.server.env,
                                capture_output=True, timeout=_timeout(None))
        if result.returncode != 0:
            raise E2EError(f"xwd failed: {result.stderr.decode(errors='replace')}")
        return parse_xwd(result.stdout)

    def wait_for_screen(self, predicate, timeout=None, what="the screen"):
        """Takes screenshots until predicate(image) is true; returns that image."""
        def check():
            image = self.screenshot()
            return image if predicate(image) else None
        return wait_until(check, timeout, what=what)


class Session:
    """One X server and the applications a test started on it; all stopped by close()."""

    def __init__(self, build_dir):
        self.build_dir = os.path.abspath(build_dir)
        self.apps = []
        self.server = Xvfb()

    def binary(self, relative):
        path = os.path.join(self.build_dir, relative)
        if not os.access(path, os.X_OK):
            raise E2EError(f"{path} is not built")
        return path

    def launch(self, program, *args, cwd=None, env=None):
        """Starts a binary of the build (a path relative to the build directory) or any path."""
        path = program if os.path.isabs(program) else self.binary(program)
        app = App(self.server, [path, *args], cwd=cwd, env=env)
        self.apps.append(app)
        return app

    def close(self):
        for app in self.apps:
            app.kill()
        self.server.stop()


def check(condition, message):
    if not condition:
        raise E2EError(message)


def _script_tests():
    """The test_* functions the running script defines, in the order it defines them."""
    script = sys.modules["__main__"]
    tests = [value for name, value in vars(script).items()
             if name.startswith("test_") and callable(value) and getattr(value, "__module__", None) == "__main__"]
    return sorted(tests, key=lambda test: test.__code__.co_firstlineno)


def main(fixture=None):
    """Runs every test_* function of the script; exit status 0 only if all pass.

    Each test gets a fresh Session, or, where the script gives `fixture`, what fixture(build_dir)
    yields as a context manager (for tests that start no window and need no X server)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("-k", dest="only", help="run only tests whose name contains this")
    options = parser.parse_args()
    # A test runner's timeout sends SIGTERM: unwind, so every finally stops its processes.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    if fixture is None:
        for tool in ("Xvfb", "xdotool", "xwd"):
            if not shutil.which(tool):
                print(f"missing {tool}: install xvfb, xdotool and x11-apps", file=sys.stderr)
                sys.exit(1)
    tests = _script_tests()
    if not tests:
        print("no test_* functions found", file=sys.stderr)
        sys.exit(1)
    failures = 0
    ran = 0
    for test in tests:
        if options.only and options.only not in test.__name__:
            continue
        ran += 1
        started = time.monotonic()
        session = None
        try:
            if fixture is None:
                session = Session(options.build_dir)
                test(session)
            else:
                with fixture(options.build_dir) as given:
                    test(given)
            print(f"PASS {test.__name__} ({time.monotonic() - started:.2f} s)", flush=True)
        except Skipped as reason:
            print(f"SKIP {test.__name__}: {reason}", flush=True)
        except Exception:
            failures += 1
            print(f"FAIL {test.__name__}", flush=True)
            traceback.print_exc()
            if session:
                for app in session.apps:
                    print(app._describe(), file=sys.stderr)
        finally:
            if session:
                session.close()
    if not ran:
        print("no test ran", file=sys.stderr)
    sys.exit(1 if failures or not ran else 0)
