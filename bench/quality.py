#!/usr/bin/python3
"""The 16-colour rendering of pixprep beside ImageMagick's, netpbm's and a linear-light
Jarvis-Judice-Ninke diffusion, judged by measures none of them optimises.

Each picture is resized to at most 640 x 350 (square pixels, transparency over black) as a
24-bit PNG and given to every tool. Each result is measured against that PNG with:

  FLIP 1x, FLIP 2x  NVIDIA's FLIP (bench/flip.py, written from the paper) at 67 pixels per
                    degree, the mean of its error map; at 2x both pictures are first enlarged
                    to twice the size with each pixel a 2 x 2 block, as the window shows them.
  butteraugli       Debian's butteraugli (its single figure: the largest difference seen).
  tone              the signed mean L* difference after a Gaussian blur of sigma 3 pixels in
                    linear light: how much lighter (+) or darker (-) the result looks.
  off-hue           the share of pixels given a chromatic display colour (C* over 20) where the
                    picture is neutral (C* under 5) or of a hue more than 90 degrees away.
  Lab blur          the result and the picture in CIE Lab, blurred with sigma 1.5, normalised
                    RMSE by ImageMagick's compare: what pixprep's earlier search minimised
                    (kept to compare with the figures measured before).

Lower is better in every column but tone, where nearer zero is better.

  /usr/bin/python3 bench/quality.py --pixprep build/pixprep [--work DIR] [--runs N] [--jobs N] [PICTURE ...]

PICTURE is a file or an ImageMagick built-in (rose:, logo:, wizard:); without any, the set
below is used (files that are missing are skipped with a note; `scripts/deps.sh quality`
installs the packages they come from), with three flat-colour drawings this script draws
itself (lettering, a flat logo, pixel art). The picture already in the sixteen colours must
come out of pixprep unchanged: its row says whether it did. --runs N also times `pixprep bmp`
with each method on a picture of exactly 640 x 350, median of N runs.
"""
import argparse
import concurrent.futures
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flip  # noqa: E402

CONVERT = "/usr/bin/convert"
COMPARE = "/usr/bin/compare"
HERE = os.path.dirname(os.path.abspath(__file__))

# (kind, source). Kinds: photo, drawing, flat (flat-colour drawing or logo), exact (already
# in the sixteen colours: made from the source by mapping it to them without dithering).
# Sources ending in ":" other than ImageMagick's are drawn by this script (DRAWN below).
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
    ("flat", "/usr/share/icons/hicolor/256x256/apps/chromium.png"),
    ("flat", "lettering:"),
    ("flat", "flat-logo:"),
    ("flat", "pixel-art:"),
    ("exact", "logo:"),
]

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
# Flat-colour pictures drawn here: ImageMagick arguments that make each one.
DRAWN = {
    # Pure red lettering on white, anti-aliased: a foreign fringe shows at once.
    "lettering:": ["-size", "560x200", "xc:white", "-font", FONT, "-pointsize", "120", "-fill", "rgb(255,0,0)",
                   "-annotate", "+18+150", "pixnab"],
    # Navy, orange, teal and pink in flat areas with white letters.
    "flat-logo:": ["-size", "480x350", "xc:rgb(26,40,68)", "-fill", "rgb(240,140,40)", "-draw", "circle 150,160 150,50",
                   "-fill", "rgb(0,128,128)", "-draw", "rectangle 290,50 440,270", "-fill", "rgb(250,200,210)",
                   "-draw", "polygon 30,330 230,260 440,330", "-fill", "white", "-font", FONT, "-pointsize", "44",
                   "-annotate", "+300+335", "RVX"],
    # A 40 x 25 scene of a few flat colours, each pixel an 8 x 8 block.
    "pixel-art:": ["-size", "40x25", "xc:rgb(110,170,235)", "+antialias", "-fill", "rgb(60,160,60)",
                   "-draw", "rectangle 0,18 39,24", "-fill", "rgb(250,205,60)", "-draw", "circle 32,5 34,5",
                   "-fill", "rgb(150,95,55)", "-draw", "rectangle 6,11 15,18", "-fill", "rgb(200,50,40)",
                   "-draw", "polygon 4,11 11,5 17,11", "-fill", "rgb(40,30,30)", "-draw", "rectangle 9,14 11,18",
                   "-fill", "rgb(35,110,45)", "-draw", "circle 25,12 25,9", "-fill", "rgb(110,70,40)",
                   "-draw", "rectangle 24,14 25,18", "-scale", "800%"],
}

