"""The Debian package as a system gets it: lintian finds no error or warning, it holds the files
it should, it installs into a scratch root and is removed and purged from it without a stray
file left, and, from its own files, the clip type wins over RealVideo's beside Debian's
shared-mime-info, "Open with" offers the programs once the desktop database trigger has run,
the metadata and entries validate, and the thumbnailer makes a PNG of a clip when run as
GNOME's thumbnail factory runs it: in a bwrap sandbox that sees only /usr, /etc and the file.

Run as: python3 test_package.py --build-dir build-package (the folder scripts/package.sh
built the package in)."""

import contextlib
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e"))
from harness import check, main  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FREEDESKTOP_TYPES = "/usr/share/mime/packages/freedesktop.org.xml"

EXPECTED_FILES = [
    "usr/bin/pixnab", "usr/bin/rvxview", "usr/bin/pixprep",
    "usr/share/man/man1/pixnab.1.gz", "usr/share/man/man1/rvxview.1.gz", "usr/share/man/man1/pixprep.1.gz",
    "usr/share/applications/pixnab.desktop", "usr/share/applications/rvxview.desktop",
    "usr/share/mime/packages/rvxview.xml", "usr/share/thumbnailers/rvxview.thumbnailer",
    "usr/share/icons/hicolor/scalable/apps/pixnab.svg",
    "usr/share/icons/hicolor/scalable/mimetypes/application-x-rvx-clip.svg",
    *[f"usr/share/icons/hicolor/{n}x{n}/{context}/{name}.png" for n in (16, 22, 24, 32, 48, 64, 128, 256)
      for context, name in (("apps", "pixnab"), ("mimetypes", "application-x-rvx-clip"))],
    "usr/share/doc/pixnab/copyright", "usr/share/doc/pixnab/changelog.gz",
]


def run(*argv, env=None, check_status=True):
    result = subprocess.run(list(argv), capture_output=True, text=True, env=env)
    if check_status:
        check(result.returncode == 0, f"{' '.join(argv)}: status {result.returncode}\n{result.stdout}{result.stderr}")
    return result


class Package:
    def __init__(self, folder):
        debs = [d for d in glob.glob(os.path.join(folder, "pixnab_*.deb"))]
        check(len(debs) == 1, f"not one package in {folder}: {debs}")
        self.deb = debs[0]
        self.folder = folder
        self.files = tempfile.mkdtemp(prefix="pixnab-package-")
        run("dpkg-deb", "-x", self.deb, self.files)

    def path(self, relative):
        return os.path.join(self.files, relative)

    def close(self):
        shutil.rmtree(self.files, ignore_errors=True)


@contextlib.contextmanager
def built_package(folder):
    package = Package(os.path.abspath(folder))
    try:
        yield package
    finally:
        package.close()


def test_lintian_finds_no_error_or_warning(package):
    changes = glob.glob(os.path.join(package.folder, "pixnab_*.changes"))
    result = run("lintian", "--fail-on", "error,warning", *(changes or [package.deb]), check_status=False)
    tags = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")]
    check(result.returncode == 0 and not tags, f"lintian: status {result.returncode}\n{result.stdout}{result.stderr}")


def test_the_package_holds_its_files(package):
    listed = run("dpkg-deb", "-c", package.deb).stdout
    paths = {line.split()[-1].lstrip("./") for line in listed.splitlines()}
    missing = [p for p in EXPECTED_FILES if p not in paths]
    check(not missing, f"missing from the package: {missing}")
    check(any(p.startswith("usr/share/metainfo/") and p.endswith(".metainfo.xml") for p in paths), "no AppStream metadata")
    # Stripped: no symbol table left in the programs (their debugging symbols are the -dbgsym
    # package's).
    for program in ("pixnab", "rvxview", "pixprep"):
        sections = run("readelf", "-S", "-W", package.path(f"usr/bin/{program}")).stdout
        check(".symtab" not in sections and ".debug_info" not in sections, f"{program} is not stripped")


