# Sourced by the weasyprint oracles from their own folder: font is the
# square face of the corpus, work a scratch folder removed on exit, and
# printed_words NAME prints $work/NAME.html with weasyprint and reports
# every word of its pages as a "NAME page word x y" line: its page from 0,
# its text and the origin of its first glyph on the page in px.
font="$(cd ../../../../shared/corpus/fonts && pwd)/Ahem.ttf"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printed_words() {
  weasyprint "$work/$1.html" "$work/$1.pdf" 2>/dev/null
  mutool draw -F stext -o "$work/$1.xml" "$work/$1.pdf" 2>/dev/null
  awk -v name="$1" '
    /<page / { page++ }
    /<line / { word = ""; x = ""; y = "" }
    /<char / {
      match($0, /x="[^"]*"/); cx = substr($0, RSTART + 3, RLENGTH - 4)
      match($0, /y="[^"]*"/); cy = substr($0, RSTART + 3, RLENGTH - 4)
      match($0, /c="[^"]*"/); c = substr($0, RSTART + 3, RLENGTH - 4)
      if (word == "") { x = cx; y = cy }
      word = word c
    }
    /<\/line>/ { if (word != "") printf "%s %d %s %g %g\n", name, page - 1, word, x * 96 / 72, y * 96 / 72 }
  ' "$work/$1.xml"
}
