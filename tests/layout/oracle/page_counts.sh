#!/bin/sh
# Writes mutool's page count of every XHTML chapter of the corpus EPUBs to
# the test data, as "book chapter pages" lines: each chapter alone (its
# style sheets and images left behind, as the layout test reads it) on pages
# of 600 x 800 px without page margins, all text in the square face at 16px
# with its line height of 1em (mutool takes 1.2em for "normal"), and
# elements with the hidden attribute not shown, as in browsers:
#   sh page_counts.sh > ../../data/layout/mutool_page_counts.txt
cd "$(dirname "$0")" || exit 1
corpus="$(cd ../../../../shared/corpus && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/user.css" <<CSS
@font-face { font-family: Ahem; src: url($corpus/fonts/Ahem.ttf); }
* { font-family: Ahem !important; line-height: 1em !important }
@page { margin: 0 }
[hidden] { display: none }
CSS
for book in "$corpus"/epub/*.epub; do
  name=$(basename "$book")
  case "$name" in broken-*) continue ;; esac
  unzip -Z1 "$book" | grep -iE '\.x?html?$' | LC_ALL=C sort | while read -r chapter; do
    unzip -p "$book" "$chapter" > "$work/chapter.xhtml"
    pages=$(mutool draw -W 600 -H 800 -S 16 -U "$work/user.css" -F txt -o /dev/null \
      "$work/chapter.xhtml" 2>&1 | grep -c '^page ')
    echo "$name $chapter $pages"
  done
done