def tree(root):
    """Every path under root but dpkg's own records, with its type."""
    found = set()
    for folder, folders, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        if relative == "var/lib/dpkg" or relative.startswith("var/lib/dpkg/") or relative.startswith("var/log"):
            continue
        for name in folders + files:
            found.add(os.path.normpath(os.path.join(relative, name)))
    return found


def test_install_into_a_scratch_root_and_remove_leaves_nothing(package):
    with tempfile.TemporaryDirectory() as root:
        for folder in ("var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers", "var/log"):
            os.makedirs(os.path.join(root, folder))
        for name in ("status", "available"):
            open(os.path.join(root, "var/lib/dpkg", name), "w").close()
        before = tree(root)
        # The scratch root has no C library or other dependencies to check against, and no
        # shell for maintainer scripts (the package has none).
        dpkg = ["dpkg", f"--root={root}", "--force-depends", "--force-script-chrootless"]
        if os.geteuid() != 0:
            dpkg.append("--force-not-root")
        run(*dpkg, "--install", package.deb)
        installed = tree(root) - before
        check(all(p in installed for p in EXPECTED_FILES), f"not installed: {sorted(set(EXPECTED_FILES) - installed)}")
        status = run("dpkg-query", f"--admindir={root}/var/lib/dpkg", "-W", "-f=${Status}", "pixnab").stdout
        check(status == "install ok installed", status)
        run(*dpkg, "--remove", "pixnab")
        left = tree(root) - before
        check(not left, f"left after removal: {sorted(left)}")
        run(*dpkg, "--purge", "pixnab")
        check(tree(root) == before, f"left after purge: {sorted(tree(root) - before)}")


def scratch_data_folder(work, package, with_ours=True):
    """An XDG data folder with Debian's own file types (and the package's), its MIME database
    and desktop database built as the triggers of shared-mime-info and desktop-file-utils
    build them under /usr/share."""
    share = os.path.join(work, "share" if with_ours else "share-debian-only")
    os.makedirs(os.path.join(share, "mime", "packages"))
    shutil.copy(FREEDESKTOP_TYPES, os.path.join(share, "mime", "packages"))
    if with_ours:
        shutil.copy(package.path("usr/share/mime/packages/rvxview.xml"), os.path.join(share, "mime", "packages"))
        shutil.copytree(package.path("usr/share/applications"), os.path.join(share, "applications"))
        run("update-desktop-database", os.path.join(share, "applications"))
    run("update-mime-database", os.path.join(share, "mime"))
    return share


def desktop_environment(work, share, package):
    """A desktop session that sees only that data folder, with the package's programs on its
    PATH as after an install (an entry whose TryExec is not found is offered nowhere)."""
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    return dict(os.environ, XDG_DATA_DIRS=share, XDG_DATA_HOME=os.path.join(home, "data"), HOME=home,
                XDG_CURRENT_DESKTOP="GNOME", GIO_USE_VFS="local",
                PATH=f"{package.path('usr/bin')}:{os.environ['PATH']}")


def test_a_clip_is_a_clip_beside_debians_file_types(package):
    with tempfile.TemporaryDirectory() as work:
        clip = os.path.join(work, "face.rvx")
        with open(clip, "wb") as f:  # a small clip: 8 x 2 pixels
            f.write(struct.pack("<IHH", 4 * 1 * 2 + 6, 7, 1) + bytes(8) + b"\0\0")
        # Debian's types alone: RealVideo's, as the system has it without the package.
        debian_only = desktop_environment(work, scratch_data_folder(work, package, with_ours=False), package)
        seen = run("xdg-mime", "query", "filetype", clip, env=debian_only).stdout.strip()
        check(seen == "video/vnd.rn-realvideo", f"without the package a clip is {seen!r}")

        env = desktop_environment(work, scratch_data_folder(work, package), package)
        seen = run("xdg-mime", "query", "filetype", clip, env=env).stdout.strip()
        check(seen == "application/x-rvx-clip", f"xdg-mime: {seen!r}")
        info = run("gio", "info", "-a", "standard::content-type,standard::icon", clip, env=env).stdout
        check("standard::content-type: application/x-rvx-clip" in info, info)
        check("application-x-rvx-clip" in info, f"the clip type's icon is not named: {info}")

        # "Open with": rvxview for clips, pixnab for bitmaps, from the entries alone.
        for mime_type, program in (("application/x-rvx-clip", "rvxview"), ("image/bmp", "pixnab")):
            offered = run("gio", "mime", mime_type, env=env).stdout
            registered = offered.split("Registered applications:")[-1]
            check(f"\t{program}.desktop" in registered, f"{mime_type} is not offered to {program}: {offered}")


