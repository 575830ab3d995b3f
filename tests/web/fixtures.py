"""The page tests' pictures and the clips they must give, made by the same code that makes
them for the native end-to-end tests, from the formats alone: python3 fixtures.py FOLDER
'[[[x, y], [x, y]], ...]' writes FOLDER/picture.bmp, FOLDER/first.rgb and FOLDER/later.rgb
(what the 640 x 350 screen shows at each pixel in the first and in later passes, RGB), and
FOLDER/clip-N.rvx, the whole clip file the N-th drag must write."""

import json
import os
import sys

E2E = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e")
sys.path.insert(0, E2E)
from converter import first_pass_colour, later_pass_colour  # noqa: E402
from pictures import clip_file_start, write_bmp  # noqa: E402
from test_pixnab_clips import PICTURE, inside  # noqa: E402


def screen_bytes(colour):
    return b"".join(bytes(colour(x, y)) for y in range(350) for x in range(640))


def main(folder, drags):
    write_bmp(os.path.join(folder, "picture.bmp"), PICTURE)
    with open(os.path.join(folder, "first.rgb"), "wb") as f:
        f.write(screen_bytes(first_pass_colour(PICTURE)))
    with open(os.path.join(folder, "later.rgb"), "wb") as f:
        f.write(screen_bytes(later_pass_colour(PICTURE)))
    for number, (start, end) in enumerate(drags):
        # The two trailing bytes are 00 00, as the native tests require of the program.
        with open(os.path.join(folder, f"clip-{number}.rvx"), "wb") as f:
            f.write(clip_file_start(PICTURE, *inside(tuple(start), tuple(end))) + b"\x00\x00")


if __name__ == "__main__":
    main(sys.argv[1], json.loads(sys.argv[2]) if len(sys.argv) > 2 else [])
