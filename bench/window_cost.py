"""Whole-process cost of showing the first frame: wall time from start to exit and peak
resident memory, medians of several runs taken in turn, under an Xvfb of its own.

    python3 bench/window_cost.py --runs 15 "NAME|VAR=value,VAR=value|COMMAND ARGS" ...

Each case is a name, environment variables to set (may be empty) and a command line split on
spaces. Programs measured this way must exit by themselves after their first frame (a build with
-DFIRST_FRAME_EXIT=ON)."""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Xvfb  # noqa: E402


def run_once(argv, env):
    started = time.perf_counter()
    process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - started
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise SystemExit(f"{' '.join(argv)} failed with {process.returncode}: {process.stderr.read().decode()}")
    return elapsed * 1000, usage.ru_maxrss / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("cases", nargs="+", help="NAME|VAR=value,...|COMMAND")
    options = parser.parse_args()
    cases = []
    for case in options.cases:
        label, settings, command = case.split("|", 2)
        extra = dict(pair.split("=", 1) for pair in settings.split(",") if pair)
        cases.append((label, command.split(), extra))
    server = Xvfb()
    try:
        results = {label: [] for label, _, _ in cases}
        for _ in range(options.runs):
            for label, argv, extra in cases:
                results[label].append(run_once(argv, dict(server.env, **extra)))
        print(f"{'case':32} {'first frame (ms)':>17} {'peak memory (MiB)':>18}")
        for label, runs in results.items():
            print(f"{label:32} {statistics.median(r[0] for r in runs):17.1f} "
                  f"{statistics.median(r[1] for r in runs):18.1f}")
    finally:
        server.stop()


if __name__ == "__main__":
    main()
