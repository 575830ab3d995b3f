"""pixprep's outputs replace an existing name as opening it for writing would: a symbolic link
stays a link and the file it names gets the new content, the existing file's permissions stay,
and a read-only file of the user is refused with its reason and left as it was. No window is
needed.

Run as: python3 test_pixprep_outputs.py --build-dir BUILD
As root, the read-only case runs pixprep as the unprivileged user nobody, for whom the mode
0444 means what it says (root may open any file for writing)."""

import contextlib
import os
import stat
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import check, for_another_user, main  # noqa: E402

BUILD = None
NOBODY = 65534
OLD = b"old content"


def png_bytes(width, height, colour):
    """An 8-bit RGB PNG of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = (b"\0" + bytes(colour) * width) * height
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def write(path, data, mode=None):
    with open(path, "wb") as f:
        f.write(data)
    if mode is not None:
        os.chmod(path, mode)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def pixprep(*args, as_nobody=False):
    binary, env = os.path.join(BUILD, "pixprep"), os.environ
    extra = {}
    if as_nobody and os.geteuid() == 0:
        extra = {"user": NOBODY, "group": NOBODY, "extra_groups": []}
        binary, env = for_another_user(binary, env)
    return subprocess.run([binary, *args], capture_output=True, text=True, env=env,
                          errors="replace", timeout=60, **extra)


def picture(work):
    path = os.path.join(work, "in.png")
    write(path, png_bytes(8, 4, (0xAA, 0x00, 0x00)))
    return path


def test_a_link_stays_a_link_and_the_file_it_names_keeps_its_mode(work):
    source = picture(work)
    os.mkdir(os.path.join(work, "store"))
    real = os.path.join(work, "store", "real.bmp")
    write(real, OLD, 0o600)
    link = os.path.join(work, "out.bmp")
    os.symlink("store/real.bmp", link)
    result = pixprep("bmp", source, link)
    check(result.returncode == 0, result.stderr)
    check(os.path.islink(link) and os.readlink(link) == "store/real.bmp", "the link was replaced")
    check(read(real)[:2] == b"BM", "the file the link names did not get the bitmap")
    check(stat.S_IMODE(os.stat(real).st_mode) == 0o600, f"mode {oct(os.stat(real).st_mode)}")
    check(sorted(os.listdir(os.path.join(work, "store"))) == ["real.bmp"], os.listdir(os.path.join(work, "store")))

    # Each output the same way: the clip, and the PNG made of it.
    clip = os.path.join(work, "pic.rvx")
    write(clip, OLD, 0o640)
    result = pixprep("clip", source, clip)
    check(result.returncode == 0, result.stderr)
    check(stat.S_IMODE(os.stat(clip).st_mode) == 0o640 and read(clip) != OLD, "the clip lost its mode")
    png = os.path.join(work, "pic.png")
    write(png, OLD, 0o604)
    result = pixprep("png", clip, png)
    check(result.returncode == 0, result.stderr)
    check(stat.S_IMODE(os.stat(png).st_mode) == 0o604 and read(png)[:4] == b"\x89PNG", "the PNG lost its mode")


def test_a_read_only_output_is_refused_and_left_as_it_was(work):
    source = picture(work)
    if os.geteuid() == 0:
        os.chown(work, NOBODY, NOBODY)
        os.chown(source, NOBODY, NOBODY)
    output = os.path.join(work, "kept.bmp")
    write(output, OLD, 0o444)
    if os.geteuid() == 0:
        os.chown(output, NOBODY, NOBODY)
    result = pixprep("bmp", source, output, as_nobody=True)
    check(result.returncode == 1, f"status {result.returncode}: {result.stderr}")
    check(result.stderr == f"pixprep: {output}: Permission denied\n", result.stderr)
    check(read(output) == OLD and stat.S_IMODE(os.stat(output).st_mode) == 0o444, "the file changed")
    check(sorted(os.listdir(work)) == ["in.png", "kept.bmp"], os.listdir(work))


@contextlib.contextmanager
def work_directory(build_dir):
    """A fresh directory for each test's files, reachable by nobody (under /tmp)."""
    global BUILD
    BUILD = os.path.abspath(build_dir)
    with tempfile.TemporaryDirectory(prefix="pixprep-outputs-") as work:
        yield work


if __name__ == "__main__":
    main(fixture=work_directory)
