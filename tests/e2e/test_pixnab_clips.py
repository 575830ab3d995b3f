"""The converter as a user runs it, in a real window: clips cut from a bitmap the test wrote
itself, dragged from each of the four corners, one after another in the same run, each file
equal byte for byte to the block the test computes from the bitmap's own pixels; the picture
on the screen in the fixed display palette, first with its 5-pixel margin, then whole; the
outline drawn in red and the picture under it put back as it moves; a right-button cancel;
keys typed while dragging reaching the name prompt; Esc ending it with status 0."""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from converter import (CONFIRMATION_WAIT, X_MAX, Y_MAX, Converter, first_pass_colour, later_pass_colour,  # noqa: E402
                       with_outline)
from harness import TIMEOUT_SCALE, check, main, wait_until, window_names  # noqa: E402
from pictures import Picture, clip_file_start, scrambled, write_bmp  # noqa: E402
from screen_reading import ExpectedScreen  # noqa: E402

PICTURE = Picture(640, 350, scrambled)


def inside(start, end):
    """The capture of an outline between two corners (clamped to the pointer's range): its
    inside, one pixel in from each edge, as left, top, right, bottom."""
    x1, x2 = sorted((min(start[0], X_MAX), min(end[0], X_MAX)))
    y1, y2 = sorted((min(start[1], Y_MAX), min(end[1], Y_MAX)))
    return x1 + 1, y1 + 1, x2 - 1, y2 - 1


def check_clip(data, start, end, name):
    """The file is L, the block, and two bytes of no meaning (this program writes 00 00, its
    zeroed buffer's last bytes, never leftover memory)."""
    wanted = clip_file_start(PICTURE, *inside(start, end))
    check(len(data) == len(wanted) + 2, f"{name}: {len(data)} bytes, not {len(wanted) + 2}")
    if data[:-2] != wanted:
        at = next(i for i, (a, b) in enumerate(zip(data, wanted)) if a != b)
        raise AssertionError(f"{name}: first difference at byte {at}: {data[at:at + 8].hex()} "
                             f"where {wanted[at:at + 8].hex()} was computed")
    check(data[-2:] == b"\x00\x00", f"{name}: trailing bytes {data[-2:].hex()}")


def start(session, directory):
    bitmap = write_bmp(os.path.join(directory, "picture.bmp"), PICTURE)
    converter = Converter(session, bitmap, directory)
    # The whole first pass, its margin black, with the arrow parked out of the way.
    converter.move(600, 20)
    converter.wait_for_picture(first_pass_colour(PICTURE), what="the first pass")
    return converter


def test_clips_dragged_from_each_corner_in_one_run(session):
    # Anchor and opposite corner: from the top-left, bottom-right, bottom-left and top-right
    # corner. Odd positions and widths; the third runs from the screen's left edge to beyond
    # the pointer's range (held at x = 634), 633 x 149, the widest inside there is; the last is
    # 6 pixels wide, one byte per plane row with two unused bits, down to the last row in reach.
    drags = [((13, 21), (123, 77)), ((402, 300), (301, 203)), ((0, 150), (639, 0)),
             ((250, 230), (243, 349))]
    with tempfile.TemporaryDirectory() as directory:
        converter = start(session, directory)
        later = ExpectedScreen(later_pass_colour(PICTURE))
        picture_now = first_pass_colour(PICTURE)
        clips = []
        for number, (anchor, corner) in enumerate(drags):
            name = f"clip{number}"
            clips.append((converter.save_clip(anchor, corner, name, picture_now), anchor, corner, name))
            # Graphics again, the picture drawn again, now over the whole screen.
            converter.move(320 + number, 100)
            converter.wait_for_picture(later, what=f"the picture after {name}")
            picture_now = later_pass_colour(PICTURE)
        converter.escape()
        for data, anchor, corner, name in clips:
            check_clip(data, anchor, corner, name)
        check(sorted(os.listdir(directory)) == ["clip0.rvx", "clip1.rvx", "clip2.rvx", "clip3.rvx", "picture.bmp"],
              f"files: {sorted(os.listdir(directory))}")


def test_right_button_throws_the_outline_away(session):
    with tempfile.TemporaryDirectory() as directory:
        converter = start(session, directory)
        picture = first_pass_colour(PICTURE)
        converter.drag((40, 40), (300, 200), picture)
        converter.down(3)
        converter.up(3)
        converter.wait_for_picture(picture, what="the picture after the cancel")
        # A new band from a new anchor, saved as usual.
        anchor, corner = (500, 300), (417, 18)
        data = converter.save_clip(anchor, corner, "after", picture)
        converter.escape()
        check_clip(data, anchor, corner, "after.rvx")
        check(sorted(os.listdir(directory)) == ["after.rvx", "picture.bmp"], f"files: {os.listdir(directory)}")


def test_keys_typed_while_dragging_reach_the_prompt(session):
    with tempfile.TemporaryDirectory() as directory:
        converter = start(session, directory)
        picture = first_pass_colour(PICTURE)
        anchor, corner = (77, 310), (160, 222)
        converter.drag(anchor, corner, picture, half_way=lambda: converter.app.type("abc"))
        converter.confirm()
        converter.wait_for_text(lambda lines: lines[1] == "Filename : abc_", what="the keys typed ahead")
        converter.finish_dialogue("REST", "abcREST.rvx")
        converter.escape()
        with open(os.path.join(directory, "abcREST.rvx"), "rb") as f:
            check_clip(f.read(), anchor, corner, "abcREST.rvx")


