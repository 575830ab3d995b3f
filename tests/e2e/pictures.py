"""Pictures and clips as the end-to-end tests build them themselves, from the formats alone:
16-colour bitmaps, the fixed display palette's colours, and the image block a clip file must
hold for a rectangle of known pixels."""

import os
import subprocess

# The fixed display palette's EGA values, by colour index.
FIXED_PALETTE = [0, 4, 2, 20, 1, 5, 3, 56, 7, 60, 58, 62, 57, 61, 59, 63]
SCREEN_WIDTH, SCREEN_HEIGHT = 640, 350


def ega_rgb(value):
    """Bits 0, 1, 2 add 0xAA to blue, green, red; bits 3, 4, 5 add 0x55."""
    def channel(high, low):
        return ((value >> high) & 1) * 0xAA + ((value >> low) & 1) * 0x55
    return (channel(2, 5), channel(1, 4), channel(0, 3))


PALETTE_RGB = [ega_rgb(v) for v in FIXED_PALETTE]


class Picture:
    """Colour indexes by (x, y), y counted from the top as on the screen."""

    def __init__(self, width, height, index):
        self.width, self.height = width, height
        self.rows = [bytes(index(x, y) for x in range(width)) for y in range(height)]

    def at(self, x, y):
        return self.rows[y][x]


def scrambled(x, y):
    """No period in either direction, and most neighbours differ, so a clip taken one pixel
    off in any direction, or a row or plane out of place, shows."""
    return ((x * 7 + y * 3) ^ (x * y >> 4) ^ (y * y >> 3) ^ (x >> 5)) & 15


def bmp_bytes(picture):
    """An uncompressed 4-bit bitmap, bottom-up, rows padded to 4 bytes, the high nibble the
    left pixel; its colour table lists the fixed palette's colours in index order."""
    stride = ((picture.width + 1) // 2 + 3) // 4 * 4
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE_RGB)
    offset = 14 + 40 + len(table)
    pixels = bytearray()
    for y in reversed(range(picture.height)):
        row = bytearray(stride)
        for x in range(picture.width):
            row[x // 2] |= picture.at(x, y) << (0 if x % 2 else 4)
        pixels += row

    def le(value, size):
        return value.to_bytes(size, "little")
    header = b"BM" + le(offset + len(pixels), 4) + le(0, 4) + le(offset, 4)
    info = (le(40, 4) + le(picture.width, 4) + le(picture.height, 4) + le(1, 2) + le(4, 2) + le(0, 4)
            + le(len(pixels), 4) + le(2835, 4) + le(2835, 4) + le(16, 4) + le(0, 4))
    return header + info + table + bytes(pixels)


def write_bmp(path, picture):
    with open(path, "wb") as f:
        f.write(bmp_bytes(picture))
    return path


def write_ppm(path, picture):
    """The picture in the fixed palette's colours, as a binary PPM."""
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (picture.width, picture.height))
        for row in picture.rows:
            f.write(b"".join(bytes(PALETTE_RGB[i]) for i in row))
    return path


def ppmtobmp(directory, picture):
    """The picture as netpbm's ppmtobmp writes it, with the fixed palette's 16 colours as its
    map in index order, so the indexes stay what the picture meant. None without netpbm."""
    if subprocess.run(["sh", "-c", "command -v ppmtobmp"], capture_output=True).returncode != 0:
        return None
    source = write_ppm(os.path.join(directory, "picture.ppm"), picture)
    palette = write_ppm(os.path.join(directory, "palette.ppm"), Picture(16, 1, lambda x, y: x))
    target = os.path.join(directory, "netpbm.bmp")
    with open(target, "wb") as out:
        subprocess.run(["ppmtobmp", "-bpp", "4", "-mapfile", palette, source], stdout=out,
                       stderr=subprocess.PIPE, check=True)
    return target


def block_bytes(width, height, pixel):
    """The image block of width x height pixels, pixel(x, y) giving each index: width - 1 and
    height - 1 as 16-bit little-endian words, then per row planes 3, 2, 1, 0, each
    ceil(width / 8) bytes, the leftmost pixel in bit 7, unused low bits 0."""
    plane_bytes = (width + 7) // 8
    block = bytearray((width - 1).to_bytes(2, "little") + (height - 1).to_bytes(2, "little"))
    for y in range(height):
        for plane in (3, 2, 1, 0):
            row = bytearray(plane_bytes)
            for x in range(width):
                if (pixel(x, y) >> plane) & 1:
                    row[x // 8] |= 0x80 >> (x % 8)
            block += row
    return bytes(block)


def clip_bytes(width, height, pixel, extra=b""):
    """A whole clip file: L, the block, two trailing bytes of 0 (and `extra`, counted in L)."""
    body = block_bytes(width, height, pixel) + b"\x00\x00" + extra
    return len(body).to_bytes(4, "little") + body


def image_block(picture, left, top, right, bottom):
    """The image block of a rectangle of the picture, both corners included."""
    return block_bytes(right - left + 1, bottom - top + 1, lambda x, y: picture.at(left + x, top + y))


def clip_file_start(picture, left, top, right, bottom):
    """A clip file up to its two trailing bytes: the length L = block + 2 as 32 bits
    little-endian, then the block."""
    block = image_block(picture, left, top, right, bottom)
    return (len(block) + 2).to_bytes(4, "little") + block
