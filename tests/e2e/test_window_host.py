"""The window host's own behaviour in a real window: keys from text input and key presses
arrive once each, Alt+Enter toggles full screen without reaching the program (with no window
manager under Xvfb, the request to the window manager is what is checked), the screen is
presented before a blocking wait, waiting and polling are cheap, closing the window ends the
program with status 0, and with no real display the program is told so at once."""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import WindowStateRequests, check, main  # noqa: E402

KEY_PROBE = "probes/key_probe"
MOUSE_PROBE = "probes/mouse_probe"
KEY_LINE = re.compile(r"^key ([0-9A-F]{4})$")


def start(session, probe=KEY_PROBE):
    app = session.launch(probe)
    app.wait_for_line("ready")
    return app


def keys_after(app, mark, count):
    """The next `count` key words printed after line `mark`; fails on more or fewer."""
    words = []
    index = mark
    while len(words) < count:
        index, line = app.wait_for_line(KEY_LINE, start=index)
        words.append(int(KEY_LINE.match(line).group(1), 16))
        index += 1
    app.wait_idle()  # a key sent twice would have arrived by now
    extra = [line for line in app.stdout_lines[index:] if KEY_LINE.match(line)]
    check(not extra, f"more keys than sent: {extra}")
    return words


def close_and_expect_clean_end(app):
    app.close()
    status = app.wait_exit()
    check(status == 0, f"ended with status {status} after the window was closed:\n{app.stderr}")


def test_each_key_arrives_once(session):
    app = start(session)
    mark = app.line_count()
    app.type("aZ 1~")
    app.key("Escape", "Return", "BackSpace", "Tab", "KP_Enter")
    words = keys_after(app, mark, 10)
    check([w & 0xFF for w in words[:5]] == [ord(c) for c in "aZ 1~"],
          f"printable keys: {[hex(w) for w in words[:5]]}")
    check(words[0] == 0x1E61, f"'a' has scan code 0x1E: {words[0]:04X}")
    check(words[5:] == [0x011B, 0x1C0D, 0x0E08, 0x0F09, 0x1C0D],
          f"control keys: {[hex(w) for w in words[5:]]}")
    # Characters beyond ASCII come in code page 437 where it has them (no scan code); one it
    # lacks is left out, and nothing of it leaks into the next key.
    mark = app.line_count()
    app.type("\u00e9\u20acb\u00df\U0001F600\u00a3")
    words = keys_after(app, mark, 4)
    check(words == [0x0082, 0x3062, 0x00E1, 0x009C], f"é, b, ß, £: {[hex(w) for w in words]}")
    close_and_expect_clean_end(app)


def test_keys_without_a_character(session):
    app = start(session)
    mark = app.line_count()
    # Shift, Ctrl and Alt alone queue nothing; the keys without a character queue code 0, or
    # E0h for the grey block, with the PC's scan code.
    app.key("Shift_L", "Control_L", "Alt_L", "Up", "Down", "Left", "Right", "Insert", "Delete", "Home", "End",
            "Prior", "Next", "F1", "F10", "F11", "F12", "shift+F1", "ctrl+F1", "ctrl+Left", "alt+Up")
    words = keys_after(app, mark, 18)
    wanted = [0x48E0, 0x50E0, 0x4BE0, 0x4DE0, 0x52E0, 0x53E0, 0x47E0, 0x4FE0, 0x49E0, 0x51E0,
              0x3B00, 0x4400, 0x8500, 0x8600, 0x5400, 0x5E00, 0x73E0, 0x9800]
    check(words == wanted, f"key words {[f'{w:04X}' for w in words]}, wanted {[f'{w:04X}' for w in wanted]}")
    # The keypad's navigation keys (NumLock off) come with code 0.
    mark = app.line_count()
    app.key("KP_Left", "KP_Delete", "KP_Next")
    words = keys_after(app, mark, 3)
    check(words == [0x4B00, 0x5300, 0x5100], f"keypad key words {[f'{w:04X}' for w in words]}")
    close_and_expect_clean_end(app)


def test_alt_enter_toggles_full_screen(session):
    app = start(session)
    mark = app.line_count()
    with WindowStateRequests(session.server.display) as requests:
        app.key("alt+Return")
        check(requests.next_fullscreen_request() is True, "Alt+Enter did not ask for full screen")
        app.key("alt+Return")
        check(requests.next_fullscreen_request() is False, "Alt+Enter did not leave full screen")
    app.type("x")
    check(keys_after(app, mark, 1) == [0x2D78], "Alt+Enter reached the program")
    close_and_expect_clean_end(app)


