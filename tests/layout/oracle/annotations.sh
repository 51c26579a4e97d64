#!/bin/sh
# Prints chromium's ruby boxes of annotations.html (the numbers the ruby
# tests of inline_decorations_test.cc hold):
#   sh annotations.sh
cd "$(dirname "$0")" &&
chromium --headless --no-sandbox --allow-file-access-from-files --virtual-time-budget=10000 \
  --dump-dom "file://$(pwd)/annotations.html" 2>/dev/null |
  sed -n '/<pre id="out">/,/<\/pre>/p' | sed -e 's/.*<pre id="out">//' -e 's/<\/pre>.*//'
