#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a few seconds, several at a
# time. A crash, a hang (-timeout), a leak or a sanitizer report fails the run.
# Usage: scripts/fuzz.sh BUILD_DIR [SECONDS_PER_TARGET]
# Without SECONDS_PER_TARGET (or FUZZ_SECONDS), the targets share a budget
# of FUZZ_BUDGET seconds of wall time (150) on this machine's cores: each
# runs budget x cores / targets seconds, at least 3 and at most 8, so that
# the step stays within its time as targets are added.
set -euo pipefail
build=$1
list="$build/fuzz_targets.txt"
work="$build/fuzz-run"
rm -rf "$work" && mkdir -p "$work/artifacts"

mapfile -t targets < <(grep -v '^\s*$' "$list" || true)
if ((${#targets[@]} == 0)); then
  echo "fuzz: no targets"
  exit 0
fi
seconds=${2:-${FUZZ_SECONDS:-}}
if [ -z "$seconds" ]; then
  seconds=$((${FUZZ_BUDGET:-150} * $(nproc) / ${#targets[@]}))
  ((seconds >= 3)) || seconds=3
  ((seconds <= 8)) || seconds=8
fi

run_one() {
  local binary=$1 seeds=$2 work=$3 seconds=$4
  local name corpus log
  name=$(basename "$binary")
  corpus="$work/$name.corpus" log="$work/$name.log"
  mkdir -p "$corpus"
  local dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  if "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
      -print_final_stats=0 -artifact_prefix="$work/artifacts/$name-" "${dirs[@]}" >"$log" 2>&1; then
    echo "fuzz: $name ok"
  else
    echo "fuzz: $name FAILED (log: $log)"
    tail -n 40 "$log"
    return 1
  fi
}
export -f run_one

failed=0
printf '%s\n' "${targets[@]}" |
  xargs -P "$(nproc)" -L 1 bash -c 'run_one "$0" "$1" "'"$work"'" "'"$seconds"'"' || failed=1
passed=$(grep -c . "$list" || true)
if ((failed)); then
  echo "fuzz: a target failed"
  exit 1
fi
echo "fuzz: $passed targets ran ${seconds}s each with no finding"
