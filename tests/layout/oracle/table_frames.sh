#!/bin/sh
# Writes chromium's table borders of table_frames.html to the test data:
#   sh table_frames.sh > ../../data/layout/chromium_table_frames.txt
cd "$(dirname "$0")" &&
chromium --headless --no-sandbox --allow-file-access-from-files --virtual-time-budget=10000 \
  --dump-dom "file://$(pwd)/table_frames.html" 2>/dev/null |
  sed -n '/<pre id="out">/,/<\/pre>/p' | sed -e 's/.*<pre id="out">//' -e 's/<\/pre>.*//'
