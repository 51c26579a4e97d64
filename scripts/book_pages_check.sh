#!/usr/bin/env bash
# Walks every page of each book through the Java API as the render command
# shows it (scripts/BookPagesCheck.java): page count, blank pages (no ink),
# pages whose walk raised an exception (and a page count that changed
# during the walk), page ends inside a word, the
# characters of all pages' text, and whether the book's CSS asks for
# automatic hyphenation.
#   scripts/book_pages_check.sh [--base TREE] [--size WxH] [book...]
# Books default to the EPUBs of ../shared/corpus/epub beside the checkout;
# the view is 600x800.
# With --base, TREE is a second source tree (such as a worktree of an older
# commit, `git worktree add ../base <commit>` and scripts/build-release.sh
# there) whose build/release is walked too, and the table shows both:
# before (TREE) / after (this tree). Details (each blank page and each page
# end inside a word) go to build/release/book_pages_check/<tree>.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=""
size=600x800
while (($#)); do
  case "$1" in
    --base) base=$(cd "$2" && pwd); shift 2 ;;
    --size) size=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "usage: scripts/book_pages_check.sh [--base TREE] [--size WxH] [book...]" >&2; exit 2 ;;
    *) break ;;
  esac
done
width=${size%x*}
height=${size#*x}
if (($# == 0)); then set -- "$root"/../shared/corpus/epub/*.epub; fi
out="$root/build/release/book_pages_check"
mkdir -p "$out"

# Walks the books with TREE's release build; one JVM a book, so a book that
# ends the JVM is reported and the others go on.
walk() {
  local tree=$1 name=$2
  shift 2
  local release="$tree/build/release"
  for f in engine/libbookengine.so java/pomaxe.jar java/render_example.jar; do
    if [ ! -f "$release/$f" ]; then
      echo "book_pages_check: $release/$f is missing: run scripts/build-release.sh in $tree" >&2
      exit 1
    fi
  done
  /usr/bin/python3 "$tree/scripts/text_resources.py" "$release/resources" >/dev/null
  local classes
  classes=$(mktemp -d)
  javac -nowarn -d "$classes" -cp "$release/java/pomaxe.jar:$release/java/render_example.jar" \
    "$root/scripts/BookPagesCheck.java"
  : >"$out/$name.tsv"
  : >"$out/$name.log"
  for book in "$@"; do
    if ! java -Djava.library.path="$release/engine" -Dbookengine.resources="$release/resources" \
        -cp "$classes:$release/java/pomaxe.jar:$release/java/render_example.jar" \
        com.trelvik.pomaxe.example.BookPagesCheck "$width" "$height" "$book" \
        >>"$out/$name.tsv" 2>>"$out/$name.log"; then
      printf '%s\tfailed\tthe JVM ended (%s)\n' "$(basename "$book")" "$out/$name.log" >>"$out/$name.tsv"
    fi
  done
  rm -rf "$classes"
}

walk "$root" after "$@"
if [ -z "$base" ]; then
  printf '| book | pages | blank | failed | ends inside a word | text chars | CSS hyphenates |\n'
  printf '|---|---|---|---|---|---|---|\n'
  awk -F'\t' '$2 ~ /^[0-9]+$/ { if ($8 != $2) $2 = $2 " (" $8 " after the walk)"
        printf "| %s | %s | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5, $6, $7; next }
      { printf "| %s | %s %s %s | | | | | |\n", $1, $2, $3, $4 }' "$out/after.tsv"
  exit 0
fi
walk "$base" before "$@"
printf '| book | pages before/after | blank before/after | failed before/after | ends inside a word before/after | text chars before/after | CSS hyphenates |\n'
printf '|---|---|---|---|---|---|---|\n'
awk -F'\t' '
  function cell(a, b) { return a " / " b }
  FNR == NR { line[$1] = $0; next }
  {
    split(line[$1], o, "\t")
    if (o[8] != "" && o[8] != o[2]) o[2] = o[2] " (" o[8] " after the walk)"
    if ($8 != "" && $8 != $2) $2 = $2 " (" $8 " after the walk)"
    if ($2 ~ /^[0-9]/ && o[2] ~ /^[0-9]/) {
      printf "| %s | %s | %s | %s | %s | %s | %s |\n", $1, cell(o[2], $2), cell(o[3], $3),
          cell(o[4], $4), cell(o[5], $5), cell(o[6], $6), $7
    } else {
      printf "| %s | before: %s %s %s; after: %s %s %s | | | | | |\n", $1, o[2], o[3], o[4], $2, $3, $4
    }
  }' "$out/before.tsv" "$out/after.tsv"
