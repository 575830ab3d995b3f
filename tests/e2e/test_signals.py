"""Signals and limits, as tables. Every signal whose default ends a program, sent in the
middle of a save (held there by a preloaded fsync that waits), leaves no temporary file,
keeps the existing file and ends the program with the signal's own status; the file being
written has no name at all meanwhile, so that even SIGKILL leaves nothing visible; a stop
and a SIGCONT let the save finish. A file-size limit is a failed write like any other, told
as "File too large", standard output included. A signal while the no-display key wait has
the terminal in raw mode gives the terminal back as it was; Ctrl+Z gives it back while
stopped and sets it raw again on resume."""

import os
import resource
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import check, main, wait_until  # noqa: E402
from robust_support import (back_to_graphics, check_told_cannot_write, clip_bytes, looks_like_graphics,  # noqa: E402
                            select_to_prompt, stray_temporaries, type_at_prompt, uniform_bitmap, write_file)

EXISTING_CLIP = clip_bytes(13, 7, lambda x, y: (x + y) % 16)


def ending_signals():
    """Every signal whose default action ends the process (SIGXFSZ aside: a file-size limit is
    a failed write), the first and last real-time ones standing for their range."""
    names = ["SIGHUP", "SIGINT", "SIGQUIT", "SIGILL", "SIGTRAP", "SIGABRT", "SIGBUS", "SIGFPE", "SIGUSR1",
             "SIGSEGV", "SIGUSR2", "SIGPIPE", "SIGALRM", "SIGTERM", "SIGSTKFLT", "SIGXCPU", "SIGVTALRM",
             "SIGPROF", "SIGIO", "SIGPWR", "SIGSYS"]
    numbers = [getattr(signal, name) for name in names if hasattr(signal, name)]
    return numbers + [signal.SIGRTMIN, signal.SIGRTMAX]


def signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return f"SIGRT{number - signal.SIGRTMIN:+d}"


def no_core_files():
    """The signals that would write a core file write none, in any program the tests start
    (the limit is inherited): a core file would be one more file left behind."""
    _, hard = resource.getrlimit(resource.RLIMIT_CORE)
    resource.setrlimit(resource.RLIMIT_CORE, (0, hard))


def held_save_environment(session):
    """Preloads the fsync that holds the first save. A sanitizer runtime wants to come first
    in the library list; here it cannot, and need not. Its own handlers for faults give way,
    so that a fault signal is the program's to handle as in the ordinary build."""
    asan = fault_handlers_given_way() + ":verify_asan_link_order=0"
    return {"LD_PRELOAD": os.path.join(session.build_dir, "probes", "hold_fsync.so"), "ASAN_OPTIONS": asan}


def unnamed_files_open(pid, directory):
    """The files the process has open in `directory` that have no name (O_TMPFILE)."""
    found = []
    fds = f"/proc/{pid}/fd"
    for fd in os.listdir(fds):
        try:
            target = os.readlink(os.path.join(fds, fd))
        except OSError:
            continue
        if target.startswith(directory + "/#") and target.endswith(" (deleted)"):
            found.append(target)
    return found


class Table:
    """The cases run and what each gave, printed at the end for the record."""

    def __init__(self, title):
        self.title = title
        self.rows = []

    def add(self, *row):
        self.rows.append(row)

    def print(self):
        print(f"{self.title}: {len(self.rows)} cases")
        for row in self.rows:
            print("  " + "  ".join(f"{cell!s:14}" for cell in row))


def held_save(session, app, work, before, what):
    """Waits until the program is in the middle of its save, with the new file unnamed."""
    wait_until(lambda: "holding fsync" in app.stderr, what=f"{what}: the save to be under way")
    check(sorted(os.listdir(work)) == before, f"{what}: a name appeared while saving: {os.listdir(work)}")
    check(len(unnamed_files_open(app.process.pid, work)) == 1, f"{what}: no unnamed file being written")


def check_ended_cleanly(app, number, work, before, kept, what):
    status = app.wait_exit()
    wanted = -number
    check(status == wanted, f"{what}: status {status}, not {wanted}\n{app.stderr}")
    check(sorted(os.listdir(work)) == before, f"{what}: left {sorted(set(os.listdir(work)) - set(before))}")
    for path, content in kept:
        with open(path, "rb") as f:
            check(f.read() == content, f"{what}: {path} changed")
    return status


