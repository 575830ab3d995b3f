"""The window closed at every stage, as a window manager's close button does: the converter
waiting for a selection, dragging an outline with the button held, at the name prompt with
half a name typed, and at the file information after a save; the viewer showing a clip. Each
time the program ends at once with status 0 and no sanitizer report, and leaves no partial
clip and no temporary file: only a save that was finished has left its (complete) clip."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import check, main  # noqa: E402
from robust_support import (SELECTED_HEIGHT, SELECTED_LENGTH, SELECTED_WIDTH, SUMMARY_ROWS,  # noqa: E402
                            check_no_crash, clip_bytes, directory_snapshot, drag_band, is_text_mode,
                            select_to_prompt, snapshot_changes, start_pixnab, stray_temporaries,
                            type_at_prompt, type_name, uniform_bitmap, wait_for_answer, write_file)


def close_and_check(app, work, before, what, allowed_new=()):
    """Closes the window; the program must end with 0, and in `work` only `allowed_new` may
    have appeared."""
    app.close()
    status = app.wait_exit()
    check_no_crash(status, app.stderr, f"{app.argv[0]} closed {what}")
    check(status == 0, f"status {status} after the window was closed {what}:\n{app.stderr}")
    changes = snapshot_changes(before, directory_snapshot(work))
    expected = sorted(f"new {os.path.join(work, name)}" for name in allowed_new)
    check(changes == expected, f"closed {what}: files changed {changes}, expected {expected}")
    check(stray_temporaries(work) == [], f"temporary files left: {stray_temporaries(work)}")


def converter_in(work):
    bitmap = write_file(work, "picture.bmp", uniform_bitmap())
    return bitmap, directory_snapshot(work)


def test_converter_closed_while_waiting(session):
    with tempfile.TemporaryDirectory() as work:
        bitmap, before = converter_in(work)
        app = start_pixnab(session, bitmap, work)
        close_and_check(app, work, before, "while waiting")


def test_converter_closed_while_dragging(session):
    with tempfile.TemporaryDirectory() as work:
        bitmap, before = converter_in(work)
        app = start_pixnab(session, bitmap, work)
        # The button stays held: the outline is shown, and half a second later it would
        # confirm. The close comes well before that.
        shot = drag_band(app)
        check(not is_text_mode(shot), "the selection was confirmed before the close")
        close_and_check(app, work, before, "while dragging")


def test_converter_closed_at_the_prompt_with_half_a_name(session):
    with tempfile.TemporaryDirectory() as work:
        bitmap, before = converter_in(work)
        app = start_pixnab(session, bitmap, work)
        select_to_prompt(app)
        type_at_prompt(app, "hal")
        close_and_check(app, work, before, "at the prompt")


def test_converter_closed_at_the_file_information(session):
    with tempfile.TemporaryDirectory() as work:
        bitmap, before = converter_in(work)
        app = start_pixnab(session, bitmap, work)
        select_to_prompt(app)
        type_name(app, "whole")
        wait_for_answer(app, SUMMARY_ROWS)
        close_and_check(app, work, before, "at the file information", allowed_new=["whole.rvx"])
        with open(os.path.join(work, "whole.rvx"), "rb") as f:
            saved = f.read()
        header = (SELECTED_LENGTH.to_bytes(4, "little") + (SELECTED_WIDTH - 1).to_bytes(2, "little") +
                  (SELECTED_HEIGHT - 1).to_bytes(2, "little"))
        check(len(saved) == 4 + SELECTED_LENGTH and saved.startswith(header),
              f"the saved clip has {len(saved)} bytes starting {saved[:8].hex()}, not {4 + SELECTED_LENGTH} "
              f"starting {header.hex()}")


GREEN_INDEX, GREEN = 2, (0, 0xAA, 0)


def test_viewer_closed_while_showing(session):
    with tempfile.TemporaryDirectory() as work:
        path = write_file(work, "shown.rvx", clip_bytes(40, 30, lambda x, y: GREEN_INDEX))
        before = directory_snapshot(work)
        app = session.launch("rvxview", path, cwd=work)
        app.window(title=f"rvxview - {path}")
        # The clip at 2x in the top-left corner (the viewer's 640 x 480 has square pixels).
        app.wait_for_screen(lambda shot: shot.pixel(1, 1) == GREEN and shot.pixel(78, 58) == GREEN
                            and shot.pixel(81, 61) == (0, 0, 0), what="the clip")
        close_and_check(app, work, before, "while showing")


if __name__ == "__main__":
    main()
