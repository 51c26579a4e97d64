#!/bin/sh
# Writes chromium's vertical-rl columns of vertical_columns.html to the test data:
#   sh vertical_columns.sh > ../../data/layout/chromium_vertical_columns.txt
cd "$(dirname "$0")" &&
chromium --headless --no-sandbox --allow-file-access-from-files --virtual-time-budget=10000 \
  --dump-dom "file://$(pwd)/vertical_columns.html" 2>/dev/null |
  sed -n '/<pre id="out">/,/<\/pre>/p' | sed -e 's/.*<pre id="out">//' -e 's/<\/pre>.*//'
