"""Bad input files for both real binaries, as one table. A file refused before graphics gives
"PROGRAM: NAME: reason" on standard error and nothing else, the documented status (1; 2 for
a missing argument), ends at once, opens no window (the X server is watched for any window
created or mapped) and writes or changes no file (the input and working directories are
compared entry by entry, modification times and contents included). No run may end by a
signal or with a sanitizer report.

Some damaged bitmaps are not refused, by design: pixel data that ends early (headers that
promise more rows or wider rows than the file holds, huge or negative sizes) is drawn with
the missing pixels in colour 0 and one warning naming the file. Those, the largest clip that
is still sound, and valid files under names with spaces and non-ASCII letters, are opened
in their window (its title names the file), then closed: status 0, nothing written.

A file without read permission: permissions do not stop root, so when the test runs as root
it runs that case as the user nobody (the file, mode 000, stays root's); as any other user
it simply removes the read permission."""

import os
import pwd
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import DEFAULT_TIMEOUT, TIMEOUT_SCALE, check, for_another_user, main, wait_until  # noqa: E402
from robust_support import (PIXEL_OFFSET, WindowWatch, bmp_header, check_no_crash,  # noqa: E402
                            clip_bytes, colour_table, directory_snapshot, snapshot_changes, u16, u32,
                            uniform_bitmap)

# A refusal is a read of a few bytes: it must be over long before a window could appear.
REFUSAL_SECONDS = 3.0

BITMAP = uniform_bitmap(160, 120)  # 118 + 80 * 120 bytes
CLIP = clip_bytes(37, 23, lambda x, y: (x * 5 + y * 3) % 16)  # L = 466
CLIP_LENGTH = 466

NOT_BMP = 'not a BMP file (no "BM" signature)'
WARNING = "warning: the pixel data ends early; the missing pixels are drawn in colour 0"


def header_with(width, height, pixel_bytes, **header):
    """A 4-bit bitmap's headers and colour table with `pixel_bytes` bytes of pixels behind."""
    return bmp_header(width, height, **header) + colour_table() + bytes([0x44]) * pixel_bytes


def largest_sound_clip():
    """L = 65,535 exactly: a 640 x 204 block (65,286 bytes with its two) and filler up to L."""
    data = clip_bytes(640, 204, lambda x, y: 2)
    filler = 4 + 0xFFFF - len(data)
    data = u32(0xFFFF) + data[4:] + bytes(filler)
    assert len(data) == 4 + 0xFFFF
    return data


# (file name, its bytes, reason). Every bad bitmap the converter refuses before graphics.
REFUSED_BITMAPS = [
    ("empty.bmp", b"", "empty file, not a BMP file"),
    ("one-byte.bmp", BITMAP[:1], NOT_BMP),
    *[(f"cut-at-{n}.bmp", BITMAP[:n], f"BMP header cut short: {n} of 54 bytes")
      for n in (2, 6, 10, 14, 18, 22, 26, 28, 30, 34, 46, 53)],
    ("cut-at-54.bmp", BITMAP[:54], "pixel data offset 118 is past the end of the file (54 bytes)"),
    ("cut-in-colour-table.bmp", BITMAP[:100], "pixel data offset 118 is past the end of the file (100 bytes)"),
    ("png-inside.bmp", b"\x89PNG\r\n\x1a\n" + bytes(100), NOT_BMP),
    ("text.bmp", b"hello, world\n" * 10, NOT_BMP),
    ("24-bit.bmp", header_with(8, 8, 192, bits=24), "24 bits per pixel (only 16-colour bitmaps, 4 bits per pixel, can be drawn; convert it with pixprep bmp)"),
    ("1-bit.bmp", header_with(8, 8, 32, bits=1), "1 bit per pixel (only 16-colour bitmaps, 4 bits per pixel, can be drawn; convert it with pixprep bmp)"),
    ("rle4.bmp", header_with(8, 8, 32, compression=2), "RLE compression (only uncompressed bitmaps can be drawn)"),
    ("os2-header.bmp", header_with(8, 8, 32, info_size=12),
     "old-style BMP information header of 12 bytes (40 or more needed)"),
    ("offset-in-header.bmp", header_with(8, 8, 32, offset=20), "pixel data offset 20 lies inside the header"),
    ("offset-4294967295.bmp", header_with(8, 8, 32, offset=0xFFFFFFFF),
     "pixel data offset 4294967295 is past the end of the file (150 bytes)"),
]

