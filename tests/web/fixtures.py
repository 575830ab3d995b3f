"""The page tests' pictures and the clips they must give, made by the same code that makes
them for the native end-to-end tests, from the formats alone: python3 fixtures.py FOLDER
'[[[x, y], [x, y]], ...]' writes FOLDER/picture.bmp, FOLDER/first.rgb and FOLDER/later.rgb
(what the 640 x 350 screen shows at each pixel in the first and in later passes, RGB), and
FOLDER/clip-N.rvx, the whole clip file the N-th drag must write, with its inside (left, top,
right, bottom) in FOLDER/insides.json; and FOLDER/stripes.png, a 640 x 480 PNG of vertical
stripes in the display colours, which fitting turns into 640 x 350 of the same stripes, with
FOLDER/stripes-first.rgb, the first pass of those, and FOLDER/stripes-N.rvx, the clip the N-th
drag cuts from them.

python3 fixtures.py pictures FOLDER writes the pictures only a browser decodes or that are
too large for pixprep's whole-picture readers, from the stripes and the tools Debian has:
large.jpg (8000 x 6000, 48 megapixels), large.png (10000 x 10000), stripes.webp and
stripes.avif (lossless), upright.jpg (64 x 32, red left, blue right, with EXIF orientation 6:
shown turned a quarter clockwise, red above blue)."""

import json
import os
import struct
import subprocess
import sys
import zlib

E2E = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e")
sys.path.insert(0, E2E)
from converter import first_pass_colour, later_pass_colour  # noqa: E402
from pictures import PALETTE_RGB, Picture, clip_file_start, write_bmp  # noqa: E402
from test_pixnab_clips import PICTURE, inside  # noqa: E402


def screen_bytes(colour):
    return b"".join(bytes(colour(x, y)) for y in range(350) for x in range(640))


def stripe(x, y):
    """Constant down each column, so scaling the height changes no colour."""
    return (x // 3 + x // 7) % 16


def write_png(path, width, height, index):
    """An 8-bit RGB PNG, unfiltered rows, one IDAT chunk."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + b"".join(bytes(PALETTE_RGB[index(x, y)]) for x in range(width)) for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main(folder, drags):
    write_bmp(os.path.join(folder, "picture.bmp"), PICTURE)
    with open(os.path.join(folder, "first.rgb"), "wb") as f:
        f.write(screen_bytes(first_pass_colour(PICTURE)))
    with open(os.path.join(folder, "later.rgb"), "wb") as f:
        f.write(screen_bytes(later_pass_colour(PICTURE)))
    write_png(os.path.join(folder, "stripes.png"), 640, 480, stripe)
    stripes = Picture(640, 350, stripe)
    with open(os.path.join(folder, "stripes-first.rgb"), "wb") as f:
        f.write(screen_bytes(first_pass_colour(stripes)))
    insides = []
    for number, (start, end) in enumerate(drags):
        rectangle = inside(tuple(start), tuple(end))
        insides.append(rectangle)
        # The two trailing bytes are 00 00, as the native tests require of the program.
        for picture, name in ((PICTURE, "clip"), (stripes, "stripes")):
            with open(os.path.join(folder, f"{name}-{number}.rvx"), "wb") as f:
                f.write(clip_file_start(picture, *rectangle) + b"\x00\x00")
    with open(os.path.join(folder, "insides.json"), "w") as f:
        json.dump(insides, f)


def write_large_png(path, width, height):
    """An 8-bit RGB PNG of the stripes, compressed a row at a time: a large picture costs
    little memory to make."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    row = b"\0" + b"".join(bytes(PALETTE_RGB[stripe(x * 640 // width, 0)]) for x in range(width))
    packer = zlib.compressobj(6)
    data = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", data) + chunk(b"IEND", b""))


def with_exif_orientation(jpeg, orientation):
    """The JPEG with an EXIF segment that holds only its orientation, right after its start."""
    ifd = struct.pack("<H", 1) + struct.pack("<HHIHH", 0x0112, 3, 1, orientation, 0) + struct.pack("<I", 0)
    tiff = b"II*\0" + struct.pack("<I", 8) + ifd
    body = b"Exif\0\0" + tiff
    return jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body + jpeg[2:]


def pictures(folder):
    stripes = os.path.join(folder, "stripes.png")
    write_png(stripes, 640, 480, stripe)
    subprocess.run(["convert", "-size", "8000x6000", "gradient:red-blue", "-quality", "85",
                    os.path.join(folder, "large.jpg")], check=True)
    write_large_png(os.path.join(folder, "large.png"), 10000, 10000)
    subprocess.run(["cwebp", "-quiet", "-lossless", stripes, "-o", os.path.join(folder, "stripes.webp")], check=True)
    subprocess.run(["avifenc", "--lossless", stripes, os.path.join(folder, "stripes.avif")], check=True,
                   stdout=subprocess.DEVNULL)
    sideways = subprocess.run(["convert", "-size", "32x32", "xc:red", "-size", "32x32", "xc:blue", "+append",
                               "-quality", "95", "jpg:-"], check=True, stdout=subprocess.PIPE).stdout
    with open(os.path.join(folder, "upright.jpg"), "wb") as f:
        f.write(with_exif_orientation(sideways, 6))


if __name__ == "__main__":
    if sys.argv[1] == "pictures":
        pictures(sys.argv[2])
    else:
        main(sys.argv[1], json.loads(sys.argv[2]) if len(sys.argv) > 2 else [])
