#!/bin/sh
# Writes chromium's inline decorations of decorations.html to the test data:
#   sh decorations.sh > ../../data/layout/chromium_decorations.txt
# One line per band of rows of one colour in a case: "case colour left top
# right bottom" (red: text decorations, blue: inline borders, green: inline
# backgrounds), in pixels of the case's content box.
cd "$(dirname "$0")" &&
shot=$(mktemp -d) &&
chromium --headless --no-sandbox --allow-file-access-from-files --hide-scrollbars --force-device-scale-factor=1 \
  --window-size=200,960 --virtual-time-budget=10000 --screenshot="$shot/page.png" \
  "file://$(pwd)/decorations.html" >/dev/null 2>&1 &&
python3 - "$shot/page.png" <<'PY'
import sys
from png_rows import read_png
width, height, bpp, rows = read_png(sys.argv[1])
names = ['underline', 'underline-wrapped', 'overline', 'line-through', 'underline-span', 'border', 'border-wrapped',
         'background-wrapped']
for i, name in enumerate(names):
    for colour, test in (('red', lambda p: p[0] > 128 and p[1] < 100 and p[2] < 100),
                         ('blue', lambda p: p[2] > 128 and p[0] < 100 and p[1] < 100),
                         ('green', lambda p: p[1] > 128 and p[0] < 100 and p[2] < 100)):
        band = None
        for y in range(i * 120, (i + 1) * 120):
            xs = [x for x in range(width) if test(rows[y][x * bpp:x * bpp + 3])]
            if xs and band is None:
                band = [min(xs), y, max(xs) + 1, y + 1]
            elif xs:
                band = [min(band[0], min(xs)), band[1], max(band[2], max(xs) + 1), y + 1]
            if band is not None and (not xs or y == (i + 1) * 120 - 1):
                print(name, colour, band[0], band[1] - i * 120 - 20, band[2], band[3] - i * 120 - 20)
                band = None
PY
rm -rf "$shot"
