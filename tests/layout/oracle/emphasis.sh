#!/bin/sh
# Writes chromium's emphasis marks of emphasis.html to the test data:
#   sh emphasis.sh > ../../data/layout/chromium_emphasis.txt
# One line per mark: "case left top right bottom" of its red pixels, in
# pixels of the case's block, marks in the order of their characters
# (line by line).
cd "$(dirname "$0")" &&
shot=$(mktemp -d) &&
chromium --headless --no-sandbox --allow-file-access-from-files --hide-scrollbars --force-device-scale-factor=1 \
  --window-size=360,340 --virtual-time-budget=10000 --screenshot="$shot/page.png" \
  "file://$(pwd)/emphasis.html" >/dev/null 2>&1 &&
python3 - "$shot/page.png" <<'PY'
import sys
from png_rows import ink_boxes, read_png
width, height, bpp, rows = read_png(sys.argv[1])
def red(x, y):
    p = rows[y][x * bpp:x * bpp + 3]
    return p[0] > 128 and p[1] < 128 and p[2] < 128
# name, block left, top, right, bottom, vertical
cases = [('circle', 0, 0, 200, 40, False), ('sesame', 0, 60, 200, 100, False), ('under', 0, 120, 200, 160, False),
         ('wrapped', 0, 180, 100, 260, False),
         ('wrapped-words', 120, 180, 180, 340, False),
         ('vertical', 240, 0, 280, 200, True), ('vertical-left', 300, 0, 340, 200, True)]
for name, left, top, right, bottom, vertical in cases:
    marks = ink_boxes(left, top, right, bottom, red, diagonal=True)
    marks.sort(key=lambda m: m[1] if vertical else (m[1], m[0]))
    for m in marks:
        print(name, m[0] - left, m[1] - top, m[2] - left, m[3] - top)
PY
rm -rf "$shot"
