"""What the window shows, and when, timed with the X server's own pointer and single-pixel
reads: a frame never shows the pointer moved without the outline the converter drew for it,
the band's confirmation delay is half a second of wall time while the pointer moves, and a
window updated only where the screen changed shows exactly what drawing it whole shows, at
every size."""

import ctypes
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from converter import Converter, first_pass_colour  # noqa: E402
from harness import TIMEOUT_SCALE, ScreenProbe, check, main, wait_until  # noqa: E402
from pictures import PALETTE_RGB, Picture, write_bmp  # noqa: E402
from screen_reading import window_point  # noqa: E402

# A plain grey picture, on which the red outline, the black tip and the white body of the
# pointer are each unmistakable.
PICTURE = Picture(640, 350, lambda x, y: 7)
RED, BLACK, WHITE = PALETTE_RGB[1], (0, 0, 0), (255, 255, 255)
# Fine detail in every row and column, so that a window pixel resized from the wrong source
# pixels, or left stale, shows.
DETAILED = Picture(640, 350, lambda x, y: (x * 7 + y * 3 + x * y // 5) % 16)
# Enlarged by whole multiples, enlarged with blended edges, the screen's full size at its
# corner (what full screen gives), pillarboxed and letterboxed, and reduced.
WINDOW_SIZES = ((1280, 960), (1920, 1080), (1400, 1050), (1300, 1060), (900, 700), (500, 330))
ANCHOR = (100, 80)


def start(session, directory):
    converter = Converter(session, write_bmp(os.path.join(directory, "grey.bmp"), PICTURE), directory)
    converter.move(600, 20)
    converter.wait_for_picture(first_pass_colour(PICTURE), what="the first pass")
    return converter


def pointer_and_outline_points(corner):
    """Window points of the pointer's tip, a white pixel of its body two rows down, and the
    outline's bottom edge left of the tip, for a band whose moving corner is `corner`."""
    sx, sy = corner
    return [window_point(sx, sy), window_point(sx + 1, sy + 2), window_point(sx - 6, sy)]


def test_a_frame_after_one_move_while_dragging_holds_the_new_outline(session):
    with tempfile.TemporaryDirectory() as directory, ScreenProbe(session.server.display) as probe:
        converter = start(session, directory)
        window = converter.window
        probe.warp(window, *window_point(*ANCHOR))
        time.sleep(0.1)
        probe.button(1, True)
        probe.button(1, False)
        late = 0
        for step in range(12):
            corner = (200 + 17 * step, 150 + 11 * step)
            points = pointer_and_outline_points(corner)
            probe.warp(window, *window_point(*corner))
            moved = time.monotonic()
            while True:
                tip, body, edge = probe.pixels(window, points)
                if tip == BLACK and body == WHITE:
                    break
                check(time.monotonic() - moved < 2 * TIMEOUT_SCALE, f"the pointer never reached {corner}")
            check(edge == RED, f"move {step}: the pointer shown at {corner} before the outline drawn for it ({edge})")
            late = max(late, time.monotonic() - moved)
            time.sleep(0.03)
        print(f"  slowest move to the frame showing it: {late * 1000:.1f} ms")
        converter.app.kill()


def test_confirmation_delay_while_the_pointer_moves(session):
    # Held from the anchoring press, the band confirms by itself at pass 10,000: the text
    # screen replaces the picture (its top-left corner turns black).
    with tempfile.TemporaryDirectory() as directory, ScreenProbe(session.server.display) as probe:
        converter = start(session, directory)
        window = converter.window
        probe.warp(window, *window_point(*ANCHOR))
        time.sleep(0.1)
        corner = window_point(0, 0)
        probe.button(1, True)
        pressed = time.monotonic()
        step = 0
        # The text screen came between the last read that did not see it and the first that did:
        # on a busy machine one round of this loop can take longer than the delay's tolerance.
        not_yet = reading = pressed
        while probe.pixel(window, *corner) != BLACK:
            not_yet = reading
            # Moving all the time, about 200 motion events a second.
            step += 1
            probe.warp(window, *window_point(200 + step % 50 * 3, 120 + step % 37 * 2))
            time.sleep(0.005)
            check(time.monotonic() - pressed < 3 * TIMEOUT_SCALE, "the band never confirmed")
            reading = time.monotonic()
        seen = time.monotonic()
        probe.button(1, False)
        earliest, latest = not_yet - pressed, seen - pressed
        print(f"  confirmation delay with the pointer moving: {earliest:.3f}-{latest:.3f} s after {step} moves")
        if TIMEOUT_SCALE == 1:
            check(earliest <= 0.55 and latest >= 0.48,
                  f"confirmation delay {earliest:.3f}-{latest:.3f} s with the pointer moving, not within 0.48-0.55 s")
        converter.app.kill()


def settled_screenshot(app):
    """A screenshot once the program has gone idle and two in a row agree: the window has shown
    all it was sent."""
    app.wait_idle()
    last = app.screenshot()
    while True:
        app.wait_idle()
        shot = app.screenshot()
        if shot.rgb == last.rgb:
            return shot
        last = shot


def check_same_as_drawn_whole(app, what):
    """The window as the changes left it, against the same screen drawn whole: the full-screen
    toggle, which no window manager carries out here, makes the host draw it all again."""
    parts = settled_screenshot(app)
    for toggle in ("into full screen", "back"):
        app.key("alt+Return")
        whole = settled_screenshot(app)
        check((whole.width, whole.height) == (parts.width, parts.height), f"{what}: the window changed size")
        differing = [(x, y) for y in range(parts.height) for x in range(parts.width)
                     if parts.rgb[(y * parts.width + x) * 3:(y * parts.width + x) * 3 + 3]
                     != whole.rgb[(y * parts.width + x) * 3:(y * parts.width + x) * 3 + 3]] \
            if parts.rgb != whole.rgb else []
        check(not differing, f"{what}: {len(differing)} window pixels differ from the whole redraw {toggle}, "
                             f"the first at {differing[:5]}")


def test_what_another_window_covered_is_shown_again_once_it_goes(session):
    """A window of another program over part of the picture, then gone: the window system asks
    for what it covered, and the picture comes back there, as it is (not left as the other
    window's pixels, not drawn again only where the screen changed)."""
    with tempfile.TemporaryDirectory() as directory, ScreenProbe(session.server.display) as probe:
        converter = start(session, directory)
        window = converter.window
        lib = probe.x.lib
        lib.XCreateSimpleWindow.restype = ctypes.c_ulong
        lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                            ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        lib.XMapWindow.argtypes = lib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        grey, green = PALETTE_RGB[7], (0, 255, 0)
        points = [window_point(320, 175), window_point(100, 50), window_point(450, 250)]

        def cover_and_uncover(x, y, width, height, shown_again):
            # A child of the window, so that it lies over the picture wherever the window is.
            cover = lib.XCreateSimpleWindow(probe.x.display, window, x, y, width, height, 0, 0, 0x00FF00)
            lib.XMapWindow(probe.x.display, cover)
            lib.XFlush(probe.x.display)
            wait_until(lambda: probe.pixels(window, points) == [green] * 3, what="the other window shown")
            lib.XDestroyWindow(probe.x.display, cover)
            lib.XFlush(probe.x.display)
            wait_until(lambda: shown_again(probe.pixels(window, points)), what="the picture shown again")

        for _ in range(3):
            cover_and_uncover(100, 50, 1000, 700, lambda seen: seen == [grey] * 3)
        # After a drag, whose small changes reach the window apart from the rest of its pixels:
        # what the other window covered comes back as the window showed it, the outline and the
        # pointer included.
        probe.warp(window, *window_point(*ANCHOR))
        time.sleep(0.1)
        probe.button(1, True)
        probe.button(1, False)
        for step in range(6):
            probe.warp(window, *window_point(200 + 23 * step, 120 + 13 * step))
            time.sleep(0.03)
        shown = settled_screenshot(converter.app)
        cover_and_uncover(0, 0, 2000, 1200, lambda seen: green not in seen)
        again = settled_screenshot(converter.app)
        check((again.width, again.height) == (shown.width, shown.height), "the window changed size")
        differing = sum(1 for i in range(0, len(shown.rgb), 3) if shown.rgb[i:i + 3] != again.rgb[i:i + 3])
        check(differing == 0, f"{differing} window pixels differ from what the window showed before it was covered")
        converter.app.kill()


def test_changed_parts_drawn_equal_the_whole_screen_drawn_at_every_size(session):
    with tempfile.TemporaryDirectory() as directory, ScreenProbe(session.server.display) as probe:
        converter = Converter(session, write_bmp(os.path.join(directory, "detail.bmp"), DETAILED), directory)
        app, window = converter.app, converter.window
        # Screenshots show only what is on the screen: the window goes to its top-left corner.
        app.xdotool("windowmove", window, 0, 0)
        converter.move(600, 20)
        converter.wait_for_picture(first_pass_colour(DETAILED), what="the first pass")
        probe.warp(window, *window_point(*ANCHOR))
        time.sleep(0.1)
        probe.button(1, True)
        probe.button(1, False)
        for width, height in WINDOW_SIZES:
            app.resize(width, height)
            # The band follows the pointer: its old edges put back, its new ones drawn, the
            # pointer's two places, each move sent as those parts only.
            for step in range(6):
                probe.warp(window, width * (40 + 9 * step) // 100, height * (35 + 11 * step) // 100)
                time.sleep(0.03)
            check_same_as_drawn_whole(app, f"the band at {width} x {height}")
        # The text screen, written a few cells at a time (read at the default size).
        app.resize(1280, 960)
        converter.down()
        converter.wait_for_text(lambda lines: lines[1].startswith("Filename :"), what="the name prompt")
        converter.up()
        for width, height in ((1280, 960), (1300, 1060), (500, 330)):
            app.resize(width, height)
            app.type("ab")
            app.key("BackSpace")
            check_same_as_drawn_whole(app, f"the name prompt at {width} x {height}")
        app.kill()


if __name__ == "__main__":
    main()
