#!/usr/bin/env bash
# Renders one page of a document into a PNG:
#   scripts/render.sh <document> <out.png> [page] [width] [height]
# Builds what is missing (the plain library and the example program,
# scripts/build-release.sh; the first run says so and shows the build's
# progress on stderr), then runs the example application
# java/examples/.../RenderPage.java. Page counts from 1; the PNG is width x
# height pixels (600 x 800 by default). A document that cannot be opened
# prints the engine's exception code and message and exits with status 1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if (($# < 2 || $# > 5)); then
  echo "usage: scripts/render.sh <document> <out.png> [page] [width] [height]" >&2
  exit 2
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
release="$root/build/release"
if [ -f "$release/engine/libbookengine.so" ] && [ -f "$release/java/pomaxe.jar" ] &&
    [ -f "$release/java/render_example.jar" ]; then
  # Built before: only what changed is built again, quietly.
  if ! "$root/scripts/build-release.sh" >"$log" 2>&1; then
    cat "$log" >&2
    echo "render: the build failed" >&2
    exit 1
  fi
else
  # The first run builds the engine, which takes minutes (tens of them on a
  # small, busy machine): say so and show the build's progress.
  echo "render: building the engine once into $release (later runs rebuild only what changed)..." >&2
  if ! "$root/scripts/build-release.sh" >&2; then
    echo "render: the build failed" >&2
    exit 1
  fi
  echo "render: the engine is built" >&2
fi
# The engine's own faces ("res:///fonts/..."): without them PDF text in
# fonts that embed no program is not drawn. The script lays out only the
# files that are missing, so faces added to it reach an older folder too.
resources="$release/resources"
if ! /usr/bin/python3 "$root/scripts/text_resources.py" "$resources" >"$log" 2>&1; then
  echo "render: the engine's faces could not be laid out (scripts/text_resources.py);" \
    "text in fonts without a program is not drawn" >&2
  rm -rf "$resources"
fi
exec java -Djava.library.path="$release/engine" -Dbookengine.resources="$resources" \
  -cp "$release/java/pomaxe.jar:$release/java/render_example.jar" \
  com.trelvik.pomaxe.example.RenderPage "$@"