PALETTE = [(0, 0, 0), (170, 0, 0), (0, 170, 0), (170, 85, 0), (0, 0, 170), (170, 0, 170), (0, 170, 170),
           (85, 85, 85), (170, 170, 170), (255, 85, 85), (85, 255, 85), (255, 255, 85), (85, 85, 255),
           (255, 85, 255), (85, 255, 255), (255, 255, 255)]

PEERS = ["im_fs", "im_riemersma", "netpbm_fs", "jjn_linear"]
OURS = ["none", "fs", "default"]
COLUMNS = PEERS + OURS
TITLES = {"im_fs": "IM FS", "im_riemersma": "IM Riemersma", "netpbm_fs": "netpbm -fs", "jjn_linear": "JJN linear",
          "none": "pixprep none", "fs": "pixprep fs", "default": "pixprep default"}


def run(args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, **kwargs)


def read_picture(path):
    """Any picture as an array (height, width, 3) of sRGB values in [0, 1]."""
    data = run([CONVERT, path, "-depth", "8", "RGB:-"]).stdout
    size = run(["/usr/bin/identify", "-format", "%w %h", path], text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    return np.frombuffer(data, dtype=np.uint8).reshape(height, width, 3).astype(np.float64) / 255


def gaussian_blur(picture, sigma):
    radius = int(math.ceil(3 * sigma))
    x = np.arange(-radius, radius + 1)
    kernel = np.exp(-x * x / (2 * sigma * sigma))
    kernel /= kernel.sum()
    return flip.separable(picture, kernel, kernel)


def tone_error(reference, test):
    seen = [flip.linear_to_lab(gaussian_blur(flip.srgb_to_linear(p), 3.0))[..., 0] for p in (reference, test)]
    return float((seen[1] - seen[0]).mean())


def off_hue_share(reference, test):
    ref, out = (flip.linear_to_lab(flip.srgb_to_linear(p)) for p in (reference, test))
    ref_chroma, out_chroma = np.hypot(ref[..., 1], ref[..., 2]), np.hypot(out[..., 1], out[..., 2])
    hue_apart = np.abs(np.angle(np.exp(1j * (np.arctan2(out[..., 2], out[..., 1]) - np.arctan2(ref[..., 2], ref[..., 1])))))
    off = (out_chroma > 20) & ((ref_chroma < 5) | (hue_apart > math.pi / 2))
    return float(off.mean())


def butteraugli(reference_png, test_png):
    done = run(["/usr/bin/butteraugli", reference_png, test_png], text=True)
    return float(done.stdout.split()[0])


def lab_blur_error(reference_png, test_png, work):
    blurred = []
    for name, path in (("ref", reference_png), ("test", test_png)):
        out = os.path.join(work, name + "-lab.miff")
        run([CONVERT, path, "-colorspace", "Lab", "-blur", "0x1.5", out])
        blurred.append(out)
    # compare exits 1 when the pictures differ; the figure is on standard error.
    done = subprocess.run([COMPARE, "-metric", "RMSE", blurred[0], blurred[1], "null:"], capture_output=True, text=True)
    text = done.stderr.strip()
    return float(text[text.index("(") + 1:text.index(")")]) if "(" in text else float(text)


def render_all(pixprep, jjn, picture, palette_png, palette_ppm, work):
    results = {}
    for name, method in (("im_fs", "FloydSteinberg"), ("im_riemersma", "Riemersma")):
        out = os.path.join(work, name + ".png")
        run([CONVERT, picture, "-dither", method, "-remap", palette_png, "PNG24:" + out])
        results[name] = out
    ppm = os.path.join(work, "in.ppm")
    run([CONVERT, picture, "-strip", ppm])
    out = os.path.join(work, "netpbm_fs.ppm")
    with open(out, "wb") as f:
        f.write(run(["pnmremap", "-fs", "-mapfile=" + palette_ppm, ppm]).stdout)
    results["netpbm_fs"] = out
    out = os.path.join(work, "jjn_linear.ppm")
    run([jjn, palette_ppm, ppm, out])
    results["jjn_linear"] = out
    for name, option in (("none", ["--dither=none"]), ("fs", ["--dither=fs"]), ("default", [])):
        bmp = os.path.join(work, "pixprep_" + name + ".bmp")
        run([pixprep, "bmp", picture, bmp, *option])
        results[name] = bmp
    for name in list(results):
        png = os.path.join(work, name + "-result.png")
        run([CONVERT, results[name], "PNG24:" + png])
        results[name] = png
    return results


def measure(job):
    index, kind, source, options, palette_png, palette_ppm, jjn = job
    work = os.path.join(options.work, f"picture-{index}")
    os.makedirs(work, exist_ok=True)
    picture = os.path.join(work, "in.png")
    made = DRAWN.get(source, [source])
    run([CONVERT, *made, "-resize", "640x350>", "-background", "black", "-alpha", "remove", "-alpha", "off",
         "-depth", "8", "PNG24:" + picture])
    if kind == "exact":
        run([CONVERT, picture, "-dither", "None", "-remap", palette_png, "PNG24:" + picture])
    results = render_all(options.pixprep, jjn, picture, palette_png, palette_ppm, work)
    reference = read_picture(picture)
    figures = {}
    for name, path in results.items():
        test = read_picture(path)
        twice = [np.repeat(np.repeat(p, 2, axis=0), 2, axis=1) for p in (reference, test)]
        figures[name] = {
            "flip1": flip.flip(reference, test),
            "flip2": flip.flip(*twice),
            "butteraugli": butteraugli(picture, path),
            "tone": tone_error(reference, test),
            "off_hue": off_hue_share(reference, test),
            "lab_blur": lab_blur_error(picture, path, work),
        }
    label = source if source.endswith(":") else "/".join(source.split("/")[-3:]) if "grub" in source else os.path.basename(source)
    if kind == "exact":
        same = np.array_equal(reference, read_picture(results["default"]))
        label += " (in the 16 colours: " + ("unchanged" if same else "changed") + ")"
    size = f"{reference.shape[1]}x{reference.shape[0]}"
    return label, kind, size, figures


METRICS = [("flip1", "FLIP at 1x", "{:.4f}"), ("flip2", "FLIP at 2x", "{:.4f}"), ("butteraugli", "butteraugli", "{:.2f}"),
           ("tone", "tone error (L*, + lighter)", "{:+.2f}"), ("off_hue", "off-hue pixels", "{:.2%}"),
           ("lab_blur", "Lab blur RMSE (what the earlier search minimised)", "{:.5f}")]


def print_tables(rows):
    for key, title, form in METRICS:
        ratio = key in ("flip1", "flip2", "butteraugli", "lab_blur")
        print(f"\n{title}\n")
        print("| picture | kind | size | " + " | ".join(TITLES[c] for c in COLUMNS) + " |" +
              (" default / best peer |" if ratio else ""))
        print("|---" * (3 + len(COLUMNS) + (1 if ratio else 0)) + "|")
        for label, kind, size, figures in rows:
            line = f"| {label} | {kind} | {size} | " + " | ".join(form.format(figures[c][key]) for c in COLUMNS) + " |"
            if ratio:
                best = min(figures[p][key] for p in PEERS)
                line += f" {figures['default'][key] / best:.3f} |" if best > 0 else " - |"
            print(line)
        if ratio:
            ratios = [f["default"][key] / min(f[p][key] for p in PEERS) for _, kind, _, f in rows
                      if kind != "exact" and min(f[p][key] for p in PEERS) > 0]
            if ratios:
                mean = math.exp(sum(math.log(r) for r in ratios) / len(ratios))
                wins = sum(r < 1 for r in ratios)
                print(f"\ngeometric mean of default / best peer: {mean:.3f}; best on {wins} of {len(ratios)}")
    print_goals(rows)


def print_goals(rows):
    measured = [(label, kind, f) for label, kind, _, f in rows if kind != "exact"]

    def ratio(f, key):
        return f["default"][key] / min(f[p][key] for p in PEERS)

    flip2 = [ratio(f, "flip2") for _, _, f in measured]
    goals = [
        ("FLIP at 2x at most 0.9x the best peer on every picture", all(r <= 0.9 for r in flip2),
         f"worst {max(flip2):.3f}"),
        ("FLIP at 2x geometric mean at most 0.8x", math.exp(sum(map(math.log, flip2)) / len(flip2)) <= 0.8,
         f"{math.exp(sum(map(math.log, flip2)) / len(flip2)):.3f}"),
        ("FLIP at 1x at most 0.9x the best peer on every picture",
         all(ratio(f, "flip1") <= 0.9 for _, _, f in measured), f"worst {max(ratio(f, 'flip1') for _, _, f in measured):.3f}"),
        ("tone error within 1.0 L* on every picture", all(abs(f["default"]["tone"]) <= 1.0 for _, _, f in measured),
         f"worst {max((f['default']['tone'] for _, _, f in measured), key=abs):+.2f}"),
        ("off-hue pixels no more than Floyd-Steinberg's (pixprep fs) on every picture",
         all(f["default"]["off_hue"] <= f["fs"]["off_hue"] for _, _, f in measured),
         ", ".join(label for label, _, f in measured if f["default"]["off_hue"] > f["fs"]["off_hue"]) or "all"),
        ("never worse than --dither=fs on a flat-colour drawing (FLIP 1x and 2x)",
         all(f["default"][k] <= f["fs"][k] for _, kind, f in measured if kind == "flat" for k in ("flip1", "flip2")),
         ", ".join(label for label, kind, f in measured if kind == "flat" and
                   any(f["default"][k] > f["fs"][k] for k in ("flip1", "flip2"))) or "all"),
    ]
    print("\n| goal | met | figure |\n|---|---|---|")
    for goal, met, figure in goals:
        print(f"| {goal} | {'yes' if met else 'no'} | {figure} |")


def time_screen_picture(pixprep, work, runs):
    """Median seconds of `pixprep bmp` with each method on a 640 x 350 picture."""
    source = "/usr/share/backgrounds/mate/nature/LadyBird.jpg"
    source = source if os.path.exists(source) else "rose:"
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pixprep", required=True)
    parser.add_argument("--work")
    parser.add_argument("--runs", type=int, default=0)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("pictures", nargs="*")
    options = parser.parse_args()
    options.pixprep = os.path.abspath(options.pixprep)
    options.work = os.path.abspath(options.work or tempfile.mkdtemp(prefix="pixprep-quality-"))
    os.makedirs(options.work, exist_ok=True)
    palette_ppm = os.path.join(options.work, "palette.ppm")
    with open(palette_ppm, "wb") as f:
        f.write(b"P6 16 1 255\n" + bytes(c for colour in PALETTE for c in colour))
    palette_png = os.path.join(options.work, "palette.png")
    run([CONVERT, palette_ppm, "PNG24:" + palette_png])
    jjn = os.path.join(options.work, "jjn_linear")
    run(["c++", "-std=c++20", "-O2", os.path.join(HERE, "jjn_linear.cpp"), "-o", jjn])

    pictures = [("given", p) for p in options.pictures] or DEFAULT_SET
    jobs = []
    for index, (kind, source) in enumerate(pictures):
        if source.endswith(":") or os.path.exists(source):
            jobs.append((index, kind, source, options, palette_png, palette_ppm, jjn))
        else:
            print(f"note: {source} is missing, skipped", file=sys.stderr)
    with concurrent.futures.ProcessPoolExecutor(max_workers=options.jobs) as pool:
        rows = list(pool.map(measure, jobs))
    print_tables(rows)
    if options.runs:
        time_screen_picture(options.pixprep, options.work, options.runs)


if __name__ == "__main__":
    main()
