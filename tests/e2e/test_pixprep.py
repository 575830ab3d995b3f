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
    # Row 0: the sixteen display colours; row 1: each a little off; row 2: in-between colours.
    rows = [list(DISPLAY), [nearby(c, 25 if i % 2 else -25) for i, c in enumerate(DISPLAY)],
            [(0x80, 0x40, 0x00), (0xC0, 0xC0, 0xC0), (0x20, 0x20, 0x20)] + [(0, 0, 0)] * 13]
    write_png(f"{work}/in.png", rows)
    pixprep_ok("bmp", f"{work}/in.png", f"{work}/out.bmp")
    fields, table, indexes = read_bmp(f"{work}/out.bmp")
    assert fields["bits"] == 4 and fields["compression"] == 0 and fields["offset"] == 118, fields
    assert fields["height"] == 3 and fields["width"] == 16 and fields["info_size"] == 40, fields
    assert fields["file_size"] == fields["length"] == 118 + 3 * 8, fields
    assert table == DISPLAY, table
    assert indexes[0] == list(range(16)), indexes[0]
    assert indexes[1] == list(range(16)), indexes[1]
    assert indexes[2][:3] == [3, 8, 0], indexes[2]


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
    # Without --fit a large picture is kept as it is, with a note.
    _, err = pixprep_ok("bmp", f"{work}/wide.png", f"{work}/big.bmp")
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
        (["png", f"{bad}/zero.rvx", f"{bad}/o.png"], 1, f"pixprep: {bad}/zero.rvx: its length field is 0"),
        (["png", f"{bad}/short.rvx", f"{bad}/o.png"], 1, f"pixprep: {bad}/short.rvx: its length field is"),
        (["png", bad, f"{bad}/o.png"], 1, f"pixprep: {bad}: Is a directory"),
        (["bmp", f"{bad}/good.png", f"{bad}/no/such/dir.bmp"], 1, f"pixprep: {bad}/no/such/dir.bmp: No such file"),
        (["clip", f"{bad}/good.png", f"{bad}/"], 1, f"pixprep: {bad}/: "),
        ([], 2, "no command given"),
        (["jpeg", "a", "b"], 2, "unknown command 'jpeg'"),
        (["bmp", f"{bad}/good.png"], 2, "needs an input and an output file name"),
        (["bmp", f"{bad}/good.png", f"{bad}/o.bmp", "extra"], 2, "got 3 names"),
        (["bmp", f"{bad}/good.png", f"{bad}/o.bmp", "--sharpen"], 2, "unknown option '--sharpen'"),
        (["clip", f"{bad}/good.png", f"{bad}/o.rvx", "--fit"], 2, "unknown option '--fit'"),
        (["png", f"{bad}/a.rvx", f"{bad}/o.png", "--dither"], 2, "--dither does not apply"),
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
    for text in ("pixprep bmp INPUT OUTPUT.bmp [--dither] [--fit]", "pixprep png CLIP.rvx OUTPUT.png",
                 "pixprep clip INPUT OUTPUT.rvx", "Exit status"):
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
