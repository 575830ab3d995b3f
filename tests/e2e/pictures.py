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


# --- 16-colour bitmaps: the one place the tests build and measure them ----------------------

BMP_HEADER_BYTES = 14 + 40
COLOUR_TABLE_BYTES = 16 * 4
PIXEL_OFFSET = BMP_HEADER_BYTES + COLOUR_TABLE_BYTES  # 118


def u16(value):
    return (value & 0xFFFF).to_bytes(2, "little")


def u32(value):
    return (value & 0xFFFFFFFF).to_bytes(4, "little")


def bmp_row_bytes(width, bits=4):
    """Bytes of one stored row: its pixels, padded to a multiple of 4 bytes."""
    return (width * bits + 31) // 32 * 4


def bmp_header(width, height, bits=4, compression=0, offset=PIXEL_OFFSET, info_size=40, file_size=None,
               signature=b"BM"):
    """The 14-byte file header and the 40-byte information header of a bitmap. Width and
    height are taken modulo 2^32, so -1 is stored as 0xFFFFFFFF."""
    image_bytes = bmp_row_bytes(width, bits) * abs(height) if width > 0 else 0
    if file_size is None:
        file_size = offset + image_bytes
    return (signature + u32(file_size) + u16(0) + u16(0) + u32(offset) + u32(info_size) + u32(width) +
            u32(height) + u16(1) + u16(bits) + u32(compression) + u32(image_bytes) + u32(2835) +
            u32(2835) + u32(16) + u32(0))


def bmp_rows(width, height, pixel):
    """The 4-bit rows of a bottom-up bitmap, the high nibble the left pixel; pixel(x, y) gives
    the index, y = 0 at the top."""
    stride = bmp_row_bytes(width)
    rows = bytearray()
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            row[x // 2] |= pixel(x, y) << (0 if x % 2 else 4)
        rows += row
    return bytes(rows)


def bmp_bytes(picture):
    """An uncompressed 4-bit bitmap, bottom-up, rows padded to 4 bytes; its colour table lists
    the fixed palette's colours in index order."""
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE_RGB)
    return bmp_header(picture.width, picture.height) + table + bmp_rows(picture.width, picture.height, picture.at)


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


def clip_bytes(width, height, pixel, extra=b"", trailing=b"\x00\x00"):
    """A whole clip file: L, the block, the two trailing bytes (and `extra`, counted in L)."""
    body = block_bytes(width, height, pixel) + trailing + extra
    return len(body).to_bytes(4, "little") + body


def image_block(picture, left, top, right, bottom):
    """The image block of a rectangle of the picture, both corners included."""
    return block_bytes(right - left + 1, bottom - top + 1, lambda x, y: picture.at(left + x, top + y))


def clip_file_start(picture, left, top, right, bottom):
    """A clip file up to its two trailing bytes: the length L = block + 2 as 32 bits
    little-endian, then the block."""
    block = image_block(picture, left, top, right, bottom)
    return (len(block) + 2).to_bytes(4, "little") + block
