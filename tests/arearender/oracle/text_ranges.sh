#!/bin/sh
# Writes chromium's carets at points and client rectangles of ranges over
# two lines of the square face (text_ranges.html) to the test data:
#   sh text_ranges.sh   (CORPUS=dir when the corpus is not beside the checkout)
cd "$(dirname "$0")" || exit 1
corpus=${CORPUS:-$(cd ../../../.. && pwd)/shared/corpus}
page=$(mktemp -d)
sed "s|CORPUS|file://$corpus|" text_ranges.html > "$page/text_ranges.html"
chromium --headless --no-sandbox --allow-file-access-from-files --virtual-time-budget=10000 \
  --dump-dom "file://$page/text_ranges.html" 2>/dev/null |
  sed -n '/<pre id="out">/,/<\/pre>/p' | sed -e 's/.*<pre id="out">//' -e 's/<\/pre>.*//' \
  > ../../data/arearender/chromium_text_ranges.txt
rm -rf "$page"
