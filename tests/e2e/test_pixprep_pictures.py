"""pixprep on the pictures users have and the outputs it writes: tiny files of huge sizes
within the memory the man page promises, WebP and TIFF converted, an output folder made as
mkdir -p would, every failed write reported, an output name naming another format refused,
and an indexed PNG that ImageMagick reads back pixel for pixel. No window is needed.

Run as: python3 test_pixprep_pictures.py --build-dir BUILD"""

import contextlib
import os
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import main  # noqa: E402
from pictures import PALETTE_RGB, clip_bytes  # noqa: E402

BUILD = None
# What the man page promises for any input within the limits, scaled with --fit.
PEAK_MIB = 150


def pixprep(*args, **kwargs):
    return subprocess.run([os.path.join(BUILD, "pixprep"), *args], capture_output=True, timeout=300, **kwargs)


def peak_of(*args):
    """pixprep's status, standard error and peak resident memory in MiB. It is started by the
    build's small peak_probe: ru_maxrss also counts what a child held before it exec'd, and a
    child forked here starts as a copy of this interpreter."""
    result = subprocess.run([os.path.join(BUILD, "probes", "peak_probe"), os.path.join(BUILD, "pixprep"), *args],
                            capture_output=True, text=True, timeout=600)
    peak = [line for line in result.stdout.splitlines() if line.startswith("peak_kib ")]
    assert len(peak) == 1, result.stdout
    return result.returncode, result.stderr, int(peak[0].split()[1]) / 1024


def clip_file(width, height, indexes):
    return clip_bytes(width, height, lambda x, y: indexes[y][x])


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def write_png(path, width, height, row):
    """An 8-bit RGB PNG whose every row is `row(y)` (width x 3 bytes), compressed as it goes."""
    compressor, parts = zlib.compressobj(9), []
    for y in range(height):
        parts.append(compressor.compress(b"\0" + row(y)))
    parts.append(compressor.flush())
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", b"".join(parts)) +
                png_chunk(b"IEND", b""))


def tall_rle8_bmp(path, height):
    """An RLE8 bitmap 1 pixel wide: a colour table of two, one run of colour 1 in the bottom
    row, then the end-of-picture mark; every other row is colour 0."""
    table = bytes([0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0])
    runs = bytes([1, 1, 0, 0, 0, 1])
    offset = 14 + 40 + len(table)
    header = b"BM" + struct.pack("<IHHI", offset + len(runs), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, 1, height, 1, 8, 1, len(runs), 0, 0, 2, 0)
    with open(path, "wb") as f:
        f.write(header + info + table + runs)


def test_tiny_files_of_huge_sizes_stay_within_the_promised_memory(work):
    tall_rle8_bmp(f"{work}/tall.bmp", 33_554_432)
    side = 5792
    write_png(f"{work}/square.png", side, side, lambda y: bytes(side * 3) if y % 2 else b"\x80" * (side * 3))
    assert os.path.getsize(f"{work}/tall.bmp") < 200
    assert os.path.getsize(f"{work}/square.png") < 200_000
    for name in ("tall.bmp", "square.png"):
        status, err, peak = peak_of("bmp", "--fit", "--dither=none", f"{work}/{name}", f"{work}/out.bmp")
        assert status == 0 and not err, (name, err)
        assert peak < PEAK_MIB, f"{name}: {peak:.0f} MiB at the peak"


def test_a_width_past_the_limits_is_refused_before_any_row_is_made_room_for(work):
    # Found by fuzzing: an RLE8 bitmap header claiming 2,046,820,355 x 200 pixels once took
    # 2 GB for one row's indexes before the size was checked.
    with open(f"{work}/wide.bmp", "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 74, 0, 0, 62) +
                struct.pack("<IiiHHIIiiII", 40, 2_046_820_355, 200, 1, 8, 1, 12, 0, 0, 2, 0) +
                bytes([0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0]) + bytes([3, 1, 0, 0, 0, 1]))
    for fitting in ([], ["--fit"]):
        status, err, peak = peak_of("bmp", *fitting, f"{work}/wide.bmp", f"{work}/out.bmp")
        assert status == 1 and "2046820355 x 200 pixels are more than" in err, err
        assert peak < PEAK_MIB, f"{fitting}: {peak:.0f} MiB at the peak"
        assert not os.path.exists(f"{work}/out.bmp")


def test_webp_and_tiff_pictures_convert(work):
    # A picture of four display colours in quadrants, written by ImageMagick in each format.
    rows = [[PALETTE_RGB[(1 if x < 8 else 2) + (0 if y < 6 else 8)] for x in range(16)] for y in range(12)]
    with open(f"{work}/p.ppm", "wb") as f:
        f.write(b"P6\n16 12\n255\n" + bytes(c for row in rows for pixel in row for c in pixel))
    for kind in ("webp", "tiff"):
        options = ["-define", "webp:lossless=true"] if kind == "webp" else []
        subprocess.run(["/usr/bin/convert", f"{work}/p.ppm", *options, f"{work}/p.{kind}"], check=True)
        result = pixprep("bmp", "--dither=none", f"{work}/p.{kind}", f"{work}/{kind}.bmp")
        assert result.returncode == 0 and not result.stderr, (kind, result.stderr)
        data = open(f"{work}/{kind}.bmp", "rb").read()
        offset, = struct.unpack_from("<I", data, 10)
        width, height = struct.unpack_from("<ii", data, 18)
        assert (width, height) == (16, 12), kind
        # Bottom row first, two pixels a byte: the bottom rows are 9 9 ... 10 10.
        assert data[offset] == 0x99 and data[offset + 7] == 0xAA, (kind, data[offset:offset + 8].hex())


