#!/usr/bin/python3
"""Checks a render of a picture against the picture itself.

Usage: render_check.py RENDER.png PICTURE WIDTH HEIGHT

The render must be a WIDTH x HEIGHT PNG showing PICTURE as the render
command shows an image: scaled to fit, its aspect kept, centred on white.
Pillow draws the same page; the two pages, averaged over cells of 10 x 10
pixels, must agree within 16 in every channel of every cell, so a blank or
black page, a picture of other colours or in the wrong place fails. Prints
the worst cell's difference; exit status 1 when the render fails.
"""
import sys

from PIL import Image

CELL = 10
TOLERANCE = 16


def expected_page(picture, width, height):
    source = Image.open(picture).convert("RGB")
    scale = min(width / source.width, height / source.height)
    size = (round(source.width * scale), round(source.height * scale))
    page = Image.new("RGB", (width, height), "white")
    page.paste(source.resize(size, Image.BILINEAR), ((width - size[0]) // 2, (height - size[1]) // 2))
    return page


def main():
    render, picture, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    try:
        got = Image.open(render)
        got.load()
    except OSError as error:
        print(f"render check: {render} is not a picture: {error}")
        return 1
    if got.format != "PNG" or got.size != (width, height):
        print(f"render check: {render} is a {got.format} of {got.size[0]} x {got.size[1]}, not a PNG of "
              f"{width} x {height}")
        return 1
    cells = (width // CELL, height // CELL)
    ours = got.convert("RGB").resize(cells, Image.BOX).getdata()
    theirs = expected_page(picture, width, height).resize(cells, Image.BOX).getdata()
    worst = max(max(abs(a - b) for a, b in zip(p, q)) for p, q in zip(ours, theirs))
    print(f"render check: {render} differs from {picture} by at most {worst} per {CELL} x {CELL} cell")
    return 0 if worst <= TOLERANCE else 1


if __name__ == "__main__":
    sys.exit(main())
