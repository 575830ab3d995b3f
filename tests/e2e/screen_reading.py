"""Reading the emulated screen back from a screenshot of a 1280 x 960 window: which window
point shows which screen pixel, the graphics screen's colours at pixel centres, and the text
screen's characters, recognised with the very font the build embeds."""

import os
import re

from harness import E2EError

WINDOW_WIDTH, WINDOW_HEIGHT = 1280, 960
TEXT_COLUMNS, TEXT_ROWS = 80, 25
CELL_WIDTH, CELL_HEIGHT = 8, 16
# Light grey on black; anything brighter than halfway to it is a lit font pixel.
LIT_THRESHOLD = 0x55


def window_point(sx, sy, width=640, height=350):
    """The window pixel nearest the centre of screen pixel (sx, sy): every mode fills the
    whole 4:3 client area (640 x 350 is shown 2x across and 960/350 down)."""
    return (int((sx + 0.5) * WINDOW_WIDTH / width), int((sy + 0.5) * WINDOW_HEIGHT / height))


def screen_pixel(wx, wy, width=640, height=350):
    """The screen pixel the host gives the mouse driver for window point (wx, wy): the one
    under that window pixel's centre."""
    return (int((wx + 0.5) * width / WINDOW_WIDTH), int((wy + 0.5) * height / WINDOW_HEIGHT))


# The round trip is exact for every pixel, so pointer positions can be chosen freely.
for _y in range(350):
    assert screen_pixel(*window_point(0, _y))[1] == _y
for _x in range(640):
    assert screen_pixel(*window_point(_x, 0))[0] == _x


class ExpectedScreen:
    """What each pixel centre of the 640 x 350 screen should show: colour(x, y) gives an RGB
    triple, or None where nothing is checked. Compared a row at a time, for speed."""

    def __init__(self, colour):
        self.colour = colour
        self.rows = []
        for y in range(350):
            wanted = [colour(x, y) for x in range(640)]
            free = [x for x, c in enumerate(wanted) if c is None]
            channels = tuple(bytes((c or (0, 0, 0))[k] for c in wanted) for k in range(3))
            self.rows.append((channels, free))

    def wrong_pixels(self, shot, skip=None, limit=20):
        """Screen pixels whose centre differs, apart from those skip(x, y) leaves out: a list of
        ((x, y), seen, wanted), at most `limit` long."""
        if (shot.width, shot.height) != (WINDOW_WIDTH, WINDOW_HEIGHT):
            raise E2EError(f"screenshot of {shot.width} x {shot.height}, not the default window")
        wrong = []
        for y, (channels, free) in enumerate(self.rows):
            wy = window_point(0, y)[1]
            row = shot.rgb[wy * WINDOW_WIDTH * 3:(wy + 1) * WINDOW_WIDTH * 3]
            # Column 2x + 1 is the centre of screen column x.
            seen = (row[3::6], row[4::6], row[5::6])
            if not free and seen == channels:
                continue
            for x in range(640):
                want = self.colour(x, y)
                if want is None or (skip and skip(x, y)):
                    continue
                got = (seen[0][x], seen[1][x], seen[2][x])
                if got != want:
                    wrong.append(((x, y), got, want))
                    if len(wrong) >= limit:
                        return wrong
        return wrong


def pointer_box(sx, sy):
    """The screen pixels the driver's arrow may cover when its hot spot is at (sx, sy)."""
    return lambda x, y: sx - 1 <= x < sx + 16 and sy - 1 <= y < sy + 24


# --- The text screen ----------------------------------------------------------------------

class TextFont:
    """The 256 glyphs of the text screen, as the build embedded them (code page 437 order)."""

    def __init__(self, build_dir):
        path = os.path.join(build_dir, "generated", "text_font_data.cpp")
        with open(path) as f:
            rows = re.findall(r"\{((?:0x[0-9A-Fa-f]{2},){16})\}", f.read())
        if len(rows) != 256:
            raise E2EError(f"{path}: {len(rows)} glyphs, not 256")
        self.glyphs = [bytes(int(v, 16) for v in row.rstrip(",").split(",")) for row in rows]
        # Printable ASCII first, a blank cell reading as a space; then the rest of code page
        # 437 as Unicode characters, where no ASCII glyph looks the same (the no-break space).
        self.by_bits = {}
        for code in range(0x7E, 0x1F, -1):
            self.by_bits[self.glyphs[code]] = chr(code)
        for code in range(0x80, 0x100):
            self.by_bits.setdefault(self.glyphs[code], bytes([code]).decode("cp437"))

    def read_cell(self, bits):
        """The character of a cell's 16 rows of bits; '?' where no glyph matches. The cursor is
        an underline over scan lines 13 and 14: on a blank cell it looks exactly like '_' and
        reads so, on a character it reads as that character."""
        if bits in self.by_bits:
            return self.by_bits[bits]
        if bits[13:15] == b"\xff\xff":
            for glyph, char in self.by_bits.items():
                if glyph[:13] == bits[:13] and glyph[15:] == bits[15:]:
                    return char
        return "?"


def read_text_screen(shot, font, rows=range(TEXT_ROWS)):
    """The lines of the text screen in a screenshot (all 25 by default), trailing blanks
    removed."""
    if (shot.width, shot.height) != (WINDOW_WIDTH, WINDOW_HEIGHT):
        raise E2EError(f"screenshot of {shot.width} x {shot.height}, not the default window")
    columns = [window_point(x, 0, 640, 400)[0] for x in range(640)]
    red = shot.rgb[0::3]
    lines = []
    for row in rows:
        cells = [bytearray(CELL_HEIGHT) for _ in range(TEXT_COLUMNS)]
        for r in range(CELL_HEIGHT):
            wy = window_point(0, row * CELL_HEIGHT + r, 640, 400)[1]
            line_red = red[wy * WINDOW_WIDTH: (wy + 1) * WINDOW_WIDTH]
            for x, wx in enumerate(columns):
                if line_red[wx] > LIT_THRESHOLD:
                    cells[x // CELL_WIDTH][r] |= 0x80 >> (x % CELL_WIDTH)
        lines.append("".join(font.read_cell(bytes(c)) for c in cells).rstrip())
    return lines