def test_full_screen_ignored_by_the_window_system_keeps_the_picture_laid_out(session):
    # With no window manager nobody carries out the full-screen request: the window keeps its
    # size, and the picture must stay laid out for it, on the way in and on the way back.
    app = start(session)
    # Screenshots show only what is on the screen: the window goes to its top-left corner.
    app.xdotool("windowmove", app.window(), 0, 0)
    square = {(560, 400): (255, 255, 255), (559, 400): (0, 0, 0), (719, 559): (255, 255, 255)}
    before = app.wait_for_screen(lambda shot: all(shot.pixel(*p) == c for p, c in square.items()),
                                 timeout=3, what="the white square")
    for step in ("into full screen", "back"):
        app.key("alt+Return")
        app.wait_idle()  # the toggle and its redraw
        check(app.geometry() == (before.width, before.height), f"the window changed size {step}")
        shot = app.screenshot()
        differing = sum(1 for y in range(0, shot.height, 8) for x in range(0, shot.width, 8)
                        if shot.pixel(x, y) != before.pixel(x, y))
        check(differing == 0, f"{step}: {differing} sampled pixels moved from where the window's size puts them")
    # SDL took the full-screen size it asked for as done, so it sees no change when the window
    # is then made that size, nor one back: the picture must follow the real size each time.
    # The square's window pixels: 2x at 1600 x 960, 2.25x at 1920 x 1080 (its edges, multiples
    # of 4 screen pixels, fall on whole window pixels), each picture pillarboxed.
    at_2x = {(720, 400): (255, 255, 255), (719, 400): (0, 0, 0), (879, 559): (255, 255, 255), (880, 559): (0, 0, 0)}
    at_9_4 = {(870, 450): (255, 255, 255), (869, 450): (0, 0, 0), (1049, 629): (255, 255, 255),
              (1050, 629): (0, 0, 0)}
    for width, height, square in ((1920, 1080, at_9_4), (1600, 960, at_2x), (1920, 1080, at_9_4)):
        app.resize(width, height)
        app.wait_for_screen(lambda shot: all(shot.pixel(*p) == c for p, c in square.items()),
                            timeout=3, what=f"the white square laid out for {width} x {height}")
    close_and_expect_clean_end(app)


def test_screen_presented_before_waiting(session):
    app = start(session)
    # The probe draws, then only waits: what is seen was presented by the wait. 640 x 480 at
    # 2x, a white square from (280, 200) to (359, 279), so window pixels 560..719, 400..559.
    points = {(560, 400): (255, 255, 255), (719, 559): (255, 255, 255),
              (559, 400): (0, 0, 0), (720, 559): (0, 0, 0), (0, 0): (0, 0, 0),
              (1279, 959): (0, 0, 0)}
    app.wait_for_screen(lambda shot: all(shot.pixel(*p) == c for p, c in points.items()),
                        timeout=3, what="the white square")
    close_and_expect_clean_end(app)


def test_waiting_and_polling_are_cheap(session):
    waiting = start(session)
    polling = start(session, MOUSE_PROBE)
    time.sleep(0.3)  # past the start-up
    waiting_share = waiting.cpu_share(1.0)
    polling_share = polling.cpu_share(1.0)
    print(f"  waiting for a key: {waiting_share:.1%} of a core; polling: {polling_share:.1%}")
    check(waiting_share < 0.02, f"waiting for a key uses {waiting_share:.1%} of a core")
    check(polling_share < 0.25, f"a polling program uses {polling_share:.1%} of a core")
    close_and_expect_clean_end(waiting)
    close_and_expect_clean_end(polling)


def test_no_real_display_is_no_display(session):
    for env in ({"DISPLAY": "", "SDL_VIDEODRIVER": ""}, {"SDL_VIDEODRIVER": "offscreen"},
                {"SDL_VIDEODRIVER": "dummy"}):
        started = time.monotonic()
        app = session.launch(KEY_PROBE, env=env)
        status = app.wait_exit(timeout=5)
        took = time.monotonic() - started
        check(status == 1 and app.stdout_lines == ["no display"],
              f"with {env}: status {status}, output {app.stdout_lines}")
        check(took < 2, f"with {env}: {took:.2f} s to find no display")


if __name__ == "__main__":
    main()
