#!/bin/sh
# Writes the glyph boxes rsvg-convert and chromium paint for
# svg_positions.svg to the test data:
#   sh svg_positions.sh > ../../data/layout/svg_positions.txt
# One line per glyph, "renderer case left top right bottom", cases by
# their 40px bands, glyphs left to right. The square face comes from the
# corpus through a font configuration of its own.
cd "$(dirname "$0")" &&
work=$(mktemp -d) &&
printf '<?xml version="1.0"?><fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n' \
  "$(cd ../../../../shared/corpus/fonts && pwd)" "$work/cache" > "$work/fonts.conf" &&
export FONTCONFIG_FILE="$work/fonts.conf" &&
rsvg-convert -b white svg_positions.svg -o "$work/rsvg.png" &&
chromium --headless --no-sandbox --hide-scrollbars --force-device-scale-factor=1 --window-size=240,280 \
  --screenshot="$work/chromium.png" "file://$(pwd)/svg_positions.svg" >/dev/null 2>&1 &&
python3 - "$work" <<'PY'
import sys
from png_rows import ink_boxes, read_png
for renderer in ('rsvg', 'chromium'):
    width, height, bpp, rows = read_png(sys.argv[1] + '/' + renderer + '.png')
    dark = [[rows[y][x * bpp] < 128 for x in range(width)] for y in range(height)]
    boxes = ink_boxes(0, 0, width, height, lambda x, y: dark[y][x])
    for box in sorted(boxes, key=lambda b: (b[1] // 40, b[0])):
        print(renderer, box[1] // 40, *box)
PY
rm -rf "$work"
