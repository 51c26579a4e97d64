#!/usr/bin/env bash
# Builds what an application uses, without sanitizers and optimised:
# build/release/engine/libbookengine.so and build/release/java/pomaxe.jar.
# Installs what is missing first; builds only what changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBOOKENGINE_TESTS=OFF -DBOOKENGINE_BENCH=OFF >/dev/null
cmake --build "$root/build/release" -j "$(nproc)" --target bookengine pomaxe
