#!/bin/sh
# Writes chromium's CFI paths of the marker words of cfi-offsets.xhtml:
#   sh cfi_offsets.sh > ../../data/reflow/chromium_cfi_offsets.txt
cd "$(dirname "$0")" &&
chromium --headless --no-sandbox --allow-file-access-from-files --virtual-time-budget=10000 \
  --dump-dom "file://$(pwd)/cfi_offsets.html" 2>/dev/null |
  sed -n '/<pre id="out">/,/<\/pre>/p' | sed -e 's/.*<pre id="out">//' -e 's/<\/pre>.*//'
