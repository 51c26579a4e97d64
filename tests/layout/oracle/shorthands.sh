#!/bin/sh
# Writes chromium's longhands of the declarations in shorthands.html:
#   sh shorthands.sh > ../../data/layout/chromium_shorthands.txt
cd "$(dirname "$0")" &&
chromium --headless --no-sandbox --allow-file-access-from-files --virtual-time-budget=10000 \
  --dump-dom "file://$(pwd)/shorthands.html" 2>/dev/null |
  sed -n '/<pre id="out">/,/<\/pre>/p' | sed -e 's/.*<pre id="out">//' -e 's/<\/pre>.*//' |
  sed -e 's/&amp;/\&/g' -e 's/&quot;/"/g' -e 's/&lt;/</g' -e 's/&gt;/>/g' | grep -v '^$'
