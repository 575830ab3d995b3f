"""The converter's save dialogue typed with xdotool into the real window, the text screen read
back character by character with the font the build embeds: a blank line keeps the prompt,
Backspace rubs out, the summary names the file, its size and the resolution, a key brings the
picture back, and the rest of a typed line names the next clip without waiting. Letters beyond ASCII are
shown with their glyphs and name the file in UTF-8, and keys without a character are no part
of the name. And a bitmap
written by another program, netpbm's ppmtobmp: drawn and cut as one the test wrote itself."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from converter import Converter, first_pass_colour, later_pass_colour  # noqa: E402
from harness import check, main  # noqa: E402
from pictures import Picture, clip_file_start, ppmtobmp, scrambled, write_bmp  # noqa: E402
from screen_reading import ExpectedScreen  # noqa: E402

PICTURE = Picture(640, 350, scrambled)


def read(directory, name):
    with open(os.path.join(directory, name), "rb") as f:
        return f.read()


def check_clip(data, picture, left, top, right, bottom, name):
    wanted = clip_file_start(picture, left, top, right, bottom)
    check(data[:-2] == wanted and len(data) == len(wanted) + 2,
          f"{name}: {len(data)} bytes, not the {len(wanted) + 2} computed, or other bytes")


def screen_is(converter, rows, what):
    """Waits until the text screen's first rows read exactly `rows` ('_' is the cursor)."""
    return converter.wait_for_text(lambda lines: lines[:len(rows)] == rows, what=what)


def test_the_whole_dialogue_typed(session):
    with tempfile.TemporaryDirectory() as directory:
        converter = Converter(session, write_bmp(os.path.join(directory, "picture.bmp"), PICTURE), directory)
        converter.move(600, 20)
        picture = first_pass_colour(PICTURE)
        converter.wait_for_picture(picture, what="the first pass")
        later = ExpectedScreen(later_pass_colour(PICTURE))

        converter.drag((30, 30), (61, 45), picture)
        converter.confirm()
        screen_is(converter, ["", "Filename : _", ""], "the prompt")
        converter.app.key("Return")
        screen_is(converter, ["", "Filename :", "_"], "the prompt kept after a blank line")
        converter.app.type("  dogx")
        screen_is(converter, ["", "Filename :", "  dogx_"], "the name echoed")
        converter.app.key("BackSpace", "BackSpace")
        screen_is(converter, ["", "Filename :", "  do_"], "two characters rubbed out")
        converter.app.type("g")
        converter.app.key("Return")
        size = 4 * 4 * 14 + 6 + 4  # 30 x 14 inside: 4 bytes a plane row
        screen_is(converter, ["", "Filename :", "  dog", "", "", "File Information", "", "File Name : dog.rvx",
                              f"File size : {size}", "Resolution : 640x350", "", "press any key to continue_"],
                  "the summary")
        check(read(directory, "dog.rvx")[:4] == (size - 4).to_bytes(4, "little"), "the length field of dog.rvx")
        converter.continue_after_summary("x")
        converter.move(400, 100)
        converter.wait_for_picture(later, what="the picture after the key")

        # Two words on one line: the first names this clip, the second the next one.
        converter.drag((100, 200), (140, 251), later_pass_colour(PICTURE))
        converter.confirm()
        converter.finish_dialogue("first second", "first.rvx")
        converter.move(401, 100)
        converter.wait_for_picture(later, what="the picture after first.rvx")
        converter.drag((500, 10), (470, 90), later_pass_colour(PICTURE))
        converter.confirm()
        # The prompt took "second" without waiting: nothing echoed after it.
        screen_is(converter, ["", "Filename :", "", "File Information", "", "File Name : second.rvx"],
                  "the summary of the word left over")
        converter.continue_after_summary()
        converter.move(402, 100)
        converter.wait_for_picture(later, what="the picture after second.rvx")
        converter.escape()

        check_clip(read(directory, "dog.rvx"), PICTURE, 31, 31, 60, 44, "dog.rvx")
        check_clip(read(directory, "first.rvx"), PICTURE, 101, 201, 139, 250, "first.rvx")
        check_clip(read(directory, "second.rvx"), PICTURE, 471, 11, 499, 89, "second.rvx")
        check(sorted(os.listdir(directory)) == ["dog.rvx", "first.rvx", "picture.bmp", "second.rvx"],
              f"files: {sorted(os.listdir(directory))}")


