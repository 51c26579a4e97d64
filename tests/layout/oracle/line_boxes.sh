#!/bin/sh
# Writes chromium's line boxes of line_boxes.html to the test data:
#   sh line_boxes.sh > ../../data/layout/chromium_line_boxes.txt
cd "$(dirname "$0")" &&
chromium --headless --no-sandbox --allow-file-access-from-files --virtual-time-budget=10000 \
  --dump-dom "file://$(pwd)/line_boxes.html" 2>/dev/null |
  sed -n '/<pre id="out">/,/<\/pre>/p' | sed -e 's/.*<pre id="out">//' -e 's/<\/pre>.*//'
