"""What a desktop gets from an installed tree: the licence, the icon in the hicolor theme and
on the window, desktop entries and the clip type naming icons, and the clip thumbnailer run
through its own command line as a file manager runs it."""

import configparser
import os
import re
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (SCREEN_SIZE, E2EError, _property, _Xlib, check, main, parse_xwd, send_window_close,  # noqa: E402
                     top_level_windows_named, wait_until, window_cardinals)
from pictures import clip_bytes  # noqa: E402
from test_pixprep import DISPLAY, read_png  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def install(session, directory):
    """Installs as the README says, stripped, and gives the prefix."""
    prefix = os.path.join(directory, "prefix")
    result = subprocess.run(["cmake", "--install", session.build_dir, "--strip", "--prefix", prefix],
                            capture_output=True, text=True)
    check(result.returncode == 0, result.stdout + result.stderr)
    return prefix


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(d, name), folder) for d, _, names in os.walk(folder) for name in names)


def test_install_is_stripped_and_uninstall_removes_what_it_wrote(session):
    with tempfile.TemporaryDirectory() as directory:
        prefix = install(session, directory)
        for program in ("pixnab", "rvxview", "pixprep"):
            sections = subprocess.run(["readelf", "-S", "-W", f"{prefix}/bin/{program}"], capture_output=True,
                                      text=True, check=True).stdout
            check(".symtab" not in sections and ".debug_info" not in sections, f"{program} was installed unstripped")
        installed = files_under(prefix)
        check(len(installed) >= 30 and any(p.startswith("share/metainfo/") for p in installed), installed)
        # Something of the user's own beside it stays.
        os.makedirs(f"{prefix}/share/applications", exist_ok=True)
        open(f"{prefix}/share/applications/mine.desktop", "w").close()
        manifest = os.path.join(session.build_dir, "install_manifest.txt")
        result = subprocess.run(["cmake", f"-DMANIFEST={manifest}", "-P", os.path.join(SOURCE, "cmake", "Uninstall.cmake")],
                                capture_output=True, text=True)
        check(result.returncode == 0, result.stdout + result.stderr)
        check(files_under(prefix) == ["share/applications/mine.desktop"], f"left: {files_under(prefix)}")
        check(not os.path.exists(f"{prefix}/share/doc/pixnab"), "the documentation folder stayed")


