"""Peak memory and time of pixprep reading pictures with --fit, side by side with ImageMagick
(convert -resize, the peer that reads the same files) on the same inputs, made here: a tall
RLE8 bitmap of 1 x 33,554,432, a 5792 x 5792 PNG, and 48-megapixel JPEGs, baseline and
progressive. Medians of several runs taken in turn; peak memory is each program's own
ru_maxrss, taken by the build's probes/peak_probe (forked from Python, a child would count the
interpreter's copy it starts as).

Usage: python3 bench/reading_memory.py BUILD_DIR [--runs N]  (a build with the tests)"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from test_pixprep_pictures import tall_rle8_bmp, write_png  # noqa: E402


def write_jpeg(path, width, height, progressive):
    """A 48-megapixel photograph-like gradient, sent to netpbm's pnmtojpeg row by row."""
    with open(path, "wb") as out:
        encoder = subprocess.Popen(["pnmtojpeg", *(["--progressive"] if progressive else [])],
                                   stdin=subprocess.PIPE, stdout=out)
        encoder.stdin.write(b"P6\n%d %d\n255\n" % (width, height))
        for y in range(height):
            encoder.stdin.write(bytes(c for x in range(0, width, 8)
                                      for c in (x * 255 // width, y * 255 // height, (x * y) % 256)) * 8)
        encoder.stdin.close()
        assert encoder.wait() == 0


PROBE = None


def measure(command):
    """(seconds, peak MiB, exit status) of one run."""
    started = time.monotonic()
    result = subprocess.run([PROBE, *command], capture_output=True, text=True)
    elapsed = time.monotonic() - started
    peak = int(result.stdout.split("peak_kib ")[-1].split()[0])
    return elapsed, peak / 1024, result.returncode


def cells(runs):
    """Median peak and time, or the refusal (ImageMagick's policy limits refuse some)."""
    failed = [r[2] for r in runs if r[2] != 0]
    if failed:
        return f"refused (status {failed[0]})", "-"
    return f"{statistics.median(r[1] for r in runs):.0f}", f"{statistics.median(r[0] for r in runs):.2f}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()
    global PROBE
    pixprep = os.path.join(os.path.abspath(options.build), "pixprep")
    PROBE = os.path.join(os.path.abspath(options.build), "probes", "peak_probe")
    with tempfile.TemporaryDirectory(prefix="reading-memory-") as work:
        inputs = {
            "tall RLE8 bitmap 1 x 33554432": f"{work}/tall.bmp",
            "PNG 5792 x 5792": f"{work}/square.png",
            "baseline JPEG 8000 x 6000": f"{work}/baseline.jpg",
            "progressive JPEG 8000 x 6000": f"{work}/progressive.jpg",
        }
        tall_rle8_bmp(inputs["tall RLE8 bitmap 1 x 33554432"], 33_554_432)
        write_png(inputs["PNG 5792 x 5792"], 5792, 5792, lambda y: bytes(5792 * 3) if y % 2 else b"\x80" * (5792 * 3))
        write_jpeg(inputs["baseline JPEG 8000 x 6000"], 8000, 6000, False)
        write_jpeg(inputs["progressive JPEG 8000 x 6000"], 8000, 6000, True)
        print(f"| input | file | pixprep peak MiB | pixprep s | convert peak MiB | convert s |")
        print("|---|---|---|---|---|---|")
        for name, path in inputs.items():
            ours, theirs = [], []
            for _ in range(options.runs):
                ours.append(measure([pixprep, "bmp", "--fit", "--dither=none", path, f"{work}/out.bmp"]))
                theirs.append(measure(["/usr/bin/convert", path, "-resize", "640x350", f"BMP3:{work}/peer.bmp"]))
            size = os.path.getsize(path)
            print(f"| {name} | {size / 1024:.0f} KiB | {' | '.join(cells(ours))} | {' | '.join(cells(theirs))} |")


if __name__ == "__main__":
    main()
