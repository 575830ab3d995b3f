"""Whole-process cost of showing the first frame: wall time from start to exit and peak
resident memory, medians of several runs taken in turn, under an Xvfb of its own.

Peak memory is the program's own VmHWM, read from /proc as it ends (it is traced, stopping
once at its exit for that): the rusage of a child counts the peak of the forked Python it was
before its exec, which hides any program smaller than that.

    python3 bench/window_cost.py --runs 15 "NAME|VAR=value,VAR=value|COMMAND ARGS" ...

Each case is a name, environment variables to set (may be empty) and a command line split on
spaces. Programs measured this way must exit by themselves after their first frame (a build with
-DFIRST_FRAME_EXIT=ON)."""

import argparse
import ctypes
import os
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Xvfb  # noqa: E402


LIBC = ctypes.CDLL(None, use_errno=True)
LIBC.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]
PTRACE_TRACEME, PTRACE_CONT, PTRACE_SETOPTIONS = 0, 7, 0x4200
PTRACE_O_TRACEEXIT, PTRACE_EVENT_EXIT = 0x40, 6


def ptrace(request, pid, data=0):
    if LIBC.ptrace(request, pid, None, ctypes.c_void_p(data)) != 0:
        raise OSError(ctypes.get_errno(), f"ptrace {request}")


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise SystemExit(f"no VmHWM for {pid}")


def run_once(argv, env):
    started = time.perf_counter()
    process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               preexec_fn=lambda: ptrace(PTRACE_TRACEME, 0))
    pid = process.pid
    _, status = os.waitpid(pid, 0)  # stopped at its exec: from here on the memory is its own
    ptrace(PTRACE_SETOPTIONS, pid, PTRACE_O_TRACEEXIT)
    ptrace(PTRACE_CONT, pid)
    peak = None
    while True:
        _, status = os.waitpid(pid, 0)
        if os.WIFEXITED(status) or os.WIFSIGNALED(status):
            break
        stop = os.WSTOPSIG(status)
        if stop == signal.SIGTRAP and status >> 16 == PTRACE_EVENT_EXIT:
            peak = peak_kib(pid)  # ending, its memory not yet given back
            ptrace(PTRACE_CONT, pid)
        else:
            ptrace(PTRACE_CONT, pid, 0 if stop == signal.SIGTRAP else stop)
    elapsed = time.perf_counter() - started
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0 or peak is None:
        raise SystemExit(f"{' '.join(argv)} failed with {process.returncode}: {process.stderr.read().decode()}")
    return elapsed * 1000, peak / 1024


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
