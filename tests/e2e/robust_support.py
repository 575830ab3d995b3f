"""What the robustness tests share: bitmap and clip files built byte by byte, a watch on the X
server for any window that appears, the checks that a run did not crash, a snapshot of the
files in a directory, and pixnab driven through a selection to its save dialog."""

import ctypes
import hashlib
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import E2EError, RootWindowEvents, _XEvent, check  # noqa: E402
# The robustness tests take these from here.
from pictures import (COLOUR_TABLE_BYTES, PIXEL_OFFSET, bmp_header, bmp_row_bytes, bmp_rows,  # noqa: E402,F401
                      clip_bytes, u16, u32)

# --- Files -----------------------------------------------------------------------------------


def colour_table():
    return bytes(COLOUR_TABLE_BYTES)  # never read by the converter


def bmp_bytes(width, height, pixel, **header):
    """A complete bottom-up 4-bit bitmap; pixel(x, y) gives the index, y = 0 at the top."""
    data = bmp_header(width, height, **header) + colour_table() + bmp_rows(width, height, pixel)
    assert len(data) == PIXEL_OFFSET + bmp_row_bytes(width) * height
    return data


def write_file(directory, name, data):
    path = os.path.join(directory, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def directory_snapshot(*directories):
    """Every entry under the directories, with its kind, size, modification time and, for a
    file, a digest of its bytes: two snapshots differ if anything was written or changed."""
    seen = {}
    for top in directories:
        for root, dirs, files in os.walk(top):
            for name in dirs + files:
                path = os.path.join(root, name)
                info = os.lstat(path)
                digest = None
                if os.path.isfile(path) and os.access(path, os.R_OK):
                    with open(path, "rb") as f:
                        digest = hashlib.sha256(f.read()).hexdigest()
                seen[path] = (info.st_mode, info.st_size, info.st_mtime_ns, digest)
    return seen


def snapshot_changes(before, after):
    changes = [f"new {p}" for p in after.keys() - before.keys()]
    changes += [f"gone {p}" for p in before.keys() - after.keys()]
    changes += [f"changed {p}" for p in before.keys() & after.keys() if before[p] != after[p]]
    return sorted(changes)


def stray_temporaries(directory):
    return [name for name in os.listdir(directory) if name.startswith(".partial-")]


# --- Crashes ---------------------------------------------------------------------------------

SANITIZER_MARKS = ("Sanitizer", "runtime error:", "LeakSanitizer", "SUMMARY: ")


def check_no_crash(status, stderr, what):
    """No signal ended the run, and no sanitizer reported anything."""
    check(status >= 0, f"{what}: ended by signal {-status}\n{stderr}")
    marks = [mark for mark in SANITIZER_MARKS if mark in stderr]
    check(not marks, f"{what}: sanitizer report ({', '.join(marks)}):\n{stderr}")


# --- Windows ---------------------------------------------------------------------------------

CREATE_NOTIFY, MAP_NOTIFY = 16, 19


class WindowWatch(RootWindowEvents):
    """Sees every top-level window created or mapped on the server since it started (or since
    the last call of appeared()). Use as a context manager."""

    def appeared(self):
        """How many windows were created or mapped since the last call."""
        self.x.lib.XSync(self.x.display, 0)
        count = 0
        event = _XEvent()
        while self.x.lib.XPending(self.x.display):
            self.x.lib.XNextEvent(self.x.display, ctypes.byref(event))
            if event.xclient.type in (CREATE_NOTIFY, MAP_NOTIFY):
                count += 1
        return count


# --- pixnab on screen ------------------------------------------------------------------------

WINDOW_WIDTH, WINDOW_HEIGHT = 1280, 960
GRAPHICS_WIDTH, GRAPHICS_HEIGHT = 640, 350
TEXT_ROWS, TEXT_COLUMNS = 25, 80

# The test pictures are blue (fixed display palette index 4), so that the outline, drawn in
# colour 1 (red), shows on them.
BLUE_INDEX, BLUE = 4, (0, 0, 0xAA)
RED = (0xAA, 0, 0)


def window_point(sx, sy):
    """The window pixel at the centre of graphics screen pixel (sx, sy): the 640 x 350 screen
    fills the 1280 x 960 window at 4:3."""
    return (int((sx + 0.5) * WINDOW_WIDTH / GRAPHICS_WIDTH), int((sy + 0.5) * WINDOW_HEIGHT / GRAPHICS_HEIGHT))


def uniform_bitmap(width=160, height=120, index=BLUE_INDEX):
    return bmp_bytes(width, height, lambda x, y: index)


def is_text_mode(shot):
    """The text screen: light grey on black only (grey levels where rows are smoothed), and some
    text on it. The converter's pictures here are blue, so a graphics screen never passes."""
    rgb = shot.rgb
    return rgb[0::3] == rgb[1::3] == rgb[2::3] and rgb.strip(b"\x00") != b""


def text_row_bands(shot):
    """Per text row, the window rows inside it, clear of the smoothing at its edges."""
    row_height = shot.height / TEXT_ROWS
    return [range(int(r * row_height) + 2, int((r + 1) * row_height) - 2) for r in range(TEXT_ROWS)]


def text_lines(shot):
    """{text row: number of character cells up to its last lit one} for every row with text."""
    cell_width = shot.width // TEXT_COLUMNS
    lines = {}
    for r, band in enumerate(text_row_bands(shot)):
        rightmost = -1
        for y in band:
            row = shot.rgb[y * shot.width * 3:(y + 1) * shot.width * 3]
            lit = len(row.rstrip(b"\x00"))
            if lit:
                rightmost = max(rightmost, (lit - 1) // 3)
        if rightmost >= 0:
            lines[r] = rightmost // cell_width + 1
    return lines


def looks_like_graphics(shot, colour=BLUE, points=((20, 20), (60, 100), (140, 30))):
    """The converter's picture: a few pixels of the bitmap in their colour."""
    return all(shot.pixel(*window_point(x, y)) == colour for x, y in points)


def start_pixnab(session, bitmap_path, cwd, **kwargs):
    app = session.launch("pixnab", bitmap_path, cwd=cwd, **kwargs)
    app.window(title=f"pixnab - {bitmap_path}")
    app.wait_for_screen(looks_like_graphics, what="the bitmap drawn")
    return app


# The selection drag_band and select_to_prompt make by default: corners (30, 30) and
# (120, 90), an inside of 89 x 59 pixels, a block of 4 + 4 * 12 * 59 bytes and the two more
# that the clip's length counts.
SELECTED_WIDTH, SELECTED_HEIGHT = 89, 59
SELECTED_LENGTH = 4 + 4 * 12 * SELECTED_HEIGHT + 2


def band_shown(corner1, corner2):
    """A predicate: the outline's left edge, in colour 1 (red), halfway down its side."""
    point = window_point(corner1[0], (corner1[1] + corner2[1]) // 2)
    return lambda shot: shot.pixel(*point) == RED


def press_and_move(app, corner1, corner2):
    """Presses at corner1 and, holding the button, takes the pointer to corner2. The converter
    reads the button's state, not a count of presses, so the press must be seen before the
    move: both in one batch of events would anchor the outline at corner2."""
    app.move(*window_point(*corner1))
    app.down(1)
    time.sleep(0.1)
    app.move(*window_point(*corner2))


def drag_band(app, corner1=(30, 30), corner2=(120, 90)):
    """The outline dragged from corner1 to corner2, the button held; gives the screen once the
    outline shows."""
    press_and_move(app, corner1, corner2)
    return app.wait_for_screen(band_shown(corner1, corner2), what="the outline")


def select_to_prompt(app, corner1=(30, 30), corner2=(120, 90)):
    """Drags the outline from corner1 to corner2 and holds the button: after about half a second
    of band the held button confirms, the inside is captured and the screen goes to text mode
    to ask for the name. Only the prompt is waited for: on a busy machine the outline can come
    and go between two screenshots (the tests that save check the clip's size and bytes)."""
    press_and_move(app, corner1, corner2)
    # "Filename :", a blank and the cursor: cells 0 to 11 of the row.
    prompt = {PROMPT_ROW: len("Filename : ") + 1}
    try:
        shot = app.wait_for_screen(lambda shot: is_text_mode(shot) and text_lines(shot) == prompt,
                                   what="the name prompt")
    except E2EError:
        raise E2EError(f"no name prompt; text on the screen by row (cells): {text_lines(app.screenshot())}") from None
    app.up(1)
    return shot


PROMPT_ROW = 1  # "Filename : " after a line end, on a cleared screen


def type_at_prompt(app, text):
    """Types text at the name prompt and waits for its echo."""
    prompt_length = len("Filename : ")
    app.type(text)
    # The cursor, an underline, stands in the cell after the text.
    return app.wait_for_screen(lambda shot: text_lines(shot).get(PROMPT_ROW) == prompt_length + len(text) + 1,
                               what=f"{text!r} echoed")


def type_name(app, name):
    """Types the name at the prompt and Enter; gives the screen once it has answered."""
    type_at_prompt(app, name)
    app.key("Return")
    return app.wait_for_screen(lambda shot: len(text_lines(shot)) > 1, what="the answer to the name")


# Rows of the two answers: "Cannot write NAME: reason" at row 4 and the key prompt at row 6;
# or the file information from row 4 to row 8 and the key prompt at row 10.
FAILURE_ROWS = {PROMPT_ROW, 4, 6}
SUMMARY_ROWS = {PROMPT_ROW, 4, 6, 7, 8, 10}


def wait_for_answer(app, rows):
    return app.wait_for_screen(lambda shot: set(text_lines(shot)) == rows, what=f"text on rows {sorted(rows)}")


def check_told_cannot_write(app, file_name, reason):
    """The failure's answer, its line as long as "Cannot write NAME: reason"."""
    shot = wait_for_answer(app, FAILURE_ROWS)
    wanted = len(f"Cannot write {file_name}: {reason}")
    seen = text_lines(shot)[4]
    check(seen == wanted, f"the failure line is {seen} characters long, not {wanted} "
                          f"(\"Cannot write {file_name}: {reason}\")")


def back_to_graphics(app):
    app.key("space")
    app.wait_for_screen(looks_like_graphics, what="the picture again")
