"""The converter in its window, measured: the confirmation delay, processor use while it polls
with nothing happening, and its peak memory over a session of several clips. Runs the normal
build's pixnab on the sample picture under an Xvfb of its own (tests/e2e's harness).

    python3 bench/pixnab_session.py --build-dir build [--runs 5]

Confirmation delay, two ways:
  - held from the start: the anchoring press is held; the band confirms by itself at pass
    10,000. Reported: the wall time from the press until the first screenshot showing the
    name prompt (an upper bound: it includes presenting the text screen and the screenshot's
    own latency), and until the last one without it (a lower bound).
  - a ladder of clicks: after an anchoring click, short clicks every 25 ms from 0.30 s on;
    the first one the program accepts (the name prompt appears) brackets the delay between
    the release of the click before it and its own press."""

import argparse
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from converter import Converter  # noqa: E402
from harness import Session  # noqa: E402
from screen_reading import read_text_screen  # noqa: E402


def prompt_shown(converter):
    lines = read_text_screen(converter.app.screenshot(), converter.font, rows=[1])
    return lines[0].startswith("Filename :")


def finish(converter, name):
    converter.app.type(name)
    converter.app.key("Return")
    converter.wait_for_text(lambda lines: "press any key to continue_" in lines, what="the summary")
    converter.continue_after_summary()
    time.sleep(0.3)  # the picture drawn again


def held_from_the_start(converter, anchor, name):
    converter.move(*anchor)
    pressed = time.monotonic()
    converter.down()
    time.sleep(0.05)  # the press seen at the anchor, before the move
    converter.move(anchor[0] + 40, anchor[1] + 30)
    last_without = pressed
    while not prompt_shown(converter):
        last_without = time.monotonic()
        if last_without - pressed > 5:
            raise SystemExit("no prompt 5 s after the press: " + "\n".join(converter.text()))
    shown = time.monotonic()
    converter.up()
    finish(converter, name)
    return last_without - pressed, shown - pressed


def click_ladder(converter, anchor, name, first=0.30, step=0.025):
    converter.move(*anchor)
    pressed = time.monotonic()
    converter.down()
    time.sleep(0.05)
    converter.move(anchor[0] + 50, anchor[1] + 20)
    converter.up()
    released_before = 0.0
    at = first
    while at < 2.0:
        delay = pressed + at - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        down = time.monotonic() - pressed
        converter.down()
        time.sleep(0.01)
        converter.up()
        up = time.monotonic() - pressed
        time.sleep(0.03)
        if prompt_shown(converter):
            finish(converter, name)
            return released_before, down
        released_before = up
        at += step
    raise SystemExit("no click was accepted within 2 s: " + "\n".join(converter.text()))


def peak_memory_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()
    sample = os.path.join(os.path.abspath(options.build_dir), "samples", "sample.bmp")
    session = Session(options.build_dir)
    try:
        with tempfile.TemporaryDirectory() as directory:
            converter = Converter(session, sample, directory)
            converter.move(600, 20)
            time.sleep(0.5)

            waiting = converter.app.cpu_share(3.0)
            # A band, the pointer then left alone.
            converter.move(100, 100)
            converter.down()
            converter.move(200, 150)
            converter.up()
            time.sleep(0.2)
            banding = converter.app.cpu_share(3.0)
            converter.down(3)
            converter.up(3)
            time.sleep(0.2)

            held = [held_from_the_start(converter, (50 + 10 * i, 60), f"held{i}") for i in range(options.runs)]
            ladder = [click_ladder(converter, (300 + 10 * i, 60), f"ladder{i}") for i in range(options.runs)]
            peak = peak_memory_kib(converter.app.process.pid)
            converter.escape()

        print(f"processor, waiting:                {100 * waiting:5.1f} % of a core")
        print(f"processor, band with pointer still: {100 * banding:5.1f} % of a core")
        print("confirmation held from the start (s, not yet / shown):",
              ", ".join(f"{a:.3f}/{b:.3f}" for a, b in held))
        print(f"  median {statistics.median(a for a, _ in held):.3f} .. {statistics.median(b for _, b in held):.3f}")
        print("confirmation by clicks (s, last refused release / first accepted press):",
              ", ".join(f"{a:.3f}/{b:.3f}" for a, b in ladder))
        print(f"  median {statistics.median(a for a, _ in ladder):.3f} .. {statistics.median(b for _, b in ladder):.3f}")
        print(f"peak memory over the session ({2 * options.runs} clips): {peak / 1024:.1f} MiB")
    finally:
        session.close()


if __name__ == "__main__":
    main()