def test_metadata_and_entries_validate(package):
    metainfo = glob.glob(package.path("usr/share/metainfo/*.metainfo.xml"))
    check(len(metainfo) == 1, f"metadata: {metainfo}")
    result = run("appstreamcli", "validate", "--no-net", metainfo[0], check_status=False)
    problems = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")]
    check(result.returncode == 0 and not problems, result.stdout + result.stderr)
    for entry in ("pixnab", "rvxview"):
        result = run("desktop-file-validate", package.path(f"usr/share/applications/{entry}.desktop"), check_status=False)
        check(result.returncode == 0 and not result.stdout.strip(), result.stdout + result.stderr)


def png_size(path):
    with open(path, "rb") as f:
        data = f.read(24)
    check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    return struct.unpack(">II", data[16:24])


def test_the_thumbnailer_runs_in_gnomes_sandbox(package):
    """As gnome-desktop's thumbnail script runs a thumbnailer: bwrap with /usr and /etc read
    only, the file bound into an empty /tmp, a folder for the output, nothing else, and the
    user's PATH (~/.local/bin first, which the sandbox does not show). The package's /usr/bin
    stands for the system's, as after an install."""
    with tempfile.TemporaryDirectory() as work:
        clip = os.path.join(work, "face.rvx")
        width, height = 40, 12
        rows = b"".join(bytes([0xF0, 0x0F, 0xAA, 0x55, 0x33]) * 4 for _ in range(height))
        with open(clip, "wb") as f:
            f.write(struct.pack("<IHH", len(rows) + 6, width - 1, height - 1) + rows + b"\0\0")
        out = os.path.join(work, "out")
        os.mkdir(out)
        entry = open(package.path("usr/share/thumbnailers/rvxview.thumbnailer")).read()
        exec_line = next(line.split("=", 1)[1] for line in entry.splitlines() if line.startswith("Exec="))
        inside_file, inside_out = "/tmp/gnome-desktop-file-to-thumbnail.rvx", "/tmp/gnome-desktop-thumbnailer/out.png"
        argv = [word.replace("%s", "128").replace("%i", inside_file).replace("%o", inside_out)
                for word in exec_line.split()]
        sandbox = ["bwrap", "--ro-bind", "/usr", "/usr", "--ro-bind", "/etc", "/etc",
                   "--ro-bind", package.path("usr/bin"), "/usr/bin",
                   "--symlink", "usr/lib", "/lib", "--symlink", "usr/lib64", "/lib64",
                   "--symlink", "usr/bin", "/bin", "--symlink", "usr/sbin", "/sbin",
                   "--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp",
                   "--ro-bind", clip, inside_file, "--bind", out, os.path.dirname(inside_out),
                   "--unshare-all", "--die-with-parent", "--chdir", "/", "--setenv", "GIO_USE_VFS", "local",
                   "--setenv", "PATH", f"{os.path.expanduser('~')}/.local/bin:/usr/local/bin:/usr/bin:/bin"]
        result = run(*sandbox, *argv, check_status=False)
        check(result.returncode == 0, f"the sandboxed thumbnailer: status {result.returncode}\n{result.stderr}")
        check(png_size(os.path.join(out, "out.png")) == (width, height), "the thumbnail's size")


if __name__ == "__main__":
    main(fixture=built_package)