def png_header(path):
    """(width, height, colour type) from a PNG's IHDR."""
    data = open(path, "rb").read(33)
    check(data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", f"{path} is not a PNG")
    width, height, _, colour_type = struct.unpack(">IIBB", data[16:26])
    return width, height, colour_type


def desktop_group(path, group):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(path)
    return parser[group]


def test_licence_icon_entries_and_clip_type(session):
    with tempfile.TemporaryDirectory() as directory:
        prefix = install(session, directory)
        licence = open(os.path.join(SOURCE, "LICENSE")).read()
        check(licence.startswith("MIT License") and "the pixnab authors" in licence, licence[:80])
        check(open(f"{prefix}/share/doc/pixnab/LICENSE").read() == licence, "LICENSE not installed")
        check("LICENSE" in open(os.path.join(SOURCE, "README.md")).read(), "the README does not name LICENSE")
        version = subprocess.run([f"{prefix}/bin/pixprep", "--version"], capture_output=True, text=True)
        check(version.returncode == 0 and "MIT License" in version.stdout and "LICENSE" in version.stdout,
              version.stdout)

        theme = f"{prefix}/share/icons/hicolor"
        for size in ICON_SIZES:
            # RGBA (colour type 6): the corners around the screen's case are transparent.
            check(png_header(f"{theme}/{size}x{size}/apps/pixnab.png") == (size, size, 6), f"{size} px icon")
        svg = ElementTree.parse(f"{theme}/scalable/apps/pixnab.svg").getroot()
        check(svg.tag == "{http://www.w3.org/2000/svg}svg" and svg.get("viewBox") == "0 0 16 16", svg.attrib)
        check(len(svg.findall("{http://www.w3.org/2000/svg}rect")) >= 5, "the SVG draws nothing")

        for program in ("pixnab", "rvxview"):
            entry = desktop_group(f"{prefix}/share/applications/{program}.desktop", "Desktop Entry")
            icon = entry.get("Icon")
            check(icon and os.path.isfile(f"{theme}/48x48/apps/{icon}.png"), f"{program}: Icon={icon}")

        mime = f"{directory}/mime"
        subprocess.run(["cp", "-r", f"{prefix}/share/mime", mime], check=True)
        subprocess.run(["update-mime-database", mime], check=True, capture_output=True)
        check("application/x-rvx-clip:image-x-generic" in open(f"{mime}/generic-icons").read(),
              "the clip type has no generic icon")


def run_thumbnailer(prefix, clip, size, output):
    """Runs the installed thumbnailer's Exec line as a file manager does: %i the file, %o the
    PNG to write, %s the size, %u the file's URI, %% a percent sign."""
    path = f"{prefix}/share/thumbnailers/rvxview.thumbnailer"
    entry = desktop_group(path, "Thumbnailer Entry")
    check("application/x-rvx-clip;" in entry["MimeType"], entry["MimeType"])
    codes = {"i": clip, "o": output, "s": str(size), "u": "file://" + clip, "%": "%"}
    argv = []
    for word in shlex.split(entry["Exec"]):
        expanded, i = "", 0
        while i < len(word):
            if word[i] == "%" and i + 1 < len(word):
                expanded += codes[word[i + 1]]
                i += 2
            else:
                expanded += word[i]
                i += 1
        argv.append(expanded)
    environment = dict(os.environ, PATH=f"{prefix}/bin:{os.environ['PATH']}")
    return subprocess.run(argv, capture_output=True, text=True, env=environment)


def test_thumbnailer_makes_previews_of_the_size_asked(session):
    with tempfile.TemporaryDirectory() as directory:
        prefix = install(session, directory)
        small = os.path.join(directory, "small clip.rvx")
        with open(small, "wb") as f:
            f.write(clip_bytes(37, 23, lambda x, y: (x + y) % 16))
        sample = os.path.join(session.build_dir, "samples", "sample.rvx")
        cases = [  # clip, size asked, preview size
            (sample, 128, (128, 41)),  # 640 x 204 shrunk, proportions kept
            (sample, 256, (256, 82)),
            (small, 128, (37, 23)),  # never enlarged
        ]
        for clip, size, expected in cases:
            output = os.path.join(directory, f"preview-{size}.png")
            result = run_thumbnailer(prefix, clip, size, output)
            check(result.returncode == 0 and not result.stderr, result.stderr)
            width, height, rows = read_png(output)
            check((width, height) == expected, f"{clip} at {size}: {width} x {height}")
            colours = {pixel for row in rows for pixel in row}
            check(colours <= set(DISPLAY), f"colours outside the display palette: {colours - set(DISPLAY)}")
            check(len(colours) > 1, "a preview of one colour")

        # A file that is not a clip gives no preview and a failure the file manager can see.
        damaged = os.path.join(directory, "damaged.rvx")
        with open(damaged, "wb") as f:
            f.write(b"\xff\xff\xff\xff")
        output = os.path.join(directory, "none.png")
        result = run_thumbnailer(prefix, damaged, 128, output)
        check(result.returncode == 1 and not os.path.exists(output), result.stderr)


def test_window_shows_the_icon(session):
    app = session.launch("rvxview", os.path.join(session.build_dir, "samples", "sample.rvx"))
    window = app.window()
    icon = wait_until(lambda: window_cardinals(session.server.display, window, "_NET_WM_ICON"),
                      what="the window's icon")
    width, height, pixels = icon[0], icon[1], icon[2:]
    check((width, height) == (64, 64) and len(pixels) >= width * height, f"icon {width} x {height}")

    def unit(ux, uy):
        """The icon's pixel in the middle of a unit of its 16 x 16 design, as 0xAARRGGBB."""
        return pixels[(uy * 4 + 2) * width + ux * 4 + 2]
    check(unit(0, 0) >> 24 == 0, "the corner above the screen's case is not transparent")
    check(unit(0, 1) == 0xFFAAAAAA, f"case {unit(0, 1):08x}")
    check(unit(3, 4) == 0xFF0000AA, f"sky {unit(3, 4):08x}")
    check(unit(5, 6) == 0xFFFF5555, f"selection outline {unit(5, 6):08x}")
    app.key("space")
    check(app.wait_exit() == 0, "rvxview did not end with status 0")


def entry_command(program, file_name=None):
    """The desktop entry's Exec line for a file (or none, as the menu starts it), as a desktop
    would run it."""
    entry = desktop_group(os.path.join(SOURCE, "desktop", f"{program}.desktop"), "Desktop Entry")
    words = shlex.split(entry["Exec"])
    return [word for word in (file_name if word == "%f" else word for word in words) if word is not None]


def window_class(display_name, window_id):
    x = _Xlib(display_name)
    try:
        form, value = _property(x, window_id, "WM_CLASS")
        return tuple(value.decode().split("\0")[:2]) if form == 8 else ()
    finally:
        x.close()


def launch_entry(session, program, file_name=None, path=None):
    command = entry_command(program, file_name)
    path = path or f"{session.build_dir}:{os.environ['PATH']}"
    return session.launch(shutil.which(command[0], path=path), *command[1:], env={"PATH": path})


def test_refusal_from_the_desktop_entry_also_shows_a_message_window(session):
    with tempfile.TemporaryDirectory() as directory:
        bitmap = os.path.join(directory, "photo.bmp")
        with open(bitmap, "wb") as f:  # an 8-bit bitmap header: not one pixnab can draw
            f.write(b"BM" + struct.pack("<IHHI", 54, 0, 0, 54) + struct.pack("<IiiHHIIiiII", 40, 8, 8, 1, 8, 0, 0, 0, 0, 0, 0))
        # A clip under a path longer than the screen is wide, in the window's font.
        deep = os.path.join(directory, "a" * 100, "b" * 100)
        os.makedirs(deep)
        clip = os.path.join(deep, "damaged.rvx")
        with open(clip, "wb") as f:
            f.write(b"\xff\xff\xff\xff")
        for program, name, reason in (("pixnab", bitmap, "convert it with pixprep bmp"),
                                      ("rvxview", clip, "not a clip file")):
            # From a terminal or a script: the line on standard error, status 1 at once, no window.
            plain = session.launch(program, name)
            check(plain.wait_exit() == 1 and reason in plain.stderr, plain.stderr)

            # From the desktop entry: the same line, then a message window of the program's own
            # (its WM_CLASS, as wide as fits the screen) that keeps the program until it is
            # closed; then the same status.
            app = launch_entry(session, program, name)
            title = f"{program} - {name}"
            boxes = wait_until(lambda: app.running() and top_level_windows_named(session.server.display, title),
                               what=f"{program}'s message window")
            check(reason in app.stderr and f"{program}: {name}: " in app.stderr, app.stderr)
            check(window_class(session.server.display, boxes[0]) == (program, program),
                  f"WM_CLASS {window_class(session.server.display, boxes[0])}")
            geometry = dict(line.split("=", 1) for line in
                            session.server.xdotool("getwindowgeometry", "--shell", boxes[0]).split())
            width, height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
            check(width <= SCREEN_SIZE[0] and height <= SCREEN_SIZE[1], f"a message window of {width} x {height}")
            time.sleep(0.3)
            check(app.running(), f"{program} did not wait for its message window to be closed")
            send_window_close(session.server.display, boxes[0])
            check(app.wait_exit() == 1, f"{program} ended with another status once the message was closed")

        # A signal that ends the program takes its message window with it.
        app = launch_entry(session, "rvxview", clip)
        wait_until(lambda: top_level_windows_named(session.server.display, f"rvxview - {clip}"), what="the window")
        app.process.terminate()
        check(app.wait_exit() == -signal.SIGTERM, "rvxview did not end on SIGTERM")
        wait_until(lambda: not top_level_windows_named(session.server.display, f"rvxview - {clip}"),
                   what="the message window to go with its program")


def looks_like_a_dialogue(shot):
    """A window drawn with some text and controls: many colours, no single one everywhere."""
    colours = {shot.pixel(x, y) for y in range(0, shot.height, 7) for x in range(0, shot.width, 7)}
    return len(colours) >= 4


def test_desktop_entries_started_with_no_file_ask_for_one(session):
    """From the menu, with no file: a file chooser (zenity) asks for one, and the file picked
    is opened. With no chooser to show, a message window says how to open a file."""
    shots = os.path.join(session.build_dir, "e2e-screenshots")
    os.makedirs(shots, exist_ok=True)
    with tempfile.TemporaryDirectory() as directory:
        bitmap = os.path.join(directory, "picked.bmp")
        shutil.copyfile(os.path.join(session.build_dir, "samples", "sample.bmp"), bitmap)
        clip = os.path.join(directory, "picked.rvx")
        shutil.copyfile(os.path.join(session.build_dir, "samples", "sample.rvx"), clip)
        for program, what, picked in (("pixnab", "a bitmap", bitmap), ("rvxview", "a clip", clip)):
            app = launch_entry(session, program)
            chooser = visible_window(session, app, f"{program}: open {what}")
            shot = wait_until(lambda: (lambda s: s if looks_like_a_dialogue(s) else None)(screenshot_of(session, chooser)),
                              timeout=30, what="the file chooser drawn")
            shot.save_ppm(os.path.join(shots, f"{program}-file-chooser.ppm"))
            window = pick_in_chooser(session, app, chooser, picked, f"{program} - {picked}")
            send_window_close(session.server.display, window)
            check(app.wait_exit() == 0, f"{program} did not end with status 0 once closed\n{app.stderr}")

        # No chooser on the path: the message window says what to do instead.
        app = launch_entry(session, "pixnab", path=f"{session.build_dir}:/nonexistent")
        boxes = wait_until(lambda: top_level_windows_named(session.server.display, "pixnab"), what="the message window")
        check("no file chooser can be shown (zenity is not installed)" in app.stderr, app.stderr)
        shot = screenshot_of(session, boxes[0])
        check(len({shot.pixel(x, y) for y in range(shot.height) for x in range(0, shot.width, 3)}) >= 2,
              "the message window shows nothing")
        shot.save_ppm(os.path.join(shots, "pixnab-no-chooser.ppm"))
        send_window_close(session.server.display, boxes[0])
        check(app.wait_exit() == 2, "pixnab with no file and no chooser did not end with status 2")


def visible_window(session, app, title, timeout=30):
    """The id of the program's visible window of that title, once there is one."""
    def find():
        check(app.running(), f"{app.argv[0]} ended: {app.stderr}")
        try:
            ids = session.server.xdotool("search", "--onlyvisible", "--name", "^" + re.escape(title) + "$").split()
        except E2EError:
            return None
        return int(ids[0]) if ids else None
    return wait_until(find, timeout=timeout, what=f"the window {title!r}")


def pick_in_chooser(session, app, chooser, path, title):
    """Types `path` into the chooser's location field and gives the program's window of that
    title. GTK opens the field and completes what is typed in it at its own pace: on a busy
    machine the first keys can come before the field is there, so the path is typed again
    over whatever the field holds while the chooser is still open."""
    for attempt in range(3):
        # Real key events: GTK ignores those sent to a window.
        session.server.xdotool("windowfocus", "--sync", chooser)
        session.server.xdotool("key", "ctrl+l")
        time.sleep(0.5)
        session.server.xdotool("key", "ctrl+a")
        session.server.xdotool("type", "--delay", "20", path)
        time.sleep(0.3)
        session.server.xdotool("key", "Return")
        try:
            return visible_window(session, app, title, timeout=10)
        except E2EError:
            if attempt == 2 or not window_exists(session, chooser):
                raise


def window_exists(session, window):
    try:
        session.server.xdotool("getwindowname", window)
        return True
    except E2EError:
        return False


def screenshot_of(session, window):
    data = subprocess.run(["xwd", "-id", str(window), "-silent"], env=session.server.env, capture_output=True,
                          check=True).stdout
    return parse_xwd(data)


if __name__ == "__main__":
    main()
