"""The viewer as a user runs it: a clip made here from known pixels is shown at the top-left
corner of a 1280 x 960 window, every screen pixel exactly 2 x 2 window pixels in the fixed
display palette, the rest black; one key ends it with status 0 (an arrow or a function key as
well), and so does closing the window. Without a display it gives the graphics library's
reason and fails, without hanging; a file it cannot trust is refused with its reason."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import DEFAULT_TIMEOUT, TIMEOUT_SCALE, check, main  # noqa: E402
from pictures import clip_bytes  # noqa: E402

VIEWER = "rvxview"
FIXED_PALETTE = [0, 4, 2, 20, 1, 5, 3, 56, 7, 60, 58, 62, 57, 61, 59, 63]
CLIP_WIDTH, CLIP_HEIGHT = 37, 23
# The part of the screen checked pixel for pixel: the clip and a black margin around it.
CHECKED_WIDTH, CHECKED_HEIGHT = 48, 32


def ega_rgb(value):
    def channel(high, low):
        return ((value >> high) & 1) * 0xAA + ((value >> low) & 1) * 0x55
    return (channel(2, 5), channel(1, 4), channel(0, 3))


def pattern(x, y):
    """Every colour index, neighbours different, in a width that is not a multiple of 8."""
    return (x * 5 + y * 3) % 16


def write_clip(directory, name, data):
    path = os.path.join(directory, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def expected_colour(x, y):
    index = pattern(x, y) if x < CLIP_WIDTH and y < CLIP_HEIGHT else 0
    return ega_rgb(FIXED_PALETTE[index])


def wrong_pixels(shot):
    """Window pixels whose colour is not their screen pixel's: each screen pixel (x, y) covers
    window pixels (2x, 2y) to (2x + 1, 2y + 1)."""
    wrong = []
    for y in range(CHECKED_HEIGHT):
        for x in range(CHECKED_WIDTH):
            want = expected_colour(x, y)
            for wx, wy in ((2 * x, 2 * y), (2 * x + 1, 2 * y), (2 * x, 2 * y + 1), (2 * x + 1, 2 * y + 1)):
                seen = shot.pixel(wx, wy)
                if seen != want:
                    wrong.append(((wx, wy), seen, want))
    # Far from the clip the screen is black to its last pixel.
    for wx, wy in ((1279, 959), (640, 480), (1279, 0), (0, 959)):
        if shot.pixel(wx, wy) != (0, 0, 0):
            wrong.append(((wx, wy), shot.pixel(wx, wy), (0, 0, 0)))
    return wrong


def start_viewer(session, directory):
    path = write_clip(directory, "known.rvx", clip_bytes(CLIP_WIDTH, CLIP_HEIGHT, pattern))
    app = session.launch(VIEWER, path)
    app.window(title=f"rvxview - {path}")
    return app


def test_clip_at_twice_the_size_until_a_key(session):
    with tempfile.TemporaryDirectory() as directory:
        app = start_viewer(session, directory)
        check(app.geometry() == (1280, 960), f"client area is {app.geometry()}")
        try:
            app.wait_for_screen(lambda shot: not wrong_pixels(shot), timeout=5, what="the clip at 2x")
        except AssertionError:
            wrong = wrong_pixels(app.screenshot())
            raise AssertionError(f"{len(wrong)} wrong (window point, seen, expected): {wrong[:10]}") from None
        check(app.running(), "the viewer ended before a key")
        app.key("a")
        status = app.wait_exit()
        check(status == 0, f"status {status} after a key:\n{app.stderr}")
        # (A sanitizer build may add its own report; the viewer itself says nothing.)
        check("rvxview:" not in app.stderr, f"unexpected message: {app.stderr!r}")


def test_a_key_without_a_character_ends_it(session):
    for key in ("Right", "F1"):
        with tempfile.TemporaryDirectory() as directory:
            app = start_viewer(session, directory)
            app.wait_for_screen(lambda shot: not wrong_pixels(shot), timeout=5, what="the clip at 2x")
            app.key(key)
            status = app.wait_exit()
            check(status == 0, f"status {status} after {key}:\n{app.stderr}")


def test_window_closed_while_waiting(session):
    with tempfile.TemporaryDirectory() as directory:
        app = start_viewer(session, directory)
        app.close()
        status = app.wait_exit()
        check(status == 0, f"status {status} after the window was closed:\n{app.stderr}")


def run_without_display(session, *args):
    """The binary with no display at all: no DISPLAY, no SDL_VIDEODRIVER."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    try:
        return subprocess.run([session.binary(VIEWER), *args], env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=DEFAULT_TIMEOUT * TIMEOUT_SCALE)
    except subprocess.TimeoutExpired:
        raise AssertionError("the viewer hung without a display") from None


def test_no_display_gives_the_library_reason(session):
    with tempfile.TemporaryDirectory() as directory:
        path = write_clip(directory, "known.rvx", clip_bytes(CLIP_WIDTH, CLIP_HEIGHT, pattern))
        result = run_without_display(session, path)
        check(result.returncode != 0, f"status {result.returncode} without a display")
        check("rvxview: cannot start graphics: Graphics hardware not detected\n" in result.stderr,
              f"standard error: {result.stderr!r}")


def test_untrustworthy_file_is_refused(session):
    with tempfile.TemporaryDirectory() as directory:
        # The length field counts the whole block, but only 10 bytes follow it.
        path = write_clip(directory, "short.rvx", clip_bytes(CLIP_WIDTH, CLIP_HEIGHT, pattern)[:14])
        app = session.launch(VIEWER, path)
        status = app.wait_exit()
        check(status == 1, f"status {status} for a short file")
        check(app.stderr == f"rvxview: {path}: the clip is cut short: its length field is 466 but only 10 bytes follow it\n",
              f"standard error: {app.stderr!r}")


if __name__ == "__main__":
    main()
