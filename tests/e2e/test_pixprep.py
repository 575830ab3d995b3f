"""pixprep from the command line, and the installed tree. No window is needed.

Run as: python3 test_pixprep.py --build-dir BUILD
Pictures are made here (PNG with zlib and struct, PPM by hand, 16-colour BMPs by netpbm's
ppmtobmp and ImageMagick), run through build/pixprep, and read back byte by byte.
"""

import contextlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import main  # noqa: E402
from pictures import bmp_row_bytes, clip_bytes  # noqa: E402

# The fixed display palette's colours, by pixel value.
DISPLAY = [
    (0x00, 0x00, 0x00), (0xAA, 0x00, 0x00), (0x00, 0xAA, 0x00), (0xAA, 0x55, 0x00),
    (0x00, 0x00, 0xAA), (0xAA, 0x00, 0xAA), (0x00, 0xAA, 0xAA), (0x55, 0x55, 0x55),
    (0xAA, 0xAA, 0xAA), (0xFF, 0x55, 0x55), (0x55, 0xFF, 0x55), (0xFF, 0xFF, 0x55),
    (0x55, 0x55, 0xFF), (0xFF, 0x55, 0xFF), (0x55, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]

BUILD = None


# --- Picture files -----------------------------------------------------------------------

def png_bytes(width, height, rows):
    """An 8-bit RGB PNG; rows is a list of lists of (r, g, b)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def write_png(path, rows):
    with open(path, "wb") as f:
        f.write(png_bytes(len(rows[0]), len(rows), rows))


def read_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB PNG, any row filters."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG"
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        (length,), kind = struct.unpack(">I", data[pos:pos + 4]), data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", body[:10])
            assert (depth, colour_type) == (8, 2), f"{path}: depth {depth}, colour type {colour_type}"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride, rows, previous = width * 3, [], bytearray(width * 3)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = previous[i]
            c = previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([tuple(line[3 * x:3 * x + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def write_ppm(path, rows):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (len(rows[0]), len(rows)))
        f.write(bytes(c for row in rows for pixel in row for c in pixel))


def read_bmp(path):
    """(header fields, colour table, rows of indexes top row first) of a palette BMP."""
    data = open(path, "rb").read()
    assert data[:2] == b"BM", f"{path} is not a BMP"
    offset, = struct.unpack_from("<I", data, 10)
    info_size, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    used, = struct.unpack_from("<I", data, 46)
    entries = used or (1 << bits)
    table = [tuple(data[14 + info_size + 4 * i + k] for k in (2, 1, 0)) for i in range(entries)]
    stride = bmp_row_bytes(width, bits)
    rows = []
    for y in range(abs(height)):
        stored = y if height < 0 else abs(height) - 1 - y
        line = data[offset + stored * stride:offset + (stored + 1) * stride]
        per_byte = 8 // bits
        rows.append([(line[x // per_byte] >> (8 - bits * (x % per_byte + 1))) & ((1 << bits) - 1)
                     for x in range(width)])
    fields = dict(file_size=struct.unpack_from("<I", data, 2)[0], offset=offset, info_size=info_size,
                  width=width, height=height, planes=planes, bits=bits, compression=compression,
                  used=used, length=len(data))
    return fields, table, rows


def clip_file(width, height, indexes, trailing=b"\xab\xcd"):
    """A clip file's bytes for rows of display indexes, packed by the block layout."""
    return clip_bytes(width, height, lambda x, y: indexes[y][x], trailing=trailing)


# --- Running pixprep ---------------------------------------------------------------------

def pixprep(*args):
    result = subprocess.run([os.path.join(BUILD, "pixprep"), *args], capture_output=True, text=True,
                            errors="replace", timeout=60)
    return result.returncode, result.stdout, result.stderr


def pixprep_ok(*args):
    status, out, err = pixprep(*args)
    assert status == 0, f"pixprep {' '.join(args)} gave {status}: {err}"
    return out, err


def nearby(colour, by):
    return tuple(max(0, min(255, c + by)) for c in colour)


# --- Tests -------------------------------------------------------------------------------

def test_png_to_bmp_gives_display_indexes(work):
    # Row 0: the sixteen display colours; row 1: each a little off; row 2: in-between colours,
    # each to its perceptually nearest colour without dithering.
    rows = [list(DISPLAY), [nearby(c, 25 if i % 2 else -25) for i, c in enumerate(DISPLAY)],
            [(0x80, 0x40, 0x00), (0xC0, 0xC0, 0xC0), (0x10, 0x10, 0x10), (33, 32, 95)] + [(0, 0, 0)] * 12]
    write_png(f"{work}/in.png", rows)
    pixprep_ok("bmp", f"{work}/in.png", f"{work}/out.bmp", "--dither=none")
    fields, table, indexes = read_bmp(f"{work}/out.bmp")
    assert fields["bits"] == 4 and fields["compression"] == 0 and fields["offset"] == 118, fields
    assert fields["height"] == 3 and fields["width"] == 16 and fields["info_size"] == 40, fields
    assert fields["file_size"] == fields["length"] == 118 + 3 * 8, fields
    assert table == DISPLAY, table
    assert indexes[0] == list(range(16)), indexes[0]
    assert indexes[1] == list(range(16)), indexes[1]
    # A dark orange is brown, silver light grey, near black black, a dark navy blue.
    assert indexes[2][:4] == [3, 8, 0, 4], indexes[2]


def test_fit_and_dither(work):
    grey = (0x80, 0x80, 0x80)
    write_png(f"{work}/wide.png", [[grey] * 1280 for _ in range(960)])
    write_png(f"{work}/square.png", [[DISPLAY[12]] * 100 for _ in range(100)])
    pixprep_ok("bmp", f"{work}/wide.png", f"{work}/wide.bmp", "--fit", "--dither")
    fields, _, indexes = read_bmp(f"{work}/wide.bmp")
    assert (fields["width"], fields["height"]) == (640, 350), fields
    used = {i for row in indexes for i in row}
    assert used == {7, 8}, f"a mid grey dithered uses {used}"
    pixprep_ok("bmp", "--fit", f"{work}/square.png", f"{work}/square.bmp")
    fields, _, indexes = read_bmp(f"{work}/square.bmp")
    assert (fields["width"], fields["height"]) == (480, 350), fields
    assert all(i == 12 for row in indexes for i in row)
    # Without --fit a large picture is kept as it is, with a note. (Without dithering: the
    # default's search over 1280 x 960 pixels is slow in the sanitizers' build.)
    _, err = pixprep_ok("bmp", f"{work}/wide.png", f"{work}/big.bmp", "--dither=none")
    assert read_bmp(f"{work}/big.bmp")[0]["width"] == 1280 and "larger than the 640 x 350 screen" in err, err


def test_clip_to_png_to_clip_keeps_the_block(work):
    width, height = 13, 5
    indexes = [[(3 * x + 5 * y) % 16 for x in range(width)] for y in range(height)]
    original = clip_file(width, height, indexes)
    with open(f"{work}/a.rvx", "wb") as f:
        f.write(original)
    pixprep_ok("png", f"{work}/a.rvx", f"{work}/a.png")
    png_width, png_height, pixels = read_png(f"{work}/a.png")
    assert (png_width, png_height) == (width, height)
    assert pixels == [[DISPLAY[i] for i in row] for row in indexes], "PNG colours differ from the clip's"
    pixprep_ok("clip", f"{work}/a.png", f"{work}/b.rvx")
    again = open(f"{work}/b.rvx", "rb").read()
    # The length and the block are the same bytes; the two trailing bytes carry nothing and
    # pixprep writes them as 0.
    assert len(again) == len(original)
    assert again[:-2] == original[:-2], "the block bytes differ"
    assert again[-2:] == b"\0\0", again[-2:]
    # The same through a pipe: clip on standard input, PNG on standard output, into clip again.
    png = subprocess.run([os.path.join(BUILD, "pixprep"), "png", "-", "-"], input=original, capture_output=True,
                         check=True).stdout
    assert png == open(f"{work}/a.png", "rb").read(), "the PNG on standard output differs from the file"
    piped = subprocess.run([os.path.join(BUILD, "pixprep"), "clip", "-", "-"], input=png, capture_output=True,
                           check=True).stdout
    assert piped == again, "the clip on standard output differs from the file"
    # At the screen's look its 5 rows become round(5 x 48 / 35) = 7; a preview of that fits 8.
    pixprep_ok("png", f"{work}/a.rvx", f"{work}/tall.png", "--aspect")
    assert read_png(f"{work}/tall.png")[:2] == (13, 7)
    pixprep_ok("png", f"{work}/a.rvx", f"{work}/small.png", "--aspect", "--size", "8")
    assert read_png(f"{work}/small.png")[:2] == (8, 4)


def test_common_tools_bitmaps_are_remapped_through_their_colour_tables(work):
    # A 4 x 4 picture of the sixteen display colours in a shuffled order.
    order = [9, 0, 14, 3, 7, 12, 1, 15, 5, 10, 2, 8, 13, 4, 11, 6]
    rows = [[DISPLAY[order[4 * y + x]] for x in range(4)] for y in range(4)]
    write_ppm(f"{work}/p.ppm", rows)
    with open(f"{work}/netpbm.bmp", "wb") as out:
        subprocess.run(["ppmtobmp", f"{work}/p.ppm"], stdout=out, stderr=subprocess.DEVNULL, check=True)
    subprocess.run(["/usr/bin/convert", f"{work}/p.ppm", "-colors", "16", f"BMP3:{work}/magick.bmp"], check=True)
    for tool in ("netpbm", "magick"):
        fields, table, tool_indexes = read_bmp(f"{work}/{tool}.bmp")
        assert fields["bits"] in (4, 8) and fields["compression"] == 0, (tool, fields)
        # The test means something only if the tool's order is not the display order.
        assert [table[i] for row in tool_indexes for i in row] == [c for row in rows for c in row], tool
        assert [i for row in tool_indexes for i in row] != order, f"{tool} wrote the display order itself"
        pixprep_ok("bmp", f"{work}/{tool}.bmp", f"{work}/{tool}-fixed.bmp")
        _, fixed_table, fixed = read_bmp(f"{work}/{tool}-fixed.bmp")
        assert [i for row in fixed for i in row] == order, (tool, fixed)
        assert fixed_table == DISPLAY
    # ImageMagick's run-length compressed palette bitmap: 8 bits a pixel, RLE8.
    subprocess.run(["/usr/bin/convert", f"{work}/p.ppm", "-colors", "16", "-compress", "RLE", f"BMP:{work}/magick-rle.bmp"],
                   check=True)
    with open(f"{work}/magick-rle.bmp", "rb") as f:
        header = f.read(34)
    assert struct.unpack("<HI", header[28:34]) == (8, 1), "ImageMagick wrote no RLE8 bitmap"
    pixprep_ok("bmp", f"{work}/magick-rle.bmp", f"{work}/magick-rle-fixed.bmp")
    assert [i for row in read_bmp(f"{work}/magick-rle-fixed.bmp")[2] for i in row] == order


def test_out_dir_converts_each_and_names_each_failure(work):
    os.mkdir(f"{work}/out")
    write_png(f"{work}/red.png", [[DISPLAY[1]] * 4] * 3)
    write_png(f"{work}/dark navy.png", [[(33, 32, 95)] * 2])
    with open(f"{work}/broken.png", "wb") as f:
        f.write(b"not a picture")
    os.mkdir(f"{work}/other")
    write_png(f"{work}/other/red.png", [[DISPLAY[2]]])
    status, out, err = pixprep("bmp", "--out-dir", f"{work}/out", "--dither=none", f"{work}/red.png",
                               f"{work}/broken.png", f"{work}/none.png", f"{work}/dark navy.png",
                               f"{work}/other/red.png")
    assert status == 1 and not out, (status, out)
    assert sorted(os.listdir(f"{work}/out")) == ["dark navy.bmp", "red.bmp"], os.listdir(f"{work}/out")
    assert read_bmp(f"{work}/out/red.bmp")[2] == [[1] * 4] * 3
    assert read_bmp(f"{work}/out/dark navy.bmp")[2] == [[4, 4]]
    lines = err.splitlines()
    assert len(lines) == 3, err
    assert lines[0].startswith(f"pixprep: {work}/broken.png: not a picture"), err
    assert lines[1] == f"pixprep: {work}/none.png: No such file or directory", err
    assert lines[2].startswith(f"pixprep: {work}/other/red.png: not converted: {work}/out/red.bmp is already"), err
    # All well: status 0, and standard input and output in a pipe give the same bitmap.
    status, _, err = pixprep("bmp", "--out-dir", f"{work}/out/", f"{work}/red.png")
    assert status == 0 and not err, err
    piped = subprocess.run([os.path.join(BUILD, "pixprep"), "bmp", "-", "-", "--dither=none"],
                           input=open(f"{work}/red.png", "rb").read(), capture_output=True, check=True).stdout
    assert piped == open(f"{work}/out/red.bmp", "rb").read()
    # A bitmap is never written to a terminal (a pseudo-terminal stands in for one).
    leader, follower = os.openpty()
    try:
        result = subprocess.run([os.path.join(BUILD, "pixprep"), "bmp", f"{work}/red.png", "-"], stdout=follower,
                                stderr=subprocess.PIPE, text=True, timeout=60)
    finally:
        os.close(follower)
        os.close(leader)
    assert result.returncode == 1 and "standard output is a terminal" in result.stderr, result.stderr


def big_png(path, width, height):
    """An 8-bit RGB PNG of bands of colour, compressed a row at a time (it is never whole here)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    bands = [b"\0" + bytes(c for x in range(width) for c in (x * 255 // width, g, b)) for g, b in ((60, 200), (200, 30))]
    compressor, parts = zlib.compressobj(1), []
    for y in range(height):
        parts.append(compressor.compress(bands[y * 4 // height % 2]))
    parts.append(compressor.flush())
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", b"".join(parts)) + chunk(b"IEND", b""))


def big_jpeg(path, width, height):
    """A JPEG of a smooth gradient, made by netpbm's pnmtojpeg from rows sent to it one by one."""
    with open(path, "wb") as out:
        encoder = subprocess.Popen(["pnmtojpeg"], stdin=subprocess.PIPE, stdout=out)
        encoder.stdin.write(b"P6\n%d %d\n255\n" % (width, height))
        for y in range(height):
            encoder.stdin.write(bytes(c for x in range(0, width, 8) for c in (x * 255 // width, y * 255 // height, 100)) * 8)
        encoder.stdin.close()
        assert encoder.wait() == 0


def pixprep_peak(*args):
    """pixprep's status, standard error and peak resident memory in MiB."""
    process = subprocess.Popen([os.path.join(BUILD, "pixprep"), *args], stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
    err = process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    return process.returncode, err, usage.ru_maxrss / 1024


def test_pictures_over_the_limit_are_scaled_down_as_they_are_read(work):
    # 48 megapixels, as a phone takes them: whole, as RGB, that is 137 MiB and the decoder's
    # own copy more. Scaled down as read, pixprep holds a few rows and the new picture.
    big_png(f"{work}/phone.png", 8000, 6000)
    big_jpeg(f"{work}/phone.jpg", 8000, 6000)
    # (The sanitizers' own bookkeeping stays well within the bound too.)
    for name, fit in (("phone.png", "--fit"), ("phone.jpg", "--fit=shrink")):
        status, err, peak = pixprep_peak("bmp", fit, "--dither=none", f"{work}/{name}", f"{work}/out.bmp")
        assert status == 0 and not err, (name, fit, err)
        assert peak < 64, f"{name} {fit}: {peak:.0f} MiB at the peak"
        fields, _, indexes = read_bmp(f"{work}/out.bmp")
        assert (fields["width"], fields["height"]) == (640, 350), (name, fields)
        if name == "phone.png":
            # Left to right red rises over the two bands: the top band's left is blue, its
            # right light magenta; the bottom band's left green, its right yellow.
            top, bottom = indexes[40], indexes[-40]
            assert (top[5], top[-5], bottom[5], bottom[-5]) == (4, 13, 2, 11), (top[5], top[-5], bottom[5], bottom[-5])
    # Without a fitting it could only be kept at its own size: refused, naming the limit.
    for name in ("phone.png", "phone.jpg"):
        status, err, _ = pixprep_peak("bmp", f"{work}/{name}", f"{work}/whole.bmp")
        assert status == 1 and "its 8000 x 6000 pixels are more than the 33554432 pixels" in err, err
        assert "--fit" in err, err
    assert not os.path.exists(f"{work}/whole.bmp")


def listing(directory):
    return sorted(os.listdir(directory))


def test_bad_inputs_give_messages_statuses_and_no_output(work):
    os.mkdir(f"{work}/bad")
    bad = f"{work}/bad"
    open(f"{bad}/empty.png", "wb").close()
    with open(f"{bad}/text.png", "w") as f:
        f.write("not a picture\n")
    with open(f"{bad}/cut.png", "wb") as f:
        f.write(png_bytes(8, 8, [[(1, 2, 3)] * 8] * 8)[:60])
    with open(f"{bad}/chunk.png", "wb") as f:
        # The IDAT chunk's type damaged: the decoder quotes it, and only ASCII may reach the terminal.
        good = png_bytes(8, 8, [[(1, 2, 3)] * 8] * 8)
        at = good.index(b"IDAT")
        f.write(good[:at + 1] + b"\xac" + good[at + 2:])
    with open(f"{bad}/huge.png", "wb") as f:
        # A header claiming 8000 x 8000 pixels: refused before any pixel is decoded.
        small = png_bytes(1, 1, [[(0, 0, 0)]])
        ihdr = b"IHDR" + struct.pack(">IIBBBBB", 8000, 8000, 8, 2, 0, 0, 0)
        f.write(small[:12] + ihdr + struct.pack(">I", zlib.crc32(ihdr)) + small[33:])
    write_png(f"{bad}/screen.png", [[(0, 0, 0)] * 640 for _ in range(350)])
    with open(f"{bad}/zero.rvx", "wb") as f:
        f.write(b"\0\0\0\0")
    with open(f"{bad}/short.rvx", "wb") as f:
        f.write(clip_file(9, 9, [[1] * 9] * 9)[:30])
    write_png(f"{bad}/good.png", [[(0, 0, 0)]])
    with open(f"{bad}/keep.bmp", "wb") as f:
        f.write(b"existing")
    before = listing(bad)

    cases = [  # arguments, status, text the message must hold
        (["bmp", f"{bad}/none.png", f"{bad}/o.bmp"], 1, f"pixprep: {bad}/none.png: No such file or directory"),
        (["bmp", f"{bad}/empty.png", f"{bad}/o.bmp"], 1, f"pixprep: {bad}/empty.png: the file is empty"),
        (["bmp", f"{bad}/text.png", f"{bad}/keep.bmp"], 1, f"pixprep: {bad}/text.png: not a picture"),
        (["clip", f"{bad}/cut.png", f"{bad}/o.rvx"], 1, f"pixprep: {bad}/cut.png: "),
        (["bmp", f"{bad}/chunk.png", f"{bad}/o.bmp"], 1, "cannot decode it (I?AT PNG chunk not known)"),
        (["bmp", f"{bad}/huge.png", f"{bad}/o.bmp"], 1, "its 8000 x 8000 pixels are more than the 33554432"),
        (["clip", f"{bad}/screen.png", f"{bad}/o.rvx"], 1, "needs a block of 112006 bytes, more than the limit of 65535"),
        (["png", f"{bad}/zero.rvx", f"{bad}/o.png"], 1, f"pixprep: {bad}/zero.rvx: not a clip file: its length field is 0"),
        (["png", f"{bad}/short.rvx", f"{bad}/o.png"], 1, f"pixprep: {bad}/short.rvx: the clip is cut short: its length field is"),
        (["png", bad, f"{bad}/o.png"], 1, f"pixprep: {bad}: Is a directory"),
        (["bmp", f"{bad}/good.png", f"{bad}/no/such/dir.bmp"], 1, f"pixprep: {bad}/no/such/dir.bmp: No such file"),
        (["clip", f"{bad}/good.png", f"{bad}/"], 1, f"pixprep: {bad}/: "),
        ([], 2, "no command given"),
        (["jpeg", "a", "b"], 2, "unknown command 'jpeg'"),
        (["bmp", f"{bad}/good.png"], 2, "needs an input and an output file name"),
        (["bmp", f"{bad}/good.png", f"{bad}/o.bmp", "extra"], 2, "got 3 names"),
        (["bmp", f"{bad}/good.png", f"{bad}/o.bmp", "--sharpen"], 2, "unknown option '--sharpen'"),
        (["clip", f"{bad}/good.png", f"{bad}/o.rvx", "--fit"], 2, "--fit is for bmp only"),
        (["png", f"{bad}/a.rvx", f"{bad}/o.png", "--dither"], 2, "--dither does not apply"),
        (["bmp", f"{bad}/good.png", f"{bad}/o.bmp", "--dither=riemersma"], 2, "unknown dithering method 'riemersma'"),
        (["bmp", f"{bad}/good.png", f"{bad}/o.bmp", "--fit=grow"], 2, "unknown --fit choice 'grow'"),
        (["bmp", f"{bad}/good.png", f"{bad}/o.bmp", "--background", "purple"], 2, "unknown colour 'purple'"),
        (["bmp", f"{bad}/good.png", f"{bad}/o.bmp", "--background=16"], 2, "unknown colour '16'"),
        (["bmp", f"{bad}/good.png", f"{bad}/o.bmp", "--background"], 2, "--background needs a value"),
        (["bmp", f"{bad}/good.png", f"{bad}/o.bmp", "--aspect"], 2, "--aspect is for png only"),
        (["clip", f"{bad}/good.png", f"{bad}/o.rvx", "--size", "32"], 2, "--size is for png only"),
        (["png", f"{bad}/a.rvx", f"{bad}/o.png", "--aspect", "--size=0"], 2, "--size needs a number of pixels"),
        (["bmp", "--out-dir", bad, "-"], 2, "an input cannot be standard input"),
        (["bmp", "--out-dir", bad], 2, "--out-dir needs at least one input"),
        (["bmp", "--out-dir", f"{bad}/none", f"{bad}/good.png"], 1, f"pixprep: {bad}/none: No such file"),
        (["bmp", "--out-dir", f"{bad}/good.png", f"{bad}/good.png"], 1, f"pixprep: {bad}/good.png: Not a directory"),
        (["info", f"{bad}/zero.rvx"], 1, f"pixprep: {bad}/zero.rvx: not a clip file: its length field is 0"),
        (["info", f"{bad}/zero.rvx", f"{bad}/o.txt"], 2, "info: needs one clip file name, got 2 names"),
    ]
    failures = []
    for args, status, text in cases:
        got, out, err = pixprep(*args)
        if got != status or text not in err or out:
            failures.append(f"pixprep {' '.join(args)}: status {got}, stderr {err!r}, stdout {out!r}")
        if status == 2 and "Try 'pixprep --help'" not in err:
            failures.append(f"pixprep {' '.join(args)}: no pointer to --help: {err!r}")
    assert not failures, "\n".join(failures)
    # Nothing written: no output, no temporary file left behind, the existing file unchanged.
    assert listing(bad) == before, (before, listing(bad))
    assert open(f"{bad}/keep.bmp", "rb").read() == b"existing"
    # An unwritable directory (when not root, which ignores permissions).
    if os.geteuid() != 0:
        os.chmod(bad, 0o555)
        try:
            status, _, err = pixprep("bmp", f"{bad}/good.png", f"{bad}/o.bmp")
            assert status == 1 and "Permission denied" in err, err
        finally:
            os.chmod(bad, 0o755)


def test_help(work):
    out, err = pixprep_ok("--help")
    for text in ("pixprep bmp INPUT OUTPUT.bmp [--dither=METHOD] [--fit[=shrink]] [--background COLOUR]",
                 "pixprep bmp --out-dir DIR INPUT...", "pixprep png CLIP.rvx OUTPUT.png [--aspect]",
                 "pixprep clip INPUT OUTPUT.rvx", "pixprep info CLIP.rvx", "Exit status"):
        assert text in out, text
    assert pixprep_ok("bmp", "--help")[0] == out and not err


def test_installed_tree(work):
    prefix = f"{work}/prefix"
    result = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr
    for program in ("pixnab", "rvxview", "pixprep"):
        path = f"{prefix}/bin/{program}"
        assert os.path.isfile(path) and os.access(path, os.X_OK), path
    subprocess.run([f"{prefix}/bin/pixprep", "--version"], check=True, capture_output=True)

    desktop = [f"{prefix}/share/applications/{name}.desktop" for name in ("pixnab", "rvxview")]
    result = subprocess.run(["desktop-file-validate", *desktop], capture_output=True, text=True)
    assert result.returncode == 0 and not result.stdout.strip(), result.stdout + result.stderr
    entries = {os.path.basename(p): open(p).read() for p in desktop}
    assert "MimeType=image/bmp;image/x-bmp;" in entries["pixnab.desktop"]
    assert "MimeType=application/x-rvx-clip;" in entries["rvxview.desktop"]

    # The MIME package declares *.rvx: let update-mime-database build a database from it.
    mime = f"{work}/mime"
    shutil.copytree(f"{prefix}/share/mime", mime)
    subprocess.run(["update-mime-database", mime], check=True, capture_output=True)
    assert "application/x-rvx-clip:*.rvx" in open(f"{mime}/globs2").read()

    environment = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    for program in ("pixnab", "rvxview", "pixprep"):
        page = f"{prefix}/share/man/man1/{program}.1"
        assert os.path.isfile(page), page
        result = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True, env=environment)
        assert result.returncode == 0 and not result.stderr, f"{page}: {result.stderr}"
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS"):
            assert section in result.stdout, f"{page} has no {section}"
        assert result.stdout.startswith(f"{program.upper()}(1)"), result.stdout[:80]


@contextlib.contextmanager
def work_directory(build_dir):
    """A fresh directory for each test's files; pixprep needs no window."""
    global BUILD
    BUILD = os.path.abspath(build_dir)
    with tempfile.TemporaryDirectory(prefix="pixprep-e2e-") as work:
        yield work


if __name__ == "__main__":
    main(fixture=work_directory)