def pixnab_to_held_save(session, work, hold_tenths=200):
    bitmap = write_file(work, "picture.bmp", uniform_bitmap())
    existing = write_file(work, "clip.rvx", EXISTING_CLIP)
    before = sorted(os.listdir(work))
    env = dict(held_save_environment(session), HOLD_FSYNC_TENTHS=str(hold_tenths))
    app = session.launch("pixnab", bitmap, cwd=work, env=env)
    app.window(title=f"pixnab - {bitmap}")
    app.wait_for_screen(looks_like_graphics, what="the bitmap drawn")
    select_to_prompt(app)
    type_at_prompt(app, "clip")
    app.key("Return")
    return app, before, [(existing, EXISTING_CLIP)]


def test_every_ending_signal_in_the_middle_of_a_converter_save(session):
    table = Table("pixnab, a signal during a save")
    for number in ending_signals() + [signal.SIGKILL]:
        what = f"pixnab {signal_name(number)}"
        with tempfile.TemporaryDirectory() as work:
            app, before, kept = pixnab_to_held_save(session, work)
            held_save(session, app, work, before, what)
            os.kill(app.process.pid, number)
            status = check_ended_cleanly(app, number, work, before, kept, what)
            table.add(signal_name(number), status, "nothing left")
    table.print()


def pixprep_outputs(work):
    """(name, arguments, the output it writes, what is there before) for each of pixprep's
    outputs; the inputs are written into `work` too."""
    bitmap = write_file(work, "picture.bmp", uniform_bitmap())
    clip = write_file(work, "in.rvx", EXISTING_CLIP)
    out_dir = os.path.join(work, "out")
    os.mkdir(out_dir)
    older = b"an older file"
    return [
        ("bmp", ["bmp", bitmap, os.path.join(work, "out.bmp")], older),
        ("png", ["png", clip, os.path.join(work, "out.png")], older),
        ("clip", ["clip", bitmap, os.path.join(work, "out.rvx")], older),
        ("bmp --out-dir", ["bmp", "--out-dir", out_dir, bitmap], None),
    ]


def launch_pixprep_held(session, work, arguments, hold_tenths=200):
    env = dict(held_save_environment(session), HOLD_FSYNC_TENTHS=str(hold_tenths))
    return session.launch("pixprep", *arguments, cwd=work, env=env)


def output_target(output, arguments):
    return os.path.join(arguments[2], "picture.bmp") if output == "bmp --out-dir" else arguments[2]


def test_every_ending_signal_in_the_middle_of_a_pixprep_save(session):
    table = Table("pixprep, a signal during a save")
    for number in ending_signals() + [signal.SIGKILL]:
        row = [signal_name(number)]
        with tempfile.TemporaryDirectory() as top:
            for output, arguments, older in pixprep_outputs(top):
                what = f"pixprep {output} {signal_name(number)}"
                target = output_target(output, arguments)
                work = os.path.dirname(target)
                if older is not None:
                    write_file(work, os.path.basename(target), older)
                before = sorted(os.listdir(work))
                app = launch_pixprep_held(session, work, arguments)
                held_save(session, app, work, before, what)
                app.process.send_signal(number)
                check_ended_cleanly(app, number, work, before, [(target, older)] if older else [], what)
                row.append(f"{output}: ok")
        table.add(*row)
    table.print()


def test_without_unnamed_files_a_named_temporary_is_written_and_removed(session):
    """Where the file system has no unnamed files, the new file has a name of its own beside
    the target while it is written, and a signal removes it."""
    for number in (signal.SIGTERM, signal.SIGQUIT, signal.SIGUSR1):
        with tempfile.TemporaryDirectory() as top:
            for output, arguments, older in pixprep_outputs(top):
                what = f"pixprep {output} {signal_name(number)} without O_TMPFILE"
                target = output_target(output, arguments)
                work = os.path.dirname(target)
                if older is not None:
                    write_file(work, os.path.basename(target), older)
                before = sorted(os.listdir(work))
                env = dict(held_save_environment(session), HOLD_NO_TMPFILE="1")
                app = session.launch("pixprep", *arguments, cwd=work, env=env)
                wait_until(lambda: "holding fsync" in app.stderr, what=f"{what}: the save to be under way")
                check(len(stray_temporaries(work)) == 1, f"{what}: no named temporary: {os.listdir(work)}")
                app.process.send_signal(number)
                check_ended_cleanly(app, number, work, before, [(target, older)] if older else [], what)


