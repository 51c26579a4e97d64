#!/bin/sh
# Writes chromium's boxes of the blocks of tests/data/reflow/view-margins.xhtml
# in a view of 500 x 400 pixels for each set of view margins (top right
# bottom left), as the root element's margins:
#   sh view_margins.sh > ../../data/reflow/chromium_view_margins.txt
# Lines: "top right bottom left colour x y width height".
# (CORPUS=dir when the corpus is not beside the checkout)
cd "$(dirname "$0")" || exit 1
data=$(pwd)/../../data/reflow
corpus=${CORPUS:-$(cd ../../../.. && pwd)/shared/corpus}
page=$(mktemp -d)
cp "$corpus/fonts/Ahem.ttf" "$page/"
for margins in "0 0 0 0" "40 40 40 40" "100 100 100 100" "10 60 0 30"; do
  set -- $margins
  sed -e "s|</style>|html { margin: $1px $2px $3px $4px }</style>|" \
      -e "s|</body>|<pre id=\"out\"></pre><script>document.fonts.load('10px Ahem').then(() => {\
const out = []; for (const e of document.querySelectorAll('body > div, body > p')) {\
const r = e.getBoundingClientRect(); out.push('$margins ' + getComputedStyle(e).backgroundColor.replace(/ /g, '') +\
' ' + [r.x, r.y, r.width, r.height].join(' ')); }\
document.getElementById('out').textContent = out.join('\\\\n'); });</script></body>|" \
      "$data/view-margins.xhtml" > "$page/page.xhtml"
  chromium --headless --no-sandbox --hide-scrollbars --allow-file-access-from-files --virtual-time-budget=5000 \
    --window-size=500,400 --dump-dom "file://$page/page.xhtml" 2>/dev/null |
    sed -n '/<pre id="out">/,/<\/pre>/p' | sed -e 's/.*<pre id="out">//' -e 's/<\/pre>.*//'
done
rm -rf "$page"
