"""Driving the converter, build/pixnab, in its window as a user would: the mouse moved to
chosen screen pixels, a rubber band dragged and confirmed, the dialogue typed on the text
screen, and the screen read back to know when each step has happened."""

import os
import time

from harness import TIMEOUT_SCALE, E2EError, check, wait_until
from pictures import PALETTE_RGB
from screen_reading import ExpectedScreen, TextFont, pointer_box, read_text_screen, window_point

CONVERTER = "pixnab"
# The pointer's range in 640 x 350: the 5-pixel margin at right and bottom is out of reach.
X_MAX, Y_MAX = 634, 344
RESET_POSITION = (320, 175)
# Longer than the confirmation delay (about half a second of wall time, measured in
# bench/README.md); a press before it is ignored. Holding the button until the text screen
# shows makes the confirmation certain on a slow build too.
CONFIRMATION_WAIT = 0.6


def first_pass_colour(picture):
    """What the first pass shows: the picture, but black in the 5-pixel margin at right and
    bottom that its viewport leaves out."""
    def colour(x, y):
        if x > X_MAX or y > Y_MAX or x >= picture.width or y >= picture.height:
            return PALETTE_RGB[0]
        return PALETTE_RGB[picture.at(x, y)]
    return colour


def later_pass_colour(picture):
    def colour(x, y):
        if x >= picture.width or y >= picture.height:
            return PALETTE_RGB[0]
        return PALETTE_RGB[picture.at(x, y)]
    return colour


def with_outline(colour, corner, other):
    """The screen with the rubber band's outline, colour 1 (red), from corner to other."""
    left, right = sorted((corner[0], other[0]))
    top, bottom = sorted((corner[1], other[1]))

    def outlined(x, y):
        if (left <= x <= right and y in (top, bottom)) or (top <= y <= bottom and x in (left, right)):
            return PALETTE_RGB[1]
        return colour(x, y)
    return outlined


class Converter:
    def __init__(self, session, bitmap, cwd):
        self.session = session
        self.app = session.launch(CONVERTER, bitmap, cwd=cwd)
        self.window = self.app.window(title=f"pixnab - {bitmap}")
        self.font = TextFont(session.build_dir)
        self.cwd = cwd
        self.pointer = RESET_POSITION  # where the host last put the driver's pointer
        self.pointer_moved = False  # since the last reset of the driver, at each pass
        self.host_point = None
        self.anchored_at = None

    # The pointer and the buttons, in screen pixels of 640 x 350.

    def move(self, sx, sy):
        point = window_point(sx, sy)
        if point == self.host_point:
            # No motion event for a move to where the pointer is: go by a neighbour.
            self.app.move(point[0] + 2, point[1])
        self.app.move(*point)
        self.host_point = point
        self.pointer = (min(sx, X_MAX), min(sy, Y_MAX))
        self.pointer_moved = True

    def down(self, button=1):
        self.app.down(button)

    def up(self, button=1):
        self.app.up(button)

    def drag(self, start, end, picture_colour, half_way=None):
        """Left press at `start` (the anchor), a move half way with the button held, the
        release, then a move to `end`; each outline is waited for on the screen (drawn, and the
        picture under the last one put back). `picture_colour` is the screen without outline;
        half_way(), if given, is called while the first outline is shown.

        The button is held only briefly: held until pass 10,000 of the band, it would confirm
        the outline wherever it is then. The press, the move and the release go at once: the
        window host hands each on only once the program has seen the one before, and the held
        time the program sees is the host's, which a pause of the test's would only lengthen
        on a busy machine."""
        self.move(*start)
        self.down()
        self.anchored_at = time.monotonic()
        middle = ((start[0] + end[0]) // 2, (start[1] + end[1]) // 2)
        self.move(*middle)
        self.up()
        # Seen half way, the outline also proves the anchor was taken where the press was.
        for corner in (middle, end):
            if corner == end:
                self.move(*end)
            self.wait_for_picture(with_outline(picture_colour, start, self.pointer),
                                  what=f"the outline from {start} to {self.pointer}")
            if half_way and corner == middle:
                half_way()

    def confirm(self):
        """The second left press, once the confirmation delay has passed since the anchoring
        press; held until the text screen shows, then released. Gives the screen's lines."""
        since = time.monotonic() - self.anchored_at if self.anchored_at else 0
        left = CONFIRMATION_WAIT * TIMEOUT_SCALE - since
        if left > 0:
            time.sleep(left)
        self.down()
        lines = self.wait_for_text(lambda lines: lines[1].startswith("Filename :"), what="the name prompt")
        self.up()
        return lines

    # The screen.

    def text(self):
        return read_text_screen(self.app.screenshot(), self.font)

    def wait_for_text(self, predicate, timeout=None, what="text"):
        try:
            return wait_until(lambda: (lambda lines: lines if predicate(lines) else None)(self.text()),
                              timeout, what=what)
        except E2EError:
            raise E2EError(f"no {what} on the screen; it reads:\n" + "\n".join(self.text())) from None

    def skip_pointers(self):
        """The driver's arrow is drawn over the picture: where the host pointer put it, or,
        before it moved in this pass, where the driver's reset put it."""
        box = pointer_box(*self.pointer)
        if self.pointer_moved:
            return box
        reset_box = pointer_box(*RESET_POSITION)
        return lambda x, y: box(x, y) or reset_box(x, y)

    def wait_for_picture(self, colour, timeout=None, what="the picture"):
        """Waits until every screen pixel centre shows colour(x, y) (or an ExpectedScreen),
        apart from the arrow."""
        expected = colour if isinstance(colour, ExpectedScreen) else ExpectedScreen(colour)
        skip = self.skip_pointers()
        try:
            return self.app.wait_for_screen(lambda shot: not expected.wrong_pixels(shot, skip, limit=1),
                                            timeout, what=what)
        except E2EError:
            wrong = expected.wrong_pixels(self.app.screenshot(), skip)
            raise E2EError(f"{what}: wrong pixels ((x, y), seen, wanted): {wrong}") from None

    # The dialogue.

    def finish_dialogue(self, rest, file_name):
        """Types `rest` of the name and Enter at the prompt, checks the summary, then a key.
        Gives the summary's lines."""
        self.app.type(rest)
        self.app.key("Return")
        lines = self.wait_for_text(lambda lines: "press any key to continue_" in lines, what="the summary")
        size = os.path.getsize(os.path.join(self.cwd, file_name))
        summary = ["File Information", "", f"File Name : {file_name}", f"File size : {size}",
                   "Resolution : 640x350", "",
                   "press any key to continue_"]  # the cursor after the text
        at = lines.index("File Information")
        check(lines[at:at + len(summary)] == summary, "summary reads:\n" + "\n".join(lines))
        self.continue_after_summary()
        return lines

    def continue_after_summary(self, key="space"):
        self.app.key(key)
        self.pointer_moved = False  # the next pass resets the driver

    def save_clip(self, start, end, name, picture_colour):
        """A whole clip: drag, confirm, name, Enter, a key. Gives the file's bytes."""
        self.drag(start, end, picture_colour)
        self.confirm()
        self.finish_dialogue(name, name + ".rvx")
        with open(os.path.join(self.cwd, name + ".rvx"), "rb") as f:
            return f.read()

    def escape(self):
        self.app.key("Escape")
        status = self.app.wait_exit()
        check(status == 0, f"status {status} after Esc:\n{self.app.stderr}")
