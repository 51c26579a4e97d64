#!/bin/sh
# Writes chromium's screenshots of the cases of
# tests/data/reflow/reflow_pages/cases.txt beside them (one PNG of
# 200 x 120 pixels a case, XHTML and HTML pages and SVG documents), their
# text in the corpus's square face, red.png of the folder beside them. An
# XHTML case whose content starts with a style element has that element in
# its head (after the page's own sheet) and the rest in its body:
#   sh reflow_pages.sh   (CORPUS=dir when the corpus is not beside the checkout)
cd "$(dirname "$0")" || exit 1
out=$(pwd)/../../data/reflow/reflow_pages
corpus=${CORPUS:-$(cd ../../../.. && pwd)/shared/corpus}
page=$(mktemp -d)
cp "$corpus/fonts/Ahem.ttf" "$out/red.png" "$page/"
grep -v '^#' "$out/cases.txt" | while IFS='	' read -r name tolerance kind content; do
  if [ "$kind" = svg ]; then
    printf '%s' '<svg xmlns="http://www.w3.org/2000/svg" width="200" height="120"><style type="text/css">@font-face { font-family: Ahem; src: url(Ahem.ttf) } text { font-family: Ahem }</style>' \
      "$content</svg>" > "$page/$name.svg"
  else
    head=
    case $content in
      '<style'*) head="${content%%</style>*}</style>" content=${content#*</style>} ;;
    esac
    # An html case names no namespace on its html element.
    root='<html xmlns="http://www.w3.org/1999/xhtml">'
    [ "$kind" = html ] && root='<html>'
    printf '%s' "$root"'<head><style type="text/css">@font-face { font-family: Ahem; src: url(Ahem.ttf) } body { margin: 0; font: 20px/20px Ahem }</style>' \
      "$head</head><body>$content</body></html>" > "$page/$name.$kind"
  fi
  chromium --headless --no-sandbox --hide-scrollbars --allow-file-access-from-files --virtual-time-budget=5000 \
    --window-size=200,120 --screenshot="$out/$name.png" "file://$page/$name.$kind" 2>/dev/null
done
rm -rf "$page"
