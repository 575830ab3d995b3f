"""A picture's whole road: a PNG made here, turned into a pixnab bitmap by pixprep (to a file,
through a pipe and with --out-dir, all alike), a clip cut from it in the real pixnab window,
and the clip exported to PNG again by pixprep in a pipe, must give back exactly the pixels of
the PNG inside the selection; and the exported PNG made into a clip again gives the same block
bytes."""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import check, main  # noqa: E402
from robust_support import select_to_prompt, type_name, wait_for_answer, window_point, \
    SUMMARY_ROWS  # noqa: E402

# The fixed display palette, index to RGB.
PALETTE = [(0, 0, 0), (0xAA, 0, 0), (0, 0xAA, 0), (0xAA, 0x55, 0), (0, 0, 0xAA), (0xAA, 0, 0xAA), (0, 0xAA, 0xAA),
           (0x55, 0x55, 0x55), (0xAA, 0xAA, 0xAA), (0xFF, 0x55, 0x55), (0x55, 0xFF, 0x55), (0xFF, 0xFF, 0x55),
           (0x55, 0x55, 0xFF), (0xFF, 0x55, 0xFF), (0x55, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF)]

WIDTH, HEIGHT = 200, 120


def index_at(x, y):
    """Blue all round the selection (so the red outline is seen), a pattern of all sixteen
    colours, every pixel position mattering, inside it."""
    if 21 <= x <= 100 and 21 <= y <= 60:
        return (x * 7 + y * 3 + (x * y) % 5) % 16
    return 4


def png_bytes(width, height, rgb_at):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\x00" + b"".join(bytes(rgb_at(x, y)) for x in range(width)) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def read_png_rgb(path):
    """The pixels of a PNG, through ImageMagick's plain PPM."""
    ppm = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    magic, width, height, maxval, data = ppm.split(maxsplit=4)
    check(magic == b"P6" and maxval == b"255", "unexpected PPM from ImageMagick")
    width, height = int(width), int(height)
    return width, height, [tuple(data[i:i + 3]) for i in range(0, 3 * width * height, 3)]


def run(session, *args):
    result = subprocess.run([session.binary("pixprep"), *args], capture_output=True, text=True)
    check(result.returncode == 0, f"pixprep {' '.join(args)} failed: {result.stderr}")


def test_png_to_bitmap_to_clip_to_png(session):
    with tempfile.TemporaryDirectory() as work:
        def path(name):
            return os.path.join(work, name)
        with open(path("picture.png"), "wb") as f:
            f.write(png_bytes(WIDTH, HEIGHT, lambda x, y: PALETTE[index_at(x, y)]))
        run(session, "bmp", path("picture.png"), path("picture.bmp"))
        # The same bitmap through a pipe and through --out-dir.
        with open(path("picture.png"), "rb") as f:
            piped = subprocess.run([session.binary("pixprep"), "bmp", "-", "-"], stdin=f, capture_output=True)
        check(piped.returncode == 0, f"pixprep bmp - - failed: {piped.stderr}")
        os.mkdir(path("out"))
        run(session, "bmp", "--out-dir", path("out"), path("picture.png"))
        with open(path("picture.bmp"), "rb") as f:
            bitmap = f.read()
        with open(path("out/picture.bmp"), "rb") as f:
            check(f.read() == bitmap, "the bitmap written by --out-dir differs")
        check(piped.stdout == bitmap, "the bitmap written to standard output differs")

        app = session.launch("pixnab", "picture.bmp", cwd=work)
        app.window(title="pixnab - picture.bmp")
        app.wait_for_screen(lambda shot: all(shot.pixel(*window_point(x, y)) == PALETTE[index_at(x, y)]
                                             for x, y in ((5, 5), (30, 30), (77, 44), (150, 100))),
                            what="the picture drawn in its colours")
        # Outline corners (20, 20) and (101, 61): the inside is (21, 21)-(100, 60), 80 x 40.
        select_to_prompt(app, (20, 20), (101, 61))
        type_name(app, "cut")
        wait_for_answer(app, SUMMARY_ROWS)
        app.key("space")
        app.wait_for_screen(lambda shot: shot.pixel(*window_point(5, 5)) == PALETTE[4], what="the picture again")
        app.key("Escape")
        check(app.wait_exit() == 0, "pixnab did not end with status 0")

        # The export as a pipe: the clip on standard input, the PNG on standard output.
        with open(path("cut.rvx"), "rb") as f:
            exported = subprocess.run([session.binary("pixprep"), "png", "-", "-"], stdin=f, capture_output=True)
        check(exported.returncode == 0, f"pixprep png - - failed: {exported.stderr}")
        with open(path("cut.png"), "wb") as f:
            f.write(exported.stdout)
        width, height, pixels = read_png_rgb(path("cut.png"))
        check((width, height) == (80, 40), f"the exported clip is {width} x {height}, not 80 x 40")
        wrong = [(x, y) for y in range(height) for x in range(width)
                 if pixels[y * width + x] != PALETTE[index_at(21 + x, 21 + y)]]
        check(not wrong, f"{len(wrong)} exported pixels differ from the picture, first at {wrong[:3]}")

        run(session, "clip", path("cut.png"), path("again.rvx"))
        with open(path("cut.rvx"), "rb") as f:
            cut = f.read()
        with open(path("again.rvx"), "rb") as f:
            again = f.read()
        # The two trailing bytes have no meaning; the length and the block must be the same.
        check(cut[:-2] == again[:-2], "the clip made from the exported PNG differs from the one pixnab cut")


if __name__ == "__main__":
    main()
