"""Signals and limits. A signal that ends a program in the middle of a save (held there by a
preloaded fsync that waits) leaves no temporary file, keeps the existing file and ends the
program with the signal's own status; a file-size limit is a failed write like any other,
told as "File too large", and the converter goes on; a signal while the no-display key wait
has the terminal in raw mode gives the terminal back as it was."""

import os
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
ENDING_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


def held_save_environment(session):
    """Preloads the fsync that holds the first save. A sanitizer runtime wants to come first
    in the library list; here it cannot, and need not."""
    asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    return {"LD_PRELOAD": os.path.join(session.build_dir, "probes", "hold_fsync.so"), "ASAN_OPTIONS": asan}


def test_signal_in_the_middle_of_a_converter_save(session):
    for number in ENDING_SIGNALS:
        with tempfile.TemporaryDirectory() as work:
            bitmap = write_file(work, "picture.bmp", uniform_bitmap())
            existing = write_file(work, "clip.rvx", EXISTING_CLIP)
            app = session.launch("pixnab", bitmap, cwd=work, env=held_save_environment(session))
            app.window(title=f"pixnab - {bitmap}")
            app.wait_for_screen(looks_like_graphics, what="the bitmap drawn")
            select_to_prompt(app)
            type_at_prompt(app, "clip")
            app.key("Return")
            wait_until(lambda: "holding fsync" in app.stderr, what="the save to be under way")
            check(len(stray_temporaries(work)) == 1, f"no temporary file while saving: {os.listdir(work)}")
            os.kill(app.process.pid, number)
            status = app.wait_exit()
            check(status == -number, f"{signal.Signals(number).name}: status {status}\n{app.stderr}")
            check(stray_temporaries(work) == [], f"{signal.Signals(number).name} left {stray_temporaries(work)}")
            with open(existing, "rb") as f:
                check(f.read() == EXISTING_CLIP, "the existing clip changed")


def test_signal_in_the_middle_of_a_pixprep_save(session):
    with tempfile.TemporaryDirectory() as work:
        output = write_file(work, "out.png", b"an older picture")
        sample = os.path.join(session.build_dir, "samples", "sample.rvx")
        app = session.launch("pixprep", "png", sample, output, env=held_save_environment(session))
        wait_until(lambda: "holding fsync" in app.stderr, what="the save to be under way")
        check(len(stray_temporaries(work)) == 1, f"no temporary file while saving: {os.listdir(work)}")
        app.process.send_signal(signal.SIGTERM)
        status = app.wait_exit()
        check(status == -signal.SIGTERM, f"status {status}\n{app.stderr}")
        check(stray_temporaries(work) == [], f"left {stray_temporaries(work)}")
        check(open(output, "rb").read() == b"an older picture", "the existing output changed")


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


def test_terminal_restored_when_a_signal_ends_the_key_wait(session):
    """With no display the converter says so and waits for a key with the terminal in raw
    mode. Ctrl+C typed there, SIGTERM or SIGHUP end it; the terminal has echo again."""
    sample = os.path.join(session.build_dir, "samples", "sample.bmp")
    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    ctrl_c = "Ctrl+C"
    for how in (ctrl_c, signal.SIGTERM, signal.SIGHUP):
        controller, terminal = os.openpty()
        try:
            before = termios.tcgetattr(terminal)
            check(before[3] & termios.ECHO and before[3] & termios.ICANON, "the new terminal is not cooked")
            process = subprocess.Popen(
                [os.path.join(session.build_dir, "pixnab"), sample], stdin=terminal, stdout=terminal,
                stderr=terminal, env=environment, start_new_session=True,
                # The terminal becomes the program's controlling one, so Ctrl+C reaches it.
                preexec_fn=lambda: __import__("fcntl").ioctl(0, termios.TIOCSCTTY, 0))
            try:
                said = b""
                deadline = time.monotonic() + 10
                while b"Press any key to halt." not in said and time.monotonic() < deadline:
                    said += os.read(controller, 4096)
                check(b"Press any key to halt." in said, f"the key wait never came: {said!r}")
                wait_until(lambda: not termios.tcgetattr(terminal)[3] & termios.ECHO, what="raw mode")
                if how == ctrl_c:
                    os.write(controller, b"\x03")
                    number = signal.SIGINT
                else:
                    process.send_signal(how)
                    number = how
                status = process.wait(10)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
            name = how if how == ctrl_c else signal.Signals(how).name
            check(status == -number, f"{name}: status {status}")
            after = termios.tcgetattr(terminal)
            check(after == before, f"{name}: the terminal was left changed (lflag {before[3]:#o} -> {after[3]:#o})")
        finally:
            os.close(controller)
            os.close(terminal)


if __name__ == "__main__":
    main()
