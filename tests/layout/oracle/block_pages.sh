#!/bin/sh
# Writes weasyprint's pages of the block cases of
# tests/layout/block_pages_test.cc to the test data: each case is printed
# at its page size in the square face, and every word is reported by its
# page and the origin of its first glyph on the page as
# "case page word x y" lines:
#   sh block_pages.sh > ../../data/layout/weasyprint_block_pages.txt
cd "$(dirname "$0")" || exit 1
. ./weasyprint_words.sh
lines() {  # first end prefix [attributes]: blocks of one word each
  n=$1
  while [ "$n" -lt "$2" ]; do
    echo "<div${4:+ $4}>$3$n</div>"
    n=$((n + 1))
  done
}
# name width height body-attributes body-style content
page() {
  cat > "$work/$1.html" <<HTML
<html><head><style>
@font-face { font-family: Ahem; src: url(file://$font); }
@page { size: $2px $3px; margin: 0 }
body { margin: 0 }
</style></head><body$4 style="$5"><div style="font:10px/10px Ahem">$6</div></body></html>
HTML
  printed_words "$1"
}
page breaks 200 200 "" "" "<div>a0</div><div style='page-break-after:always'>a1</div><div>a2</div>\
<div style='page-break-before:always'>a3</div><div style='height:150px'>a4</div><div style='height:100px'>a5</div>\
<div style='page-break-after:always'>a6</div><div style='page-break-before:always'>a7</div>"
# A block 300 tall by its lines, then by its height, after 80 of 200.
page split-lines 200 200 "" "" "<div style='height:80px'>b0</div><div>$(lines 0 30 l)</div><div>b1</div>"
page split-height 200 200 "" "" "<div style='height:80px'>b0</div><div style='height:300px'>$(lines 0 15 l)</div>\
<div>b1</div>"
page margins 200 200 "" "" "<div style='height:150px'>c0</div><div style='margin-top:80px'>c1</div>\
<div style='margin-top:20px;page-break-after:always'>c2</div><div style='margin-top:30px'>c3</div>"
# Blocks 15 apart break between them; a paragraph keeps two lines on
# either side of a break.
page between 200 200 "" "" "$(lines 0 12 m "style='margin-top:15px'")"
page widows 200 200 "" "" "<div style='height:170px'>p0</div><div>w0<br/>w1<br/>w2<br/>w3</div><div>p1</div>"
page widows-wrap 200 200 "" "" "<div style='height:170px'>p0</div><div>aaaaaaaaaaaaaaaaaaa bbbbbbbbbbbbbbbbbbb \
ccccccccccccccccccc ddddddddddddddddddd</div><div>p1</div>"
page orphans 200 200 "" "" "<div style='height:190px'>p0</div><div>o0<br/>o1<br/>o2</div><div>p1</div>"
# Two columns 100 wide at 0 and 110: weasyprint takes them from the body's
# columns, the engine from the page master that oeb-column-number names
# (columns 1.5em apart for a reader's font of 6.67px). Right to left,
# weasyprint follows the body's direction, the engine the book's language.
columns="column-count:2;column-gap:10px;column-fill:auto;oeb-column-number:2"
page columns 210 100 "" "$columns" "$(lines 10 35 columned)"
page columns-rtl 210 100 " lang='he' xml:lang='he'" "$columns;direction:rtl" "$(lines 10 35 columned)"
