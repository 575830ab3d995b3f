"""The mouse in a real window: host pointer moves and clicks reach the int 33h driver at the
right screen pixels, whatever the window's size and its letterbox bars, the driver's range
stops the pointer, buttons released outside the window or lost with the focus are released,
and the picture shows the screen's colours at 2x. Drives tests/e2e/mouse_probe.cpp."""

import math
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import check, main, wait_until  # noqa: E402

PROBE = "probes/mouse_probe"
SCREEN_WIDTH, SCREEN_HEIGHT = 640, 350
X_RANGE_MAX = 634  # the probe's horizontal range
STRIPE_WIDTH = 40

# The default palette registers' EGA values and their RGB.
DEFAULT_PALETTE = [0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63]


def ega_rgb(value):
    def channel(high, low):
        return ((value >> high) & 1) * 0xAA + ((value >> low) & 1) * 0x55
    return (channel(2, 5), channel(1, 4), channel(0, 3))


def picture_in(width, height):
    """The 4:3 picture in a client area, as (x, y, width, height)."""
    if width * 3 >= height * 4:
        w, h = min(width, round(height * 4 / 3)), height
    else:
        w, h = width, min(height, round(width * 3 / 4))
    return ((width - w) // 2, (height - h) // 2, w, h)


def screen_point(picture, wx, wy, x_max=SCREEN_WIDTH - 1):
    """Where the driver must put a window point: the pixel under its centre, clamped."""
    px, py, pw, ph = picture
    x = math.floor((wx - px + 0.5) * SCREEN_WIDTH / pw)
    y = math.floor((wy - py + 0.5) * SCREEN_HEIGHT / ph)
    return min(max(x, 0), x_max), min(max(y, 0), SCREEN_HEIGHT - 1)


def window_point(picture, sx, sy):
    """The window pixel at the centre of screen pixel (sx, sy)."""
    px, py, pw, ph = picture
    return (px + int((sx + 0.5) * pw / SCREEN_WIDTH), py + int((sy + 0.5) * ph / SCREEN_HEIGHT))


def start(session):
    app = session.launch(PROBE)
    app.wait_for_line("ready")
    return app


def move_and_expect(app, wx, wy, expected):
    mark = app.line_count()
    app.move(wx, wy)
    app.wait_for_line(f"at {expected[0]} {expected[1]} buttons 0", start=mark)


def check_moves(app, picture, window_points):
    for wx, wy in window_points:
        move_and_expect(app, wx, wy, screen_point(picture, wx, wy, X_RANGE_MAX))


def close_and_expect_clean_end(app):
    app.close()
    status = app.wait_exit()
    check(status == 0, f"probe ended with status {status} after the window was closed:\n{app.stderr}")


def test_moves_and_clicks_at_default_size(session):
    app = start(session)
    check(app.geometry() == (1280, 960), f"default client area is {app.geometry()}")
    picture = picture_in(1280, 960)
    # Corners, the middle, odd window pixels, and the far right beyond the range of 0 to 634.
    check_moves(app, picture, [(0, 0), (101, 201), (641, 481), (1278, 5), (1279, 959), (2, 958)])
    _, line = app.wait_for_line(f"at {X_RANGE_MAX} 349 buttons 0")

    for button, index in ((1, 0), (3, 1), (2, 2)):
        wx, wy = 300 + 40 * index, 600
        x, y = screen_point(picture, wx, wy)
        move_and_expect(app, wx, wy, (x, y))
        mark = app.line_count()
        app.click(button)
        # xdotool's click is a press and a release at once; the button's state must still be
        # seen down by a poll, as programs that read the state would otherwise miss the click.
        app.wait_for_line(f"at {x} {y} buttons {1 << index}", start=mark)
        app.wait_for_line(f"press {index} count 1 at {x} {y}", start=mark)
        app.wait_for_line(f"release {index} count 1 at {x} {y}", start=mark)
    close_and_expect_clean_end(app)


def test_moves_after_resize_with_letterbox(session):
    app = start(session)
    for width, height in ((1000, 500), (700, 900)):
        app.resize(width, height)
        picture = picture_in(width, height)
        px, py, pw, ph = picture
        # The frame is redrawn for the new size: black bars, stripes inside.
        bar = (px // 2, height // 2) if px > 0 else (width // 2, py // 2)
        inside = window_point(picture, 5 * STRIPE_WIDTH + 20, 80)
        app.wait_for_screen(
            lambda shot: shot.pixel(*bar) == (0, 0, 0)
            and shot.pixel(*inside) == ega_rgb(DEFAULT_PALETTE[5]),
            what=f"the letterboxed picture at {width} x {height}")
        # Over the bars the pointer stays at the picture's edge.
        check_moves(app, picture, [
            (px + 10, py + 10), (px + pw - 1, py + ph - 1), (px + pw // 2, py + ph // 2),
            bar, (width - 1, height - 1), (0, 0)])
    close_and_expect_clean_end(app)


def test_button_released_outside_the_window(session):
    app = start(session)
    picture = picture_in(1280, 960)
    x, y = screen_point(picture, 400, 400)
    move_and_expect(app, 400, 400, (x, y))
    app.down(1)
    app.wait_for_line(f"press 0 count 1 at {x} {y}")
    # The window is at the server's default place; the screen's far corner is outside it.
    mark = app.line_count()
    app.move_on_screen(1919, 1079)
    app.wait_for_line(f"at {X_RANGE_MAX} 349 buttons 1", start=mark)
    app.up(1)
    app.wait_for_line(f"release 0 count 1 at {X_RANGE_MAX} 349", start=mark)
    app.wait_for_line(f"at {X_RANGE_MAX} 349 buttons 0", start=mark)
    close_and_expect_clean_end(app)


def button_states(app, start):
    return [int(line.rsplit(" ", 1)[1]) for line in app.stdout_lines[start:] if line.startswith("at ")]


def test_buttons_changed_together_arrive_left_first(session):
    # Events taken in one batch: the buttons reach the program one at a time, left first, each
    # once the program has read the last, whichever the host lists first, so a program never
    # sees the right press of the two without the left one; a quick click is still seen down,
    # then up.
    app = start(session)
    move_and_expect(app, 400, 400, screen_point(picture_in(1280, 960), 400, 400))
    for events, states in [(("mousedown", 3, "mousedown", 1), [1, 3]),
                           (("mouseup", 3, "mouseup", 1), [2, 0]),
                           (("mousedown", 1, "mousedown", 3), [1, 3]),
                           (("mouseup", 1, "mouseup", 3), [2, 0]),
                           (("click", 1), [1, 0]),
                           (("mousedown", 3, "mousedown", 1, "mouseup", 1), [1, 3, 2]),
                           (("mouseup", 3), [0])]:
        mark = app.line_count()
        app.in_one_batch(*events)
        wait_until(lambda: button_states(app, mark)[-1:] == states[-1:], what=f"buttons {states[-1]} after {events}")
        time.sleep(0.1)  # for any later change to show
        check(button_states(app, mark) == states, f"after {events} the probe saw {button_states(app, mark)}")
    close_and_expect_clean_end(app)


def test_focus_loss_releases_held_buttons(session):
    app = start(session)
    other = start(session)
    # Side by side: the other window in the screen's top-right corner, clear of the first.
    other.resize(320, 240)
    other.xdotool("windowmove", other.window(), 1600, 0)
    app.xdotool("windowfocus", app.window())
    # A click that comes with the focus only focuses the window (SDL drops a press that comes
    # within 10 ms of the focus, as it takes them in): let that moment pass after the program
    # has taken the focus in, which on a busy machine can be long after it was given.
    app.wait_idle()
    app.move(200, 200)
    app.down(1)
    app.wait_for_line(lambda line: line.startswith("press 0 count 1"))
    mark = app.line_count()
    app.xdotool("windowfocus", other.window())
    app.wait_for_line(lambda line: line.startswith("release 0 count 1"), start=mark)
    app.up(1)
    close_and_expect_clean_end(app)
    close_and_expect_clean_end(other)


def test_picture_at_twice_the_size(session):
    app = start(session)
    # The driver's pointer is drawn over the picture: put it in the top-left corner.
    move_and_expect(app, 0, 0, (0, 0))
    picture = picture_in(1280, 960)
    centres = []
    for stripe in range(16):
        sx = stripe * STRIPE_WIDTH + STRIPE_WIDTH // 2
        centres.append((window_point(picture, sx, 87), ega_rgb(DEFAULT_PALETTE[stripe])))
        centres.append((window_point(picture, sx, 262), ega_rgb(DEFAULT_PALETTE[15 - stripe])))
    # The columns are exactly 2x: the last and first window column of neighbouring stripes.
    for stripe in range(1, 16):
        edge = stripe * STRIPE_WIDTH * 2
        centres.append(((edge - 1, 40), ega_rgb(DEFAULT_PALETTE[stripe - 1])))
        centres.append(((edge, 40), ega_rgb(DEFAULT_PALETTE[stripe])))
    # The arrow's white body (screen pixel (1, 3)) on the black stripe.
    centres.append((window_point(picture, 1, 3), (255, 255, 255)))

    def all_match(shot):
        return all(shot.pixel(*point) == colour for point, colour in centres)

    try:
        app.wait_for_screen(all_match, timeout=3, what="the stripes at 2x")
    except AssertionError:
        shot = app.screenshot()
        wrong = [(p, shot.pixel(*p), c) for p, c in centres if shot.pixel(*p) != c]
        raise AssertionError(f"pixels (window point, seen, expected): {wrong}") from None
    close_and_expect_clean_end(app)


def test_picture_stays_crisp_at_other_sizes(session):
    # At these sizes the picture is resized on the processor along one or both axes, by more
    # than twice, so the window pixel under every screen pixel's centre shows its exact colour,
    # also right beside the edges between stripes and between the two halves.
    app = start(session)
    move_and_expect(app, 0, 0, (0, 0))
    # Screenshots show only what is on the screen: the window goes to its top-left corner.
    app.xdotool("windowmove", app.window(), 0, 0)
    # Pillarboxed, both axes resized; rows exactly 3x; letterboxed, both resized.
    for width, height in ((1920, 1080), (1400, 1050), (1300, 1060)):
        app.resize(width, height)
        picture = picture_in(width, height)
        px, py, pw, ph = picture
        centres = []
        for stripe in range(16):
            for sx in (stripe * STRIPE_WIDTH, stripe * STRIPE_WIDTH + STRIPE_WIDTH - 1):
                for sy in (30, 174):
                    centres.append((window_point(picture, sx, sy), ega_rgb(DEFAULT_PALETTE[stripe])))
                for sy in (175, 349):
                    centres.append((window_point(picture, sx, sy), ega_rgb(DEFAULT_PALETTE[15 - stripe])))
        if px > 0:
            centres += [((px - 1, height // 2), (0, 0, 0)), ((px + pw, height // 2), (0, 0, 0))]
        if py > 0:
            centres += [((width // 2, py - 1), (0, 0, 0)), ((width // 2, py + ph), (0, 0, 0))]

        def all_match(shot):
            return all(shot.pixel(*point) == colour for point, colour in centres)

        try:
            app.wait_for_screen(all_match, timeout=3, what=f"the stripes at {width} x {height}")
        except AssertionError:
            shot = app.screenshot()
            wrong = [(p, shot.pixel(*p), c) for p, c in centres if shot.pixel(*p) != c]
            raise AssertionError(f"at {width} x {height}, pixels (window point, seen, expected): {wrong[:20]}") \
                from None
    close_and_expect_clean_end(app)


if __name__ == "__main__":
    main()
