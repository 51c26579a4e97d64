#!/usr/bin/env bash
# Builds what an application uses, without sanitizers and optimised:
# build/release/engine/libbookengine.so, build/release/java/pomaxe.jar and
# the example program build/release/java/render_example.jar (BUILD_TARGETS
# overrides the list). Installs what is missing first; builds only what
# changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBOOKENGINE_TESTS=OFF -DBOOKENGINE_BENCH=OFF >/dev/null
read -r -a targets <<<"${BUILD_TARGETS:-bookengine pomaxe render_example}"
cmake --build "$root/build/release" -j "$(nproc)" --target "${targets[@]}"
