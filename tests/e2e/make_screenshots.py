"""Makes the README's pictures from the real programs in a real window, under an Xvfb of its
own, and the fixed display palette as a picture:

    python3 tests/e2e/make_screenshots.py --build-dir build [--out docs]

docs/pixnab.png         the converter on the sample picture, a rubber band being dragged
docs/pixnab-dialog.png  its text screen after a clip was saved
docs/rvxview.png        the viewer showing the sample clip
docs/palette.png        the 16 colours of the fixed display palette, with their indexes

Window captures are 1280 x 960 and kept at 640 x 480 by taking the centre of every 2 x 2
window pixels. Not a test: CTest does not run it."""

import argparse
import os
import struct
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from converter import Converter  # noqa: E402
from harness import Session  # noqa: E402
from pictures import FIXED_PALETTE, PALETTE_RGB  # noqa: E402
from screen_reading import TextFont, window_point  # noqa: E402

COLOUR_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "dark grey", "light grey",
                "light red", "light green", "yellow", "light blue", "light magenta", "light cyan", "white"]


def write_png(path, width, height, rgb):
    """An 8-bit RGB PNG, no interlace."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\x00" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def save_half_size(shot, path):
    rgb = bytearray()
    for y in range(shot.height // 2):
        row = shot.rgb[(2 * y + 1) * shot.width * 3:(2 * y + 2) * shot.width * 3]
        rgb += b"".join(row[(2 * x + 1) * 3:(2 * x + 2) * 3] for x in range(shot.width // 2))
    write_png(path, shot.width // 2, shot.height // 2, bytes(rgb))
    print(f"wrote {path}")


def converter_pictures(session, out):
    sample = os.path.join(session.build_dir, "samples", "sample.bmp")
    with tempfile.TemporaryDirectory() as directory:
        converter = Converter(session, sample, directory)
        converter.move(600, 20)
        time.sleep(0.5)
        anchor, corner = (212, 96), (431, 243)
        converter.move(*anchor)
        converter.down()
        time.sleep(0.05)
        converter.move((anchor[0] + corner[0]) // 2, (anchor[1] + corner[1]) // 2)
        converter.up()
        converter.move(*corner)
        red = PALETTE_RGB[1]
        edges = [(anchor[0], (anchor[1] + corner[1]) // 2), ((anchor[0] + corner[0]) // 2, corner[1]),
                 (corner[0], anchor[1] + 3)]
        shot = converter.app.wait_for_screen(
            lambda shot: all(shot.pixel(*window_point(*p)) == red for p in edges), what="the outline")
        save_half_size(shot, os.path.join(out, "pixnab.png"))

        converter.confirm()
        converter.app.type("sunset")
        converter.app.key("Return")
        converter.wait_for_text(lambda lines: "press any key to continue_" in lines, what="the summary")
        save_half_size(converter.app.screenshot(), os.path.join(out, "pixnab-dialog.png"))
        converter.continue_after_summary()
        time.sleep(0.3)
        converter.escape()


def viewer_picture(session, out):
    clip = os.path.join(session.build_dir, "samples", "sample.rvx")
    app = session.launch("rvxview", clip)
    app.window(title=f"rvxview - {clip}")
    # The clip is the sample's bottom 204 rows: its sky reaches the top-left corner.
    app.wait_for_screen(lambda shot: shot.pixel(20, 20) != (0, 0, 0), what="the clip")
    time.sleep(0.2)
    save_half_size(app.screenshot(), os.path.join(out, "rvxview.png"))
    app.key("space")
    app.wait_exit()


def palette_picture(build_dir, out):
    """Two rows of eight swatches, each with its index, its name and its EGA value, in the
    text screen's font."""
    font = TextFont(build_dir)
    swatch_width, swatch_height, columns = 120, 64, 8
    width, height = swatch_width * columns, swatch_height * 2
    rgb = bytearray(width * height * 3)

    def put(x, y, colour):
        rgb[(y * width + x) * 3:(y * width + x) * 3 + 3] = bytes(colour)

    for index, colour in enumerate(PALETTE_RGB):
        left, top = (index % columns) * swatch_width, (index // columns) * swatch_height
        for y in range(top, top + swatch_height):
            for x in range(left, left + swatch_width):
                put(x, y, colour)
        ink = (0, 0, 0) if sum(colour) > 380 else (255, 255, 255)
        for line, text in enumerate((str(index), COLOUR_NAMES[index], f"EGA {FIXED_PALETTE[index]}")):
            for i, char in enumerate(text):
                glyph = font.glyphs[ord(char)]
                for gy in range(16):
                    for gx in range(8):
                        if glyph[gy] & (0x80 >> gx):
                            put(left + 6 + i * 8 + gx, top + 4 + line * 18 + gy, ink)
    path = os.path.join(out, "palette.png")
    write_png(path, width, height, bytes(rgb))
    print(f"wrote {path}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs"))
    options = parser.parse_args()
    out = os.path.abspath(options.out)
    os.makedirs(out, exist_ok=True)
    palette_picture(os.path.abspath(options.build_dir), out)
    for make in (converter_pictures, viewer_picture):
        session = Session(options.build_dir)
        try:
            make(session, out)
        finally:
            session.close()


if __name__ == "__main__":
    main()
