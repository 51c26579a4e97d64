#!/bin/sh
# Writes weasyprint's page breaks between table rows to the test data: each
# case of tests/layout/table_pages_test.cc is printed on pages of 500 x 100
# px in the square face, and every word of a cell is reported by its page
# and its position on the page as "case page word x y" lines:
#   sh table_pages.sh > ../../data/layout/weasyprint_table_pages.txt
cd "$(dirname "$0")" || exit 1
. ./weasyprint_words.sh
rows() {  # first count height: rows of one cell each
  n=$1
  while [ "$n" -lt "$(($1 + $2))" ]; do
    echo "<tr><td style=\"height:$3px\">r$n</td></tr>"
    n=$((n + 1))
  done
}
page() {  # name table
  cat > "$work/$1.html" <<HTML
<html><head><style>
@font-face { font-family: Ahem; src: url(file://$font); }
@page { size: 500px 100px; margin: 0 }
body { margin: 0; font: 10px/10px Ahem }
table { border-spacing: 0 }
td { padding: 0; vertical-align: top }
</style></head><body>$2</body></html>
HTML
  printed_words "$1"
}
page exact-fit "<table>$(rows 0 10 20)</table>"
page rows-30 "<table>$(rows 0 10 30)</table>"
# Rows 2 and 3 are held together by a cell spanning both.
page rowspan "<table>$(rows 0 2 30)<tr><td style=\"height:70px\" rowspan=\"2\">r2</td><td style=\"height:10px\">s2</td></tr>\
<tr><td style=\"height:30px\">s3</td></tr>$(rows 4 4 30)</table>"