def test_a_stopped_save_goes_on_when_continued(session):
    with tempfile.TemporaryDirectory() as work:
        app, before, _ = pixnab_to_held_save(session, work, hold_tenths=10)
        wait_until(lambda: "holding fsync" in app.stderr, what="the converter's save to be under way")
        app.process.send_signal(signal.SIGTSTP)
        time.sleep(0.2)
        app.process.send_signal(signal.SIGCONT)
        wait_until(lambda: open(os.path.join(work, "clip.rvx"), "rb").read() != EXISTING_CLIP, timeout=30,
                   what="the clip written after SIGCONT")
        back_to_graphics(app)
        app.key("Escape")
        status = app.wait_exit()
        check(status == 0, f"pixnab: status {status} after a stop, SIGCONT and Esc\n{app.stderr}")
        check(sorted(os.listdir(work)) == before, f"pixnab left {sorted(os.listdir(work))}")
    with tempfile.TemporaryDirectory() as work:
        for output, arguments, older in pixprep_outputs(work):
            target = output_target(output, arguments)
            directory = os.path.dirname(target)
            app = launch_pixprep_held(session, directory, arguments, hold_tenths=10)
            wait_until(lambda: "holding fsync" in app.stderr, what="the save to be under way")
            app.process.send_signal(signal.SIGTSTP)
            time.sleep(0.2)
            app.process.send_signal(signal.SIGCONT)
            status = app.wait_exit(timeout=30)
            check(status == 0, f"pixprep {output}: status {status} after a stop and SIGCONT\n{app.stderr}")
            check(stray_temporaries(directory) == [], f"pixprep {output} left {stray_temporaries(directory)}")
            with open(target, "rb") as f:
                check(f.read() != older, f"pixprep {output}: the output was not written")


def under_file_size_limit(session, program, *arguments, cwd):
    """Starts a program of the build with a file-size limit of 1 KiB (ulimit -f 1)."""
    return session.launch("/bin/sh", "-c", 'ulimit -f 1 && exec "$0" "$@"',
                          os.path.join(session.build_dir, program), *arguments, cwd=cwd)


def test_file_size_limit_is_a_failed_write(session):
    with tempfile.TemporaryDirectory() as work:
        # The converter: a clip of 2,838 bytes is told "File too large", and selection goes on.
        bitmap = write_file(work, "picture.bmp", uniform_bitmap())
        existing = write_file(work, "clip.rvx", EXISTING_CLIP)
        app = under_file_size_limit(session, "pixnab", bitmap, cwd=work)
        app.window(title=f"pixnab - {bitmap}")
        app.wait_for_screen(looks_like_graphics, what="the bitmap drawn")
        select_to_prompt(app)
        type_at_prompt(app, "clip")
        app.key("Return")
        check_told_cannot_write(app, "clip.rvx", "File too large")
        back_to_graphics(app)
        app.key("Escape")
        status = app.wait_exit()
        check(status == 0, f"status {status} after Esc:\n{app.stderr}")
        check(stray_temporaries(work) == [], f"left {stray_temporaries(work)}")
        check(open(existing, "rb").read() == EXISTING_CLIP, "the existing clip changed")

        # pixprep: its usual failure, nothing written.
        output = os.path.join(work, "sample.png")
        app = under_file_size_limit(session, "pixprep", "png",
                                    os.path.join(session.build_dir, "samples", "sample.rvx"), output, cwd=work)
        status = app.wait_exit()
        check(status == 1 and app.stderr == f"pixprep: {output}: File too large\n", f"{status}: {app.stderr}")
        check(not os.path.exists(output) and stray_temporaries(work) == [], f"written: {os.listdir(work)}")

        # Standard output into a file: the same words, and what did get written taken out again.
        for command, source in (("bmp", "sample.bmp"), ("png", "sample.rvx")):
            redirected = os.path.join(work, f"standard-output.{command}")
            app = session.launch("/bin/sh", "-c", 'ulimit -f 1 && exec "$0" "$@" > "$OUT"',
                                 os.path.join(session.build_dir, "pixprep"), command,
                                 os.path.join(session.build_dir, "samples", source), "-", cwd=work,
                                 env={"OUT": redirected})
            status = app.wait_exit()
            check(status == 1 and app.stderr == "pixprep: standard output: File too large\n",
                  f"pixprep {command} to standard output: {status}: {app.stderr}")
            check(os.path.getsize(redirected) == 0, f"{os.path.getsize(redirected)} bytes left in {redirected}")


def fault_handlers_given_way():
    """Sanitizer runtimes give their fault handlers up, so that the program's own run."""
    return ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "handle_segv=0", "handle_sigbus=0",
                                  "handle_sigfpe=0", "handle_sigill=0", "handle_abort=0"]))