# (file name, its bytes, reason). Every bad clip the viewer refuses before graphics.
REFUSED_CLIPS = [
    ("empty.rvx", b"", "not a clip file: the file is empty"),
    ("cut-at-1.rvx", CLIP[:1], "not a clip file: the file has only 1 byte, fewer than its 4-byte length"),
    ("cut-at-3.rvx", CLIP[:3], "not a clip file: the file has only 3 bytes, fewer than its 4-byte length"),
    *[(f"cut-at-{n}.rvx", CLIP[:n], f"the clip is cut short: its length field is {CLIP_LENGTH} but only {n - 4} bytes follow it")
      for n in (4, 8, len(CLIP) - 1)],
    ("cut-at-5.rvx", CLIP[:5], f"the clip is cut short: its length field is {CLIP_LENGTH} but only 1 byte follows it"),
    ("length-0.rvx", u32(0) + CLIP[4:], "not a clip file: its length field is 0"),
    ("length-1.rvx", u32(1) + b"\x00", "not a clip file: its length 1 is too small to hold the picture's size"),
    ("length-65535-short.rvx", u32(0xFFFF) + CLIP[4:],
     f"the clip is cut short: its length field is 65535 but only {CLIP_LENGTH} bytes follow it"),
    ("length-65536.rvx", u32(0x10000) + bytes(0x10000), "not a clip file: its length field is 65536, above the limit of 65535"),
    ("length-4294967295.rvx", u32(0xFFFFFFFF) + CLIP[4:],
     "not a clip file: its length field is 4294967295, above the limit of 65535"),
    ("block-larger-than-length.rvx", u32(10) + u16(99) + u16(99) + bytes(6),
     "not a clip file: a picture of 100 x 100 pixels needs 5204 bytes, more than its length 10"),
    ("huge-block.rvx", u32(0xFFFF) + u16(0xFFFF) + u16(0xFFFF) + bytes(0xFFFF - 4),
     "not a clip file: a picture of 65536 x 65536 pixels needs 2147483652 bytes, more than its length 65535"),
]

# (file name, its bytes, whether the early end of the pixel data is reported). Drawn, not refused.
DRAWN_BITMAPS = [
    ("no-pixels.bmp", BITMAP[:PIXEL_OFFSET], True),
    ("half-the-pixels.bmp", BITMAP[:PIXEL_OFFSET + 40 * 120], True),
    ("width-2147483647.bmp", header_with(0x7FFFFFFF, 100, 1000), True),
    ("width-minus-1.bmp", header_with(-1, 100, 1000), True),
    ("height-2147483647.bmp", header_with(100, 0x7FFFFFFF, 1000), True),
    ("height-minus-2147483648.bmp", header_with(100, -0x80000000, 1000), True),
    ("top-down.bmp", bmp_header(160, -120) + colour_table() + BITMAP[PIXEL_OFFSET:], False),
    ("zero-size.bmp", header_with(0, 0, 0), False),
    ("file-size-lies.bmp", BITMAP[:2] + u32(10 ** 9) + BITMAP[6:], False),
]


def run_refused(server, program, args, cwd, user=None):
    """Runs a binary that must refuse at once; gives (status, stdout, stderr, seconds)."""
    started = time.monotonic()
    extra = {"user": user, "group": user, "extra_groups": []} if user is not None else {}
    env = server.env
    if user is not None:
        program, env = for_another_user(program, env)
    try:
        result = subprocess.run([program, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=DEFAULT_TIMEOUT * TIMEOUT_SCALE, **extra)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"{program} {args} still running after {DEFAULT_TIMEOUT * TIMEOUT_SCALE} s") from None
    return (result.returncode, result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace"),
            time.monotonic() - started)


class Table:
    """The cases run so far and what each gave, printed at the end for the record."""

    def __init__(self):
        self.rows = []

    def add(self, program, case, status, said):
        self.rows.append((program, case, status, said.strip().replace("\n", " | ")))

    def print(self):
        for program, case, status, said in self.rows:
            print(f"  {program:8} {case:32} {status:>3}  {said}")