def test_out_dir_is_made_with_its_parents(work):
    write_png(f"{work}/red.png", 4, 3, lambda y: bytes(PALETTE_RGB[1]) * 4)
    result = pixprep("bmp", "--out-dir", f"{work}/new/deeper", f"{work}/red.png")
    assert result.returncode == 0 and not result.stderr, result.stderr
    assert os.listdir(f"{work}/new/deeper") == ["red.bmp"]
    # Made once, it is used as it is.
    result = pixprep("bmp", "--out-dir", f"{work}/new/deeper", f"{work}/red.png")
    assert result.returncode == 0 and not result.stderr, result.stderr


def test_every_failed_write_is_reported(work):
    write_png(f"{work}/red.png", 4, 3, lambda y: bytes(PALETTE_RGB[1]) * 4)
    with open(f"{work}/a.rvx", "wb") as f:
        f.write(clip_file(9, 2, [[3] * 9, [4] * 9]))
    cases = [
        ["bmp", f"{work}/red.png", "-"],
        ["png", f"{work}/a.rvx", "-"],
        ["info", f"{work}/a.rvx"],
        ["--help"],
        ["--version"],
        ["bmp", "--help"],
    ]
    for args in cases:
        with open("/dev/full", "wb") as full:
            result = subprocess.run([os.path.join(BUILD, "pixprep"), *args], stdout=full, stderr=subprocess.PIPE,
                                    timeout=60)
        err = result.stderr.decode()
        assert result.returncode == 1, (args, result.returncode, err)
        assert "pixprep: standard output: No space left on device" in err, (args, err)
    # A pipe its reader has closed.
    for args in (["bmp", f"{work}/red.png", "-"], ["--help"]):
        reading, writing = os.pipe()
        os.close(reading)
        result = subprocess.run([os.path.join(BUILD, "pixprep"), *args], stdout=writing, stderr=subprocess.PIPE,
                                timeout=60)
        os.close(writing)
        err = result.stderr.decode()
        assert result.returncode == 1 and "pixprep: standard output: Broken pipe" in err, (args, result.returncode, err)
    # A device named as the output: written into, and its failure reported too.
    for args in (["bmp", f"{work}/red.png", "/dev/full", "--force"], ["png", f"{work}/a.rvx", "/dev/full", "--force"]):
        result = pixprep(*args)
        assert result.returncode == 1 and b"/dev/full: " in result.stderr, (args, result.stderr)


def test_an_output_name_of_another_format_is_refused(work):
    write_png(f"{work}/red.png", 4, 3, lambda y: bytes(PALETTE_RGB[1]) * 4)
    with open(f"{work}/a.rvx", "wb") as f:
        f.write(clip_file(9, 2, [[3] * 9, [4] * 9]))
    cases = [
        (["bmp", f"{work}/red.png", f"{work}/x.jpg"], "x.jpg names a JPEG file, but this writes a BMP (name it .bmp"),
        (["bmp", f"{work}/red.png", f"{work}/x.PNG"], "x.PNG names a PNG file, but this writes a BMP"),
        (["png", f"{work}/a.rvx", f"{work}/x.rvx"], "x.rvx names a clip file, but this writes a PNG (name it .png"),
        (["clip", f"{work}/red.png", f"{work}/x.bmp"], "x.bmp names a BMP file, but this writes a clip (name it .rvx"),
    ]
    for args, message in cases:
        result = pixprep(*args)
        assert result.returncode == 2 and message in result.stderr.decode(), (args, result.stderr)
    assert sorted(os.listdir(work)) == ["a.rvx", "red.png"], os.listdir(work)
    # Names of no known format, and --force, are taken.
    for args in (["bmp", f"{work}/red.png", f"{work}/x.bitmap"], ["bmp", f"{work}/red.png", f"{work}/y.jpg", "--force"],
                 ["png", f"{work}/a.rvx", f"{work}/noextension"]):
        result = pixprep(*args)
        assert result.returncode == 0 and not result.stderr, (args, result.stderr)


def test_an_indexed_png_that_imagemagick_reads_back_pixel_for_pixel(work):
    # Odd width, so the last byte of each row holds one pixel; rows of mixed colours.
    width, height = 161, 40
    indexes = [[(x // 3 + 5 * y + x * y // 7) % 16 for x in range(width)] for y in range(height)]
    with open(f"{work}/a.rvx", "wb") as f:
        f.write(clip_file(width, height, indexes))
    assert pixprep("png", f"{work}/a.rvx", f"{work}/a.png").returncode == 0
    assert pixprep("png", f"{work}/a.rvx", f"{work}/rgb.png", "--rgb").returncode == 0
    # The header: 4 bits a pixel, colour type 3 (palette); with --rgb 8 bits of type 2.
    for name, depth_and_type in (("a.png", (4, 3)), ("rgb.png", (8, 2))):
        assert tuple(open(f"{work}/{name}", "rb").read()[24:26]) == depth_and_type, name
    assert os.path.getsize(f"{work}/a.png") < os.path.getsize(f"{work}/rgb.png")
    for name in ("a.png", "rgb.png"):
        pixels = subprocess.run(["/usr/bin/convert", f"{work}/{name}", "-depth", "8", "rgb:-"], check=True,
                                capture_output=True).stdout
        expected = bytes(c for row in indexes for i in row for c in PALETTE_RGB[i])
        assert pixels == expected, name


@contextlib.contextmanager
def work_directory(build_dir):
    global BUILD
    BUILD = os.path.abspath(build_dir)
    with tempfile.TemporaryDirectory(prefix="pixprep-pictures-") as work:
        yield work


if __name__ == "__main__":
    main(fixture=work_directory)