# A click taken in at once is not held until the prompt shows, as confirm() holds the button,
# so it must come well after the confirmation delay, even on a loaded machine.
PAST_CONFIRMATION = 3 * CONFIRMATION_WAIT


def test_a_quick_click_confirms(session):
    # The press and its release in one batch of events: the pass that tests the left button
    # still sees the press, even when an earlier request of the pass (the position) read it.
    with tempfile.TemporaryDirectory() as directory:
        converter = start(session, directory)
        anchor, corner = (30, 40), (200, 150)
        converter.drag(anchor, corner, first_pass_colour(PICTURE))
        time.sleep(max(0.0, PAST_CONFIRMATION * TIMEOUT_SCALE - (time.monotonic() - converter.anchored_at)))
        converter.app.in_one_batch("click", 1)
        converter.wait_for_text(lambda lines: lines[1].startswith("Filename :"), what="the name prompt")
        converter.finish_dialogue("click", "click.rvx")
        converter.escape()
        with open(os.path.join(directory, "click.rvx"), "rb") as f:
            check_clip(f.read(), anchor, corner, "click")


def window_title(converter):
    return converter.app.xdotool("getwindowname", converter.window).rstrip("\n")


def test_the_title_tells_each_outline_its_clip_and_whether_it_fits(session):
    # Beside the screen, never on it (the outlines are compared pixel for pixel): the inside's
    # size and bytes while the outline is dragged, equal to what the save or the refusal then
    # shows, and the plain title again once the outline has ended.
    drags = [((13, 21), (123, 77)), ((0, 0), (639, 349)), ((402, 300), (301, 203))]
    with tempfile.TemporaryDirectory() as directory:
        converter = start(session, directory)
        plain = window_title(converter)
        check(plain.startswith("pixnab - ") and plain.endswith("picture.bmp"), f"the title {plain!r}")
        picture_now = first_pass_colour(PICTURE)
        for number, (anchor, corner) in enumerate(drags):
            converter.drag(anchor, corner, picture_now)
            left, top, right, bottom = inside(anchor, corner)
            pixels = f"{right - left + 1} x {bottom - top + 1} pixels"
            told = wait_until(lambda: (lambda t: t if t.startswith(f"{plain} - {pixels}") else None)(window_title(converter)),
                              what=f"the title for {pixels}")
            readout = told[len(plain) + 3:]
            names = window_names(session.server.display, converter.window)
            check(names == (told.encode(), told.encode()), f"the window's two names {names} for {told!r}")
            if "too large" in readout:
                time.sleep(max(0.0, CONFIRMATION_WAIT * TIMEOUT_SCALE - (time.monotonic() - converter.anchored_at)))
                converter.down()
                lines = converter.wait_for_text(lambda lines: any(l.startswith("Selection too large") for l in lines),
                                                what="the refusal")
                converter.up()
                refusal = next(l for l in lines if l.startswith("Selection too large"))
                need = refusal[len(f"Selection too large to save: {pixels} need "):-len(" bytes;")]
                check(readout == f"{pixels} need {need} bytes: too large for one clip (at most 65,535)",
                      f"the title said {readout!r}; the refusal reads {refusal!r}")
                check(window_title(converter) == plain, "the title once the outline is refused")
                converter.continue_after_summary()
            else:
                converter.confirm()
                check(window_title(converter) == plain, "the title at the name prompt")
                name = f"told{number}"
                converter.finish_dialogue(name, name + ".rvx")
                size = os.path.getsize(os.path.join(directory, name + ".rvx"))
                check(readout == f"{pixels}, {size:,} bytes: fits in one clip",
                      f"the title said {readout!r} of a clip of {size} bytes")
                picture_now = later_pass_colour(PICTURE)
            converter.move(320 + number, 100)
            converter.wait_for_picture(picture_now, what=f"the picture after outline {number}")
        converter.escape()


def test_the_title_ends_on_the_last_outline_of_a_quick_drag(session):
    # The title changes at a person's pace, not at every move: of moves far quicker than that,
    # the last outline's readout must still be the title the pointer rests on.
    with tempfile.TemporaryDirectory() as directory:
        converter = start(session, directory)
        plain = window_title(converter)
        anchor = (40, 30)
        converter.move(*anchor)
        converter.down()
        time.sleep(0.05)
        converter.up()
        corners = [(60 + 7 * k, 50 + 5 * k) for k in range(12)]
        for corner in corners:
            converter.move(*corner)
        converter.wait_for_picture(with_outline(first_pass_colour(PICTURE), anchor, corners[-1]),
                                   what="the last outline")
        left, top, right, bottom = inside(anchor, corners[-1])
        last = f"{plain} - {right - left + 1} x {bottom - top + 1} pixels,"
        wait_until(lambda: window_title(converter).startswith(last), what=f"the title {last!r}")
        time.sleep(0.2)
        check(window_title(converter).startswith(last), f"the title stays {last!r}: {window_title(converter)!r}")
        converter.app.down(3)
        converter.app.up(3)
        wait_until(lambda: window_title(converter) == plain, what="the plain title once the outline is thrown away")
        converter.escape()


if __name__ == "__main__":
    main()