def check_refusal(session, watch, table, program, name, path, reason, status_wanted=1, directories=(), user=None,
                  args=None):
    before = directory_snapshot(*directories)
    binary = session.binary(program)
    status, out, err, seconds = run_refused(session.server, binary, [path] if args is None else args,
                                            directories[-1], user)
    what = f"{program} {name}"
    check_no_crash(status, err, what)
    table.add(program, name, status, err or out)
    check(status == status_wanted, f"{what}: status {status}, not {status_wanted}\n{err}")
    wanted = f"{program}: {path}: {reason}\n" if reason is not None else None
    if wanted is not None:
        check(err == wanted and out == "", f"{what}: said {err!r} (and {out!r} on standard output), not {wanted!r}")
    check(seconds < REFUSAL_SECONDS * TIMEOUT_SCALE, f"{what}: took {seconds:.2f} s to refuse")
    windows = watch.appeared()
    check(windows == 0, f"{what}: {windows} window events for a refused file")
    changes = snapshot_changes(before, directory_snapshot(*directories))
    check(changes == [], f"{what}: files changed: {changes}")


def unreadable_case(inputs, name, data):
    """The file with mode 000, and the user to run as so that the mode counts: None when the
    test is not root; nobody when it is. Gives (path, user, notice)."""
    path = os.path.join(inputs, name)
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, 0)
    if os.geteuid() != 0:
        return path, None, None
    try:
        nobody = pwd.getpwnam("nobody").pw_uid
    except KeyError:
        return path, None, "no user nobody: the unreadable-file case is skipped (root reads any file)"
    return path, nobody, None


def test_refused_files(session):
    table = Table()
    with tempfile.TemporaryDirectory() as top, WindowWatch(session.server.display) as watch:
        inputs, work = os.path.join(top, "inputs"), os.path.join(top, "work")
        os.mkdir(inputs)
        os.mkdir(work)
        # The unreadable case may run as nobody: let it reach the files and its working
        # directory (it still cannot write there).
        os.chmod(top, 0o711)
        os.chmod(inputs, 0o755)
        os.chmod(work, 0o755)
        directories = (inputs, work)

        def table_of(program, cases):
            for name, data, reason in cases:
                path = os.path.join(inputs, name)
                with open(path, "wb") as f:
                    f.write(data)
                check_refusal(session, watch, table, program, name, path, reason, directories=directories)

        table_of("pixnab", REFUSED_BITMAPS)
        table_of("rvxview", REFUSED_CLIPS)

        for program in ("pixnab", "rvxview"):
            check_refusal(session, watch, table, program, "(a directory)", inputs, "Is a directory",
                          directories=directories)
            missing = os.path.join(inputs, "missing.file")
            check_refusal(session, watch, table, program, "(no such file)", missing, "No such file or directory",
                          directories=directories)

        notices = []
        for program, name, data in (("pixnab", "unreadable.bmp", BITMAP), ("rvxview", "unreadable.rvx", CLIP)):
            path, user, notice = unreadable_case(inputs, name, data)
            if notice:
                notices.append(notice)
                continue
            check_refusal(session, watch, table, program, name + (" (as nobody)" if user else ""), path,
                          "Permission denied", directories=directories, user=user)

        # No argument: the usage text, status 2.
        check_refusal(session, watch, table, "rvxview", "(no argument)", None, None, status_wanted=2,
                      directories=directories, args=[])
        check(table.rows[-1][3] == "usage: rvxview CLIPFILE", f"rvxview without argument said {table.rows[-1][3]!r}")
        check_refusal(session, watch, table, "pixnab", "(no argument)", None, None, status_wanted=2,
                      directories=directories, args=[])
        check(table.rows[-1][3] == "No bmp file to display", f"pixnab without argument said {table.rows[-1][3]!r}")

    print(f"{len(table.rows)} refused inputs:")
    table.print()
    for notice in notices:
        print(f"NOTE: {notice}")


def window_title(app):
    """The title of the program's window, found by its process (xdotool's name search does not
    take non-ASCII patterns)."""
    return app.xdotool("getwindowname", app.window()).rstrip("\n")


