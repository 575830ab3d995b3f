"""Presentation and pacing of the converter in its window, side by side with the floor the
window system itself sets: `bench/minimal_sdl follow`, a grey window in which a red outline
follows the pointer, sending only the changed edges and blocking in SDL's event wait.

    python3 bench/presentation.py --build-dir build --minimal build-ffe/bench/minimal_sdl \
        [--series 3] [--seconds 10] [--idle-seconds 30] [--moves 60] [--confirmations 5] \
        [--before OTHER_BUILD_DIR]

Under an Xvfb of its own (1920 x 1080, no window manager), for each program in turn, in each
series (the figures are medians over the series):
  - waiting: the picture shown, nothing happening (the converter: no band);
  - anchored: a band drawn, the pointer left still (the minimal program has no such state);
  - move to outline: the pointer warped by the X server itself, 200 ms apart, then one pixel
    of the new outline's edge (left of the corner, clear of the pointer) read with XGetImage
    until it is red; median and 90th percentile of the moves;
  - dragging: the pointer warped every 10 ms (about 100 moves a second) in a band, in the
    1280 x 960 window and in the window made 1920 x 1080 at the screen's corner (what full
    screen gives; nobody carries out a full-screen request without a window manager).
Processor use is read from /proc for the program (all its threads) and for Xvfb; wake-ups
are the program's context switches (voluntary and not, all threads) a second, and of them the
preemptions (not voluntary) are told apart. /proc counts in ticks of 10 ms, so the two idle
states (waiting, anchored) are measured for longer (--idle-seconds): 30 s tell 0.03 % of a
core from none.

Then the converter's confirmation delay, held from the anchoring press until the text screen
replaces the picture (the window's top-left pixel turns black), with the pointer still and
with it moving about 180 times a second, on the machine as it is and with every core busy
(one spinning process per core for the length of those runs)."""

import argparse
import glob
import multiprocessing
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from converter import Converter, first_pass_colour  # noqa: E402
from harness import ScreenProbe, Session, wait_until  # noqa: E402
from pictures import PALETTE_RGB, Picture, write_bmp  # noqa: E402
from screen_reading import window_point  # noqa: E402

GREY, RED, BLACK = PALETTE_RGB[7], PALETTE_RGB[1], (0, 0, 0)
PICTURE = Picture(640, 350, lambda x, y: 7)
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def context_switches(pid):
    """All the program's context switches, and of them those where it was preempted rather than
    went to sleep (the X server woken onto its core, for instance)."""
    total = preempted = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
                    if line.startswith("nonvoluntary_ctxt_switches"):
                        preempted += int(line.split()[1])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total, preempted


def measure(pid, server_pid, seconds, during=None):
    """Share of a core for the program and the X server, the program's wake-ups a second and,
    of them, its preemptions a second, over `seconds` of wall time; during(deadline), if given,
    runs meanwhile (else a sleep)."""
    used, served, switches = cpu_seconds(pid), cpu_seconds(server_pid), context_switches(pid)
    started = time.monotonic()
    if during:
        during(started + seconds)
    else:
        time.sleep(seconds)
    elapsed = time.monotonic() - started
    after = context_switches(pid)
    return ((cpu_seconds(pid) - used) / elapsed, (cpu_seconds(server_pid) - served) / elapsed,
            (after[0] - switches[0]) / elapsed, (after[1] - switches[1]) / elapsed)


class Subject:
    """One program in its window: where its outline's corner and edge are for a move."""

    def __init__(self, name, app, window, to_window, edge_offset):
        self.name, self.app, self.window = name, app, window
        self.to_window = to_window  # picture point -> window point at 1280 x 960
        self.edge_offset = edge_offset  # picture pixels left of the corner: the outline only


def start_minimal(session, path):
    app = session.launch(path, "follow")
    window = app.window()
    return Subject("minimal_sdl follow", app, window, lambda x, y: (x, y), 12)


def start_converter(session, directory, name="pixnab", build_dir=None):
    ours = session.build_dir
    session.build_dir = build_dir or ours  # another build's pixnab, on the same X server
    try:
        converter = Converter(session, write_bmp(os.path.join(directory, "grey.bmp"), PICTURE), directory)
    finally:
        session.build_dir = ours
    converter.move(600, 20)
    converter.wait_for_picture(first_pass_colour(PICTURE), what="the first pass")
    return Subject(name, converter.app, converter.window, window_point, 6)


def corners(subject):
    """Corners far enough from each other that the new edge pixel was never red before."""
    if subject.name.startswith("pixnab"):
        return [(200 + 17 * (k % 12), 150 + 11 * (k % 12)) for k in range(1000)]
    return [(400 + 34 * (k % 12), 420 + 30 * (k % 12)) for k in range(1000)]


def anchor(subject, probe):
    if not subject.name.startswith("pixnab"):
        return
    probe.warp(subject.window, *subject.to_window(100, 80))
    time.sleep(0.1)
    probe.button(1, True)
    probe.button(1, False)
    time.sleep(0.1)


def move_to_outline(subject, probe, moves):
    times = []
    for corner in corners(subject)[:moves]:
        edge = subject.to_window(corner[0] - subject.edge_offset, corner[1])
        probe.warp(subject.window, *subject.to_window(*corner))
        moved = time.monotonic()
        while probe.pixel(subject.window, *edge) != RED:
            if time.monotonic() - moved > 2:
                raise SystemExit(f"{subject.name}: no outline at {corner}")
        times.append(time.monotonic() - moved)
        time.sleep(0.2)
    times.sort()
    return statistics.median(times) * 1000, times[int(0.9 * (len(times) - 1))] * 1000