def no_display_environment():
    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    environment["ASAN_OPTIONS"] = fault_handlers_given_way()
    return environment


def read_until(controller, wanted, seconds=10):
    said = b""
    deadline = time.monotonic() + seconds
    while wanted not in said and time.monotonic() < deadline:
        if select.select([controller], [], [], 0.1)[0]:
            said += os.read(controller, 4096)
    check(wanted in said, f"{wanted!r} never came: {said!r}")
    return said


def in_raw_mode(terminal):
    return not termios.tcgetattr(terminal)[3] & termios.ECHO


class KeyWait:
    """pixnab with no display, at its key wait ("Press any key to halt.") with the terminal of
    a new pseudo-terminal raw. As the session's leader, the terminal its controlling one (so
    Ctrl+C typed reaches it); or, with `job_control`, started the way a shell with job control
    starts a job: in a process group of its own, in the foreground, under a parent in the same
    session, so that Ctrl+Z really stops it."""

    def __init__(self, session, job_control=False):
        self.controller, self.terminal = os.openpty()
        self.before = termios.tcgetattr(self.terminal)
        check(self.before[3] & termios.ECHO and self.before[3] & termios.ICANON, "the new terminal is not cooked")
        argv = [os.path.join(session.build_dir, "pixnab"), os.path.join(session.build_dir, "samples", "sample.bmp")]
        if job_control:
            argv = [sys.executable, "-c", JOB_SHELL, *argv]
        self.process = subprocess.Popen(
            argv, stdin=self.terminal, stdout=self.terminal, stderr=self.terminal, env=no_display_environment(),
            start_new_session=True, preexec_fn=lambda: __import__("fcntl").ioctl(0, termios.TIOCSCTTY, 0))
        read_until(self.controller, b"Press any key to halt.")
        wait_until(lambda: in_raw_mode(self.terminal), what="raw mode")
        self.pid = self.process.pid
        if job_control:
            children = f"/proc/{self.process.pid}/task/{self.process.pid}/children"
            self.pid = int(wait_until(lambda: open(children).read().split(), what="the job")[0])

    def type(self, data):
        os.write(self.controller, data)

    def state(self):
        with open(f"/proc/{self.pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]

    def wait(self):
        return self.process.wait(10)

    def restored(self):
        return termios.tcgetattr(self.terminal) == self.before

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.controller)
        os.close(self.terminal)


# A parent with job control, as a shell is: the job gets a process group of its own and the
# terminal; its status comes back as the shell gives it (128 + the signal's number).
JOB_SHELL = """
import os, signal, sys
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    os.tcsetpgrp(0, os.getpid())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execv(sys.argv[1], sys.argv[1:])
_, status = os.waitpid(pid, 0)
sys.exit(128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status))
"""


def test_terminal_restored_when_a_signal_ends_the_key_wait(session):
    """With no display the converter says so and waits for a key with the terminal in raw
    mode. Ctrl+C or Ctrl+\\ typed there, or any signal that ends it, gives the terminal back
    as it was, and the status is the signal's."""
    table = Table("pixnab at the no-display key wait")
    typed = [("Ctrl+C", b"\x03", signal.SIGINT), ("Ctrl+\\", b"\x1c", signal.SIGQUIT)]
    sent = [(signal_name(number), None, number) for number in ending_signals()]
    for name, keys, number in typed + sent:
        wait = KeyWait(session)
        try:
            if keys:
                wait.type(keys)
            else:
                os.kill(wait.process.pid, number)
            status = wait.wait()
            check(status == -number, f"{name}: status {status}")
            after = termios.tcgetattr(wait.terminal)
            check(wait.restored(), f"{name}: the terminal was left changed (lflag {wait.before[3]:#o} -> {after[3]:#o})")
            table.add(name, status, "terminal restored")
        finally:
            wait.close()
    table.print()


def test_ctrl_z_at_the_key_wait_gives_the_terminal_back_until_resumed(session):
    wait = KeyWait(session, job_control=True)
    try:
        wait.type(b"\x1a")
        wait_until(lambda: wait.state() == "T", what="the job to stop")
        check(wait.restored(), "the terminal is still raw while the job is stopped")
        os.kill(wait.pid, signal.SIGCONT)
        wait_until(lambda: in_raw_mode(wait.terminal), what="raw mode again after SIGCONT")
        wait.type(b"x")
        status = wait.wait()
        check(status == 1, f"status {status} after a key: the no-display stop is status 1")
        check(wait.restored(), "the terminal was left changed after the key")
    finally:
        wait.close()


if __name__ == "__main__":
    no_core_files()
    main()
