#!/bin/sh
# Writes the picture tile.png and chromium's screenshots of the cases of
# tests/data/reflow/backgrounds/cases.txt beside them (one PNG of
# 400 x 500 pixels a case):
#   sh backgrounds.sh   (CORPUS=dir when the corpus is not beside the checkout)
# Pillow makes the picture; it is written without colour chunks, so that
# chromium shows its pixels as they are.
cd "$(dirname "$0")" || exit 1
out=$(pwd)/../../data/reflow/backgrounds
corpus=${CORPUS:-$(cd ../../../.. && pwd)/shared/corpus}
/usr/bin/python3 - "$out/tile.png" <<'PY'
import sys
from PIL import Image
tile = Image.new("RGB", (40, 30))
for y in range(30):
    for x in range(40):
        quarter = (x >= 20) + 2 * (y >= 15)
        tile.putpixel((x, y), [(200, 0, 0), (0, 160, 0), (0, 0, 200), (240, 200, 0)][quarter])
tile.save(sys.argv[1])
PY
page=$(mktemp -d)
cp "$corpus/fonts/Ahem.ttf" "$out/tile.png" "$page/"
grep -v '^#' "$out/cases.txt" | while IFS='	' read -r name style; do
  printf '%s' '<html xmlns="http://www.w3.org/1999/xhtml"><head><style type="text/css">@font-face { font-family: Ahem; src: url(Ahem.ttf) } body { margin: 0; font: 20px/20px Ahem }</style></head>' \
    "<body><div style=\"margin:10px;width:200px;height:100px;$style\">XX</div></body></html>" > "$page/$name.xhtml"
  chromium --headless --no-sandbox --hide-scrollbars --allow-file-access-from-files --virtual-time-budget=5000 \
    --window-size=400,500 --screenshot="$out/$name.png" "file://$page/$name.xhtml" 2>/dev/null
done
rm -rf "$page"