def drag(subject, probe, window_size):
    """Warps every 10 ms across the band's area until the deadline."""
    width, height = window_size
    scale_x, scale_y = width / 1280, height / 960

    def run(deadline):
        step = 0
        next_move = time.monotonic()
        while next_move < deadline:
            x, y = corners(subject)[step % 24]
            wx, wy = subject.to_window(x, y)
            probe.warp(subject.window, int(wx * scale_x), int(wy * scale_y))
            step += 1
            next_move += 0.01
            pause = next_move - time.monotonic()
            if pause > 0:
                time.sleep(pause)
    return run


def series_of(subject, probe, server_pid, options):
    pid = subject.app.process.pid
    figures = {}
    time.sleep(0.5)
    figures["waiting"] = measure(pid, server_pid, options.idle_seconds)
    anchor(subject, probe)
    if subject.name.startswith("pixnab"):
        figures["anchored, pointer still"] = measure(pid, server_pid, options.idle_seconds)
    figures["move to outline"] = move_to_outline(subject, probe, options.moves)
    figures["dragging, 1280 x 960"] = measure(pid, server_pid, options.seconds, drag(subject, probe, (1280, 960)))
    subject.app.xdotool("windowmove", subject.window, 0, 0)
    subject.app.resize(1920, 1080)
    time.sleep(0.3)
    figures["dragging, 1920 x 1080"] = measure(pid, server_pid, options.seconds, drag(subject, probe, (1920, 1080)))
    return figures


def spin():
    while True:
        pass


def confirmation_delay(session, probe, directory, moving):
    subject = start_converter(session, directory)
    window = subject.window
    probe.warp(window, *subject.to_window(100, 80))
    time.sleep(0.1)
    corner = subject.to_window(0, 0)
    probe.button(1, True)
    pressed = time.monotonic()
    step = 0
    while probe.pixel(window, *corner) != BLACK:
        if moving:
            step += 1
            probe.warp(window, *subject.to_window(200 + step % 50 * 3, 120 + step % 37 * 2))
            time.sleep(0.005)
        if time.monotonic() - pressed > 5:
            raise SystemExit("the band never confirmed")
    delay = time.monotonic() - pressed
    probe.button(1, False)
    subject.app.kill()
    return delay


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--minimal", required=True, help="bench/minimal_sdl of a benchmark build")
    parser.add_argument("--series", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--idle-seconds", type=float, default=30)
    parser.add_argument("--moves", type=int, default=60)
    parser.add_argument("--confirmations", type=int, default=5)
    parser.add_argument("--before", help="the build directory of another pixnab to measure beside it")
    options = parser.parse_args()
    minimal = os.path.abspath(options.minimal)
    session = Session(options.build_dir)
    server_pid = session.server.process.pid
    results = {"minimal_sdl follow": [], "pixnab": []}
    if options.before:
        results["pixnab before"] = []
    try:
        with tempfile.TemporaryDirectory() as directory, ScreenProbe(session.server.display) as probe:
            for _ in range(options.series):
                for name in results:
                    if name == "minimal_sdl follow":
                        subject = start_minimal(session, minimal)
                    else:
                        subject = start_converter(session, directory, name,
                                                  os.path.abspath(options.before) if name == "pixnab before" else None)
                    wait_until(lambda: probe.pixel(subject.window, 5, 5) != BLACK, what=f"{name}'s first frame")
                    results[name].append(series_of(subject, probe, server_pid, options))
                    subject.app.kill()
            delays = {}
            for busy in (False, True):
                spinners = [multiprocessing.Process(target=spin, daemon=True) for _ in range(os.cpu_count() if busy else 0)]
                for spinner in spinners:
                    spinner.start()
                try:
                    for moving in (False, True):
                        delays[(busy, moving)] = [confirmation_delay(session, probe, directory, moving)
                                                  for _ in range(options.confirmations)]
                finally:
                    for spinner in spinners:
                        spinner.terminate()
                        spinner.join()
    finally:
        session.close()

    def median(name, state, index):
        return statistics.median(series[state][index] for series in results[name])

    floor = "minimal_sdl follow"
    names = list(results)
    print(f"{options.series} series of {options.seconds:g} s, {options.moves} moves to the outline each\n")
    print(f"{'state':28} {'program':>22} {'':>7} {'Xvfb':>14} {'wake-ups/s':>16} {'preempted/s':>12}")
    for state in ("waiting", "anchored, pointer still", "dragging, 1280 x 960", "dragging, 1920 x 1080"):
        for name in names:
            if state not in results[name][0]:
                continue
            cpu, xvfb, wakes, preempted = (median(name, state, i) for i in range(4))
            ratio = ""
            if name != floor and state in results[floor][0]:
                floor_cpu = median(floor, state, 0)
                ratio = f"({cpu / floor_cpu:.1f}x)" if floor_cpu > 0 else ""
            print(f"{state:28} {name:>14} {100 * cpu:5.2f} % {ratio:>7} {100 * xvfb:5.2f} % {wakes:10.0f} "
                  f"{preempted:12.0f}")
    for name in names:
        med, p90 = median(name, "move to outline", 0), median(name, "move to outline", 1)
        print(f"{'move to outline (ms)':28} {name:>14} median {med:5.2f}, 90th percentile {p90:5.2f}")
    for (busy, moving), values in delays.items():
        what = ("every core busy" if busy else "machine as it is") + (", pointer moving" if moving else ", pointer still")
        print(f"confirmation delay, {what:34} median {statistics.median(values):.3f} s "
              f"(all {min(values):.3f}-{max(values):.3f})")


if __name__ == "__main__":
    main()
