#!/bin/sh
# Writes chromium's block boxes of block_boxes.html to the test data:
#   sh block_boxes.sh > ../../data/layout/chromium_block_boxes.txt
cd "$(dirname "$0")" &&
chromium --headless --no-sandbox --allow-file-access-from-files --virtual-time-budget=10000 \
  --dump-dom "file://$(pwd)/block_boxes.html" 2>/dev/null |
  sed -n '/<pre id="out">/,/<\/pre>/p' | sed -e 's/.*<pre id="out">//' -e 's/<\/pre>.*//'
