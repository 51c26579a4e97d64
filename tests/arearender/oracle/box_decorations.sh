#!/bin/sh
# Writes chromium's screenshots of the cases of
# tests/data/arearender/box_decorations/cases.txt beside them (one PNG of
# 120 x 80 pixels a case):
#   sh box_decorations.sh   (CORPUS=dir when the corpus is not beside the checkout)
cd "$(dirname "$0")" || exit 1
out=../../data/arearender/box_decorations
# The corpus beside the checkout, or the one CORPUS names.
corpus=${CORPUS:-$(cd ../../../.. && pwd)/shared/corpus}
page=$(mktemp -d)
grep -v '^#' "$out/cases.txt" | while IFS='	' read -r name style; do
  printf '<!DOCTYPE html><html><body style="margin:0"><div style="margin:10px;width:80px;height:40px;%s"></div></body></html>' \
    "$style" > "$page/$name.html"
  chromium --headless --no-sandbox --hide-scrollbars --window-size=120,80 --screenshot="$out/$name.png" \
    "file://$page/$name.html" 2>/dev/null
done
# The list marker: one decimal item in the square face, 16px, its number
# followed by an en space (half the font size) where chromium's marker
# text would end in a space of the face (a whole em in this face).
printf '%s' '<!DOCTYPE html><html><head><style>@font-face{font-family:Ahem;src:url(file://'"$corpus"'/fonts/Ahem.ttf)}li::marker{content:counter(list-item) ".\2002"}</style></head>' \
  '<body style="margin:0"><ol style="margin:10px 0 0 0;padding:0 0 0 40px;font:16px/16px Ahem"><li>XX</li></ol></body></html>' \
  > "$page/marker.html"
chromium --headless --no-sandbox --hide-scrollbars --allow-file-access-from-files --virtual-time-budget=5000 \
  --window-size=120,80 --screenshot="$out/marker.png" "file://$page/marker.html" 2>/dev/null
rm -rf "$page"
