#!/usr/bin/python3
"""A variant of pixprep's default rendering judged against the peers of one earlier run of
bench/quality.py, so that settings can be compared side by side on the same peer figures
(netpbm's random start does not move them) without rendering the peers again.

  /usr/bin/python3 bench/quality.py --pixprep build/pixprep --work DIR
  /usr/bin/python3 bench/quality_variant.py --work DIR --pixprep VARIANT [--half even|odd] [--verbose]

Each picture's in.png in DIR is rendered again by VARIANT's `pixprep bmp` and measured with
quality.py's own measures; the peers' and `--dither=fs`'s figures are measured once from
their results in DIR and kept there (peers.json). Prints the geometric means of default /
best peer (FLIP 1x, FLIP 2x, butteraugli) and what breaks a goal: pictures over 0.9x, the
tone error over 0.6 L*, more off-hue pixels than Floyd-Steinberg, a flat-colour drawing
worse than `--dither=fs`. --half even / odd takes the pictures in even / odd places of the
set (counting from 0), the halves that choices are made on and confirmed on.
"""
import argparse
import concurrent.futures
import json
import math
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flip  # noqa: E402
import quality  # noqa: E402

RATIOS = ("flip1", "flip2", "butteraugli")


def figures_of(reference_png, test_png):
    reference, test = quality.read_picture(reference_png), quality.read_picture(test_png)
    twice = [np.repeat(np.repeat(p, 2, axis=0), 2, axis=1) for p in (reference, test)]
    return {"flip1": flip.flip(reference, test), "flip2": flip.flip(*twice),
            "butteraugli": quality.butteraugli(reference_png, test_png),
            "tone": quality.tone_error(reference, test), "off_hue": quality.off_hue_share(reference, test)}


def peer_figures(folder):
    kept = os.path.join(folder, "peers.json")
    if os.path.exists(kept):
        with open(kept) as f:
            return json.load(f)
    figures = {name: figures_of(os.path.join(folder, "in.png"), os.path.join(folder, name + "-result.png"))
               for name in quality.PEERS + ["fs"]}
    with open(kept, "w") as f:
        json.dump(figures, f)
    return figures


def measure(job):
    folder, pixprep = job
    bmp, png = os.path.join(folder, "variant.bmp"), os.path.join(folder, "variant.png")
    quality.run([pixprep, "bmp", os.path.join(folder, "in.png"), bmp])
    quality.run([quality.CONVERT, bmp, "PNG24:" + png])
    return peer_figures(folder), figures_of(os.path.join(folder, "in.png"), png)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--work", required=True)
    parser.add_argument("--pixprep", required=True)
    parser.add_argument("--half", choices=("even", "odd"))
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("--verbose", action="store_true")
    options = parser.parse_args()
    # The set's pictures in order, less the one already in the sixteen colours (its own check).
    places = [i for i, (kind, _) in enumerate(quality.DEFAULT_SET) if kind != "exact"]
    if options.half:
        places = places[0 if options.half == "even" else 1::2]
    folders = [os.path.join(options.work, f"picture-{i}") for i in places]
    pixprep = os.path.abspath(options.pixprep)
    with concurrent.futures.ProcessPoolExecutor(max_workers=options.jobs) as pool:
        rows = list(pool.map(measure, [(folder, pixprep) for folder in folders]))
    ratios = {key: [] for key in RATIOS}
    broken = []
    for place, (peers, ours) in zip(places, rows):
        kind, source = quality.DEFAULT_SET[place]
        name = source if source.endswith(":") else source.split("/")[-3] if "grub" in source else os.path.basename(source)
        ratio = {key: ours[key] / min(peers[p][key] for p in quality.PEERS) for key in RATIOS}
        for key in RATIOS:
            ratios[key].append(ratio[key])
        for key, size in (("flip1", "1x"), ("flip2", "2x")):
            if ratio[key] > 0.9:
                broken.append(f"{name} {size} {ratio[key]:.3f}")
        if abs(ours["tone"]) > 0.6:
            broken.append(f"{name} tone {ours['tone']:+.2f}")
        if ours["off_hue"] > peers["fs"]["off_hue"]:
            broken.append(f"{name} off-hue {ours['off_hue']:.3%} (fs {peers['fs']['off_hue']:.3%})")
        if kind == "flat" and any(ours[k] > peers["fs"][k] for k in ("flip1", "flip2")):
            broken.append(f"{name} worse than --dither=fs")
        if options.verbose:
            print(f"{name}: FLIP 1x {ratio['flip1']:.3f}, 2x {ratio['flip2']:.3f}, "
                  f"butteraugli {ratio['butteraugli']:.3f}, tone {ours['tone']:+.2f}")
    means = {key: math.exp(sum(map(math.log, values)) / len(values)) for key, values in ratios.items()}
    print(f"FLIP 1x {means['flip1']:.4f}, FLIP 2x {means['flip2']:.4f}, butteraugli {means['butteraugli']:.4f} "
          f"({len(places)} pictures)")
    for line in broken:
        print("  " + line)


if __name__ == "__main__":
    main()