def test_letters_beyond_ascii_and_keys_without_a_character(session):
    with tempfile.TemporaryDirectory() as directory:
        converter = Converter(session, write_bmp(os.path.join(directory, "picture.bmp"), PICTURE), directory)
        converter.move(600, 20)
        picture = first_pass_colour(PICTURE)
        converter.wait_for_picture(picture, what="the first pass")
        converter.drag((30, 30), (61, 45), picture)
        converter.confirm()
        screen_is(converter, ["", "Filename : _", ""], "the prompt")
        # Arrows, Delete, Home and function keys are no part of the name; é is code page
        # 437's, shown with its glyph; the euro sign is not, and is left out.
        converter.app.type("caf")
        converter.app.key("Left", "Delete", "Home", "F2", "Insert")
        converter.app.type("\u00e9\u20ac")
        screen_is(converter, ["", "Filename : caf\u00e9_"], "the name echoed")
        converter.app.key("Return")
        screen_is(converter, ["", "Filename : caf\u00e9", "", "", "File Information", "",
                              "File Name : caf\u00e9.rvx"], "the summary")
        check(sorted(os.listdir(directory)) == ["caf\u00e9.rvx", "picture.bmp"],
              f"files: {sorted(os.listdir(directory))}")
        check_clip(read(directory, "caf\u00e9.rvx"), PICTURE, 31, 31, 60, 44, "caf\u00e9.rvx")
        # A function key continues, as any key does.
        converter.continue_after_summary("F1")
        converter.move(400, 100)
        converter.wait_for_picture(ExpectedScreen(later_pass_colour(PICTURE)), what="the picture after F1")
        converter.escape()


def test_ctrl_and_alt_keys_as_the_pc_gives_them(session):
    """Alt with a letter types no character (the PC queues code 0 and the key's scan code),
    Ctrl+H and Ctrl+M are Backspace and Enter, and Ctrl+[ is Esc: it ends the converter."""
    with tempfile.TemporaryDirectory() as directory:
        converter = Converter(session, write_bmp(os.path.join(directory, "picture.bmp"), PICTURE), directory)
        converter.move(600, 20)
        picture = first_pass_colour(PICTURE)
        converter.wait_for_picture(picture, what="the first pass")
        converter.drag((30, 30), (61, 45), picture)
        converter.confirm()
        screen_is(converter, ["", "Filename : _", ""], "the prompt")
        converter.app.type("xy")
        converter.app.key("ctrl+h", "alt+a")
        converter.app.type("k")
        screen_is(converter, ["", "Filename : xk_"], "Ctrl+H taking one back, Alt+a typing nothing")
        converter.app.key("ctrl+m")
        screen_is(converter, ["", "Filename : xk", "", "", "File Information", "", "File Name : xk.rvx"],
                  "the summary after Ctrl+M")
        converter.continue_after_summary()
        converter.move(400, 100)
        converter.wait_for_picture(ExpectedScreen(later_pass_colour(PICTURE)), what="the picture again")
        converter.app.key("ctrl+bracketleft")
        status = converter.app.wait_exit()
        check(status == 0, f"status {status} after Ctrl+[")
        check(sorted(os.listdir(directory)) == ["picture.bmp", "xk.rvx"], f"files: {sorted(os.listdir(directory))}")


def test_bitmap_written_by_netpbm(session):
    # Narrower and shorter than the screen, odd in both: the rest of the screen stays black.
    picture = Picture(601, 333, lambda x, y: (x * 7 + y * 3) % 16 if x < 300 else scrambled(x, y))
    with tempfile.TemporaryDirectory() as directory:
        bitmap = ppmtobmp(directory, picture)
        if bitmap is None:
            print("SKIP: netpbm's ppmtobmp is not installed")
            return
        converter = Converter(session, bitmap, directory)
        converter.move(620, 340)
        colour = first_pass_colour(picture)
        converter.wait_for_picture(colour, what="the bitmap ppmtobmp wrote")
        data = converter.save_clip((290, 330), (598, 250), "netpbm", colour)
        converter.escape()
        check_clip(data, picture, 291, 251, 597, 329, "netpbm.rvx")


if __name__ == "__main__":
    main()
