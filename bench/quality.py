#!/usr/bin/env python3
"""The 16-colour rendering of pixprep beside ImageMagick's and netpbm's, on pictures Debian
packages ship and ImageMagick's built-in ones.

Each picture is resized to at most 640 x 350 (square pixels, transparency over black) as a
24-bit PNG and given to every tool. The error of a result: the result and that PNG both in
CIE Lab, both blurred with a Gaussian of sigma 1.5 pixels, and the normalised RMSE between
them as ImageMagick's compare gives it. Lower is better.

  python3 bench/quality.py --pixprep build/pixprep [--work DIR] [--runs N] [PICTURE ...]

PICTURE is a file or an ImageMagick built-in (rose:, logo:, wizard:); without any, the set
below is used (the files that are missing are skipped with a note; `scripts/deps.sh quality`
installs the packages they come from). The picture already in the sixteen colours must come
out of pixprep unchanged: its row says whether it did, pixel for pixel. --runs N also times
`pixprep bmp` on each picture, median of N runs, and after the table on a picture of exactly
640 x 350 (the first photograph file of the set stretched to it) with each method.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

CONVERT = "/usr/bin/convert"
COMPARE = "/usr/bin/compare"

# (kind, source). Kinds: photo, drawing, flat (flat-colour drawing), exact (already in the
# sixteen colours: made from the source by mapping it to them without dithering).
DEFAULT_SET = [
    ("photo", "rose:"),
    ("photo", "/usr/share/backgrounds/mate/nature/LadyBird.jpg"),
    ("photo", "/usr/share/backgrounds/mate/nature/YellowFlower.jpg"),
    ("photo", "/usr/share/backgrounds/mate/nature/Storm.jpg"),
    ("photo", "/usr/share/backgrounds/mate/nature/Dune.jpg"),
    ("photo", "/usr/share/backgrounds/mate/nature/GreenMeadow.jpg"),
    ("photo", "/usr/share/backgrounds/mate/nature/Aqua.jpg"),
    ("photo", "/usr/share/backgrounds/mate/abstract/Elephants.jpg"),
    ("drawing", "wizard:"),
    ("drawing", "/usr/share/backgrounds/mate/abstract/Flow.png"),
    ("drawing", "/usr/share/desktop-base/homeworld-theme/grub/grub-4x3.png"),
    ("drawing", "/usr/share/desktop-base/emerald-theme/grub/grub-4x3.png"),
    ("drawing", "/usr/share/backgrounds/mate/abstract/Waves.png"),
    ("flat", "logo:"),
    ("flat", "/usr/share/desktop-base/debian-logos/logo-256.png"),
    ("flat", "/usr/share/desktop-base/debian-logos/logo-text-version-256.png"),
    ("flat", "/usr/share/backgrounds/mate/desktop/MATE-Stripes-Light.png"),
    ("flat", "/usr/share/backgrounds/mate/desktop/Stripes.png"),
    ("exact", "logo:"),
]

PALETTE = [(0, 0, 0), (170, 0, 0), (0, 170, 0), (170, 85, 0), (0, 0, 170), (170, 0, 170), (0, 170, 170),
           (85, 85, 85), (170, 170, 170), (255, 85, 85), (85, 255, 85), (255, 255, 85), (85, 85, 255),
           (255, 85, 255), (85, 255, 255), (255, 255, 255)]


def run(args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, **kwargs)


def error_of(reference_miff, result, work):
    blurred = os.path.join(work, "result.miff")
    run([CONVERT, result, "-colorspace", "Lab", "-blur", "0x1.5", blurred])
    # compare exits 1 when the pictures differ; the figure is on standard error.
    done = subprocess.run([COMPARE, "-metric", "RMSE", reference_miff, blurred, "null:"], capture_output=True,
                          text=True)
    text = done.stderr.strip()
    return float(text[text.index("(") + 1:text.index(")")]) if "(" in text else float(text)


def peers(picture, palette_png, palette_ppm, work):
    results = {}
    for name, method in (("im_fs", "FloydSteinberg"), ("im_riemersma", "Riemersma")):
        out = os.path.join(work, name + ".png")
        run([CONVERT, picture, "-dither", method, "-remap", palette_png, "PNG24:" + out])
        results[name] = out
    ppm = os.path.join(work, "in.ppm")
    run([CONVERT, picture, ppm])
    out = os.path.join(work, "netpbm_fs.ppm")
    with open(out, "wb") as f:
        f.write(run(["pnmremap", "-fs", "-mapfile=" + palette_ppm, ppm]).stdout)
    results["netpbm_fs"] = out
    return results


def pixprep_results(pixprep, picture, work, runs):
    results, seconds = {}, None
    for name, option in (("none", "--dither=none"), ("fs", "--dither=fs"), ("default", None)):
        bmp = os.path.join(work, "pixprep_" + name + ".bmp")
        command = [pixprep, "bmp", picture, bmp] + ([option] if option else [])
        times = []
        for _ in range(max(1, runs if option is None else 1)):
            start = time.perf_counter()
            run(command)
            times.append(time.perf_counter() - start)
        if option is None and runs:
            seconds = statistics.median(times)
        png = os.path.join(work, "pixprep_" + name + ".png")
        run([CONVERT, bmp, "PNG24:" + png])
        results[name] = png
    return results, seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pixprep", required=True)
    parser.add_argument("--work")
    parser.add_argument("--runs", type=int, default=0)
    parser.add_argument("pictures", nargs="*")
    options = parser.parse_args()
    work = options.work or tempfile.mkdtemp(prefix="pixprep-quality-")
    os.makedirs(work, exist_ok=True)
    palette_ppm = os.path.join(work, "palette.ppm")
    with open(palette_ppm, "wb") as f:
        f.write(b"P6 16 1 255\n" + bytes(c for colour in PALETTE for c in colour))
    palette_png = os.path.join(work, "palette.png")
    run([CONVERT, palette_ppm, "PNG24:" + palette_png])

    pictures = [("given", p) for p in options.pictures] or DEFAULT_SET
    columns = ["im_fs", "im_riemersma", "netpbm_fs", "none", "fs", "default"]
    print("| picture | kind | size | IM FS | IM Riemersma | netpbm -fs | pixprep none | pixprep fs | pixprep default |"
          " default / best peer |" + (" default time |" if options.runs else ""))
    print("|---" * (10 + (1 if options.runs else 0)) + "|")
    for kind, source in pictures:
        if not source.endswith(":") and not os.path.exists(source):
            print(f"note: {source} is missing, skipped", file=sys.stderr)
            continue
        picture = os.path.join(work, "in.png")
        run([CONVERT, source, "-resize", "640x350>", "-background", "black", "-alpha", "remove", "-alpha", "off",
             "-depth", "8", "PNG24:" + picture])
        if kind == "exact":
            run([CONVERT, picture, "-dither", "None", "-remap", palette_png, "PNG24:" + picture])
        size = run(["/usr/bin/identify", "-format", "%wx%h", picture], text=True).stdout
        reference = os.path.join(work, "in.miff")
        run([CONVERT, picture, "-colorspace", "Lab", "-blur", "0x1.5", reference])
        results = peers(picture, palette_png, palette_ppm, work)
        ours, seconds = pixprep_results(options.pixprep, picture, work, options.runs)
        results.update(ours)
        errors = {name: error_of(reference, results[name], work) for name in columns}
        best_peer = min(errors[n] for n in ("im_fs", "im_riemersma", "netpbm_fs"))
        ratio = errors["default"] / best_peer if best_peer > 0 else (0.0 if errors["default"] == 0 else float("inf"))
        label = source if source.endswith(":") else "/".join(source.split("/")[-3:]) if "grub" in source else os.path.basename(source)
        if kind == "exact":
            # compare's AE metric: the number of pixels that differ, on standard error.
            differ = subprocess.run([COMPARE, "-metric", "AE", picture, results["default"], "null:"],
                                    capture_output=True, text=True).stderr.strip()
            label += " (in the 16 colours: " + ("unchanged" if differ == "0" else differ + " pixels changed") + ")"
        row = f"| {label} | {kind} | {size} | " + " | ".join(f"{errors[n]:.5f}" for n in columns)
        row += f" | {ratio:.3f} |"
        if options.runs:
            row += f" {seconds * 1000:.0f} ms |"
        print(row, flush=True)
    if options.runs:
        time_screen_picture(options.pixprep, pictures, work, options.runs)


def time_screen_picture(pixprep, pictures, work, runs):
    """Median seconds of `pixprep bmp` with each method on a 640 x 350 picture."""
    candidates = [p for kind, p in pictures if kind in ("photo", "given")]
    source = next((p for p in candidates if os.path.exists(p)), candidates[0] if candidates else "rose:")
    picture = os.path.join(work, "screen.png")
    run([CONVERT, source, "-resize", "640x350!", "-depth", "8", "PNG24:" + picture])
    figures = []
    for name, option in (("default", []), ("fs", ["--dither=fs"]), ("none", ["--dither=none"])):
        times = []
        for _ in range(runs):
            start = time.perf_counter()
            run([pixprep, "bmp", picture, os.path.join(work, "screen.bmp"), *option])
            times.append(time.perf_counter() - start)
        figures.append(f"{name} {statistics.median(times) * 1000:.0f} ms")
    print(f"\n640 x 350 ({os.path.basename(source)} stretched), median of {runs}: " + ", ".join(figures))


if __name__ == "__main__":
    main()