def open_and_close(session, program, path, cwd, warned):
    """Runs the program on a file it accepts: its window names the file, the early end of the
    pixel data is reported once if `warned`, and closing the window ends it with status 0."""
    app = session.launch(program, path, cwd=cwd)
    title = window_title(app)
    check(title == f"{program} - {path}", f"the window of {program} is titled {title!r}")
    warning = f"pixnab: {path}: {WARNING}\n"
    if warned:
        wait_until(lambda: warning in app.stderr, what=f"the warning for {path}")
    app.close()
    status = app.wait_exit()
    check_no_crash(status, app.stderr, f"{program} {path}")
    check(status == 0, f"{program} {path}: status {status} after the window was closed\n{app.stderr}")
    if warned:
        check(app.stderr.count(warning) == 1, f"{program} {path}: the warning not given once:\n{app.stderr}")
    else:
        check(f"{program}:" not in app.stderr, f"{program} {path}: unexpected message\n{app.stderr}")
    return app.stderr


def test_accepted_files_open_their_window(session):
    table = Table()
    names = ["a name with spaces", "ünïcødé клип ✓"]
    with tempfile.TemporaryDirectory() as top:
        inputs, work = os.path.join(top, "inputs"), os.path.join(top, "work")
        os.mkdir(inputs)
        os.mkdir(work)
        cases = [("pixnab", name, data, warned) for name, data, warned in DRAWN_BITMAPS]
        cases += [("pixnab", name + ".bmp", BITMAP, False) for name in names]
        cases += [("rvxview", "length-65535.rvx", largest_sound_clip(), False),
                  ("rvxview", "bytes-after-the-length.rvx", CLIP + b"ignored", False)]
        cases += [("rvxview", name + ".rvx", CLIP, False) for name in names]
        with WindowWatch(session.server.display) as watch:
            for program, name, data, warned in cases:
                path = os.path.join(inputs, name)
                with open(path, "wb") as f:
                    f.write(data)
                before = directory_snapshot(inputs, work)
                said = open_and_close(session, program, path, work, warned)
                changes = snapshot_changes(before, directory_snapshot(inputs, work))
                check(changes == [], f"{program} {name}: files changed: {changes}")
                # The watch the refusals rely on does see a window.
                check(watch.appeared() > 0, f"{program} {name}: the window watch saw no window")
            table.add(program, name, 0, said.replace(path, "NAME") if said else "(window; closed)")
    print(f"{len(table.rows)} accepted inputs:")
    table.print()


def test_names_with_control_characters_are_shown_escaped(session):
    """A name that holds terminal escape sequences is shown quoted and escaped as GNU tools
    show it (the shell's $'...'), by each program that names it; no control byte reaches
    standard error."""
    with tempfile.TemporaryDirectory() as work:
        name = "clear\x1b[2J\x1b]0;title\x07.bmp"
        shown = "'clear'$'\\033''[2J'$'\\033'']0;title'$'\\a''.bmp'"
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(b"not a picture")
        pixprep = session.binary("pixprep")
        cases = [
            ("pixnab", [session.binary("pixnab"), name], f"pixnab: {shown}: {NOT_BMP}\n"),
            ("rvxview", [session.binary("rvxview"), name],
             f"rvxview: {shown}: not a clip file: its length field is {int.from_bytes(b'not ', 'little')}, "
             "above the limit of 65535\n"),
            ("pixprep bmp", [pixprep, "bmp", name, "out.bmp"], f"pixprep: {shown}: "),
            ("pixprep info", [pixprep, "info", name], f"pixprep: {shown}: not a clip file"),
            ("pixprep bmp --out-dir", [pixprep, "bmp", "--out-dir", ".", name], f"pixprep: {shown}: "),
        ]
        for what, argv, wanted in cases:
            result = subprocess.run(argv, cwd=work, env=session.server.env, stdin=subprocess.DEVNULL,
                                    capture_output=True, timeout=DEFAULT_TIMEOUT * TIMEOUT_SCALE)
            said = result.stderr.decode(errors="replace")
            check(result.returncode == 1, f"{what}: status {result.returncode}: {said!r}")
            check(said.startswith(wanted), f"{what} said {said!r}, not {wanted!r}...")
            check(not any(byte < 0x20 and byte != 0x0A for byte in result.stderr), f"{what}: a control byte: {said!r}")


if __name__ == "__main__":
    main()
