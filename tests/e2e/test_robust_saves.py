"""Saves that fail, through the real converter window: a name in a directory that does not
exist, in a read-only directory, on a full disk, and over an existing clip on a disk that is
full or read-only. Each time the user is told on the text screen (a "Cannot write NAME: reason"
line of the right length: the exact text is the program tests' business), nothing is written,
an existing clip stays byte for byte as it was, no temporary file (".partial-...") is left,
the picture comes back, and the run ends with Esc and status 0.

The read-only and full cases need file systems of their own: as root the test mounts small
tmpfs file systems (read-only, or 64 KiB filled to the last byte) and always unmounts them.
Not as root, a read-only directory is made with chmod and the full disk case is skipped; when
mounting fails even as root (a container without the right), those cases are skipped with
the reason."""

import contextlib
import errno
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Skipped, check, main  # noqa: E402
from robust_support import (SELECTED_LENGTH, SUMMARY_ROWS, back_to_graphics, check_no_crash,  # noqa: E402
                            check_told_cannot_write, clip_bytes, directory_snapshot, select_to_prompt,
                            snapshot_changes, start_pixnab, stray_temporaries, type_name, uniform_bitmap,
                            wait_for_answer, write_file)

EXISTING_CLIP = clip_bytes(13, 7, lambda x, y: (x + y) % 16)

def run_as_root():
    return os.geteuid() == 0


def mount_tmpfs(path, options):
    """Mounts a tmpfs at path; raises Skipped with the system's words when that is refused."""
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", path], capture_output=True, text=True)
    if result.returncode != 0:
        raise Skipped(f"cannot mount a tmpfs here ({result.stderr.strip() or 'mount failed'})")


def unmount(path):
    if subprocess.run(["umount", path], capture_output=True).returncode != 0:
        subprocess.run(["umount", "-l", path], capture_output=True)


@contextlib.contextmanager
def mounted_tmpfs(path, options):
    mount_tmpfs(path, options)
    try:
        yield path
    finally:
        unmount(path)


def fill(directory):
    """Writes a file until the file system has no byte left."""
    with open(os.path.join(directory, "filler"), "wb", buffering=0) as f:
        for chunk in (4096, 1):
            try:
                while True:
                    f.write(bytes(chunk))
            except OSError as error:
                check(error.errno == errno.ENOSPC, f"filling {directory}: {error}")


def failed_save(session, work, target_directory, typed_name, reason):
    """One failed save in a converter run started in `work`: nothing under target_directory
    changes. Then Esc ends the run."""
    bitmap = write_file(work, "picture.bmp", uniform_bitmap())
    before = directory_snapshot(target_directory)
    app = start_pixnab(session, bitmap, work)
    select_to_prompt(app)
    type_name(app, typed_name)
    check_told_cannot_write(app, typed_name + ".rvx", reason)
    changes = snapshot_changes(before, directory_snapshot(target_directory))
    check(changes == [], f"the failed save changed files: {changes}")
    check(stray_temporaries(target_directory) == [], f"temporary files left: {stray_temporaries(target_directory)}")
    back_to_graphics(app)
    return app


def end_with_escape(app):
    app.key("Escape")
    status = app.wait_exit()
    check_no_crash(status, app.stderr, "pixnab")
    check(status == 0, f"status {status} after Esc:\n{app.stderr}")


def test_directory_that_does_not_exist(session):
    with tempfile.TemporaryDirectory() as work:
        app = failed_save(session, work, work, "nodir/clip", "No such file or directory")
        end_with_escape(app)
        check(not os.path.exists(os.path.join(work, "nodir")), "a directory was made")


def test_read_only_directory_with_an_existing_clip(session):
    with tempfile.TemporaryDirectory() as work:
        target = os.path.join(work, "ro")
        os.mkdir(target)
        if run_as_root():
            # Permissions do not stop root: a file system mounted read-only does. The clip is
            # put there first, then the file system is made read-only under it.
            with mounted_tmpfs(target, "size=1M"):
                write_file(target, "clip.rvx", EXISTING_CLIP)
                subprocess.run(["mount", "-o", "remount,ro", target], check=True)
                app = failed_save(session, work, target, "ro/clip", "Read-only file system")
                end_with_escape(app)
                with open(os.path.join(target, "clip.rvx"), "rb") as f:
                    check(f.read() == EXISTING_CLIP, "the existing clip changed")
        else:
            write_file(target, "clip.rvx", EXISTING_CLIP)
            os.chmod(target, 0o555)
            try:
                app = failed_save(session, work, target, "ro/clip", "Permission denied")
                end_with_escape(app)
            finally:
                os.chmod(target, 0o755)
            with open(os.path.join(target, "clip.rvx"), "rb") as f:
                check(f.read() == EXISTING_CLIP, "the existing clip changed")


def test_full_disk_keeps_the_existing_clip(session):
    if not run_as_root():
        raise Skipped("a full disk needs a small tmpfs, and mounting one needs root")
    with tempfile.TemporaryDirectory() as work:
        target = os.path.join(work, "full")
        os.mkdir(target)
        with mounted_tmpfs(target, "size=64k"):
            existing = write_file(target, "clip.rvx", EXISTING_CLIP)
            fill(target)
            app = failed_save(session, work, target, "full/clip", "No space left on device")
            with open(existing, "rb") as f:
                check(f.read() == EXISTING_CLIP, "the existing clip changed")

            # With room again the same name saves at once: the failure was the disk's.
            os.remove(os.path.join(target, "filler"))
            select_to_prompt(app)
            type_name(app, "full/clip")
            wait_for_answer(app, SUMMARY_ROWS)
            with open(existing, "rb") as f:
                saved = f.read()
            check(len(saved) == 4 + SELECTED_LENGTH and saved[:4] == SELECTED_LENGTH.to_bytes(4, "little"),
                  f"the clip saved after the failure has {len(saved)} bytes, starting {saved[:4].hex()}")
            check(stray_temporaries(target) == [], f"temporary files left: {stray_temporaries(target)}")
            back_to_graphics(app)
            end_with_escape(app)


if __name__ == "__main__":
    main()
