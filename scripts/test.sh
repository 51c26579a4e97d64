#!/usr/bin/env bash
# Runs every test, stage by stage, and ends with a summary:
#   sanitizers  ASan/UBSan build (clang) of everything, ctest (C++ tests and
#               the Java programs in a real JVM)
#   fuzz        every libFuzzer target of that same build for a few seconds
#   threads     the core-thread tests under ThreadSanitizer
#   32-bit      the foundation tests as 32-bit code
#   valgrind    the foundation tests and the font files' tests under
#               valgrind's leak checker
#   layers      every include and link between engine areas runs down the
#               floors listed in scripts/layers.txt
#   release     the plain build of libbookengine.so for applications and the
#               render command (scripts/render.sh) run with it
# A stage whose build fails counts as one failure. The last two lines are the
# per-stage counts and the total "N passed, M failed, K skipped", after a
# line naming each failure (so that the tail of a CI log says what failed);
# a test that skips itself (a missing oracle, say) counts as skipped, never
# as passed. The exit status is 0 only when nothing failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" || exit 1

jobs=$(nproc)
stages=()
total_passed=0
total_failed=0
total_skipped=0
failures=()

# record NAME PASSED FAILED [SKIPPED]
record() {
  local skipped=${4:-0}
  stages+=("$1 $2 passed, $3 failed, $skipped skipped")
  total_passed=$((total_passed + $2))
  total_failed=$((total_failed + $3))
  total_skipped=$((total_skipped + skipped))
}

# Runs ctest in a build folder and records its counts. ctest counts a
# skipped test among the passed ones and lists it under "did not run".
run_ctest() {
  local name=$1 build=$2 log
  log=$(mktemp)
  ctest --test-dir "$build" -j "$jobs" --output-on-failure 2>&1 | tee "$log"
  local line total failed skipped
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  mapfile -t -O "${#failures[@]}" failures < <(
    sed -n '/The following tests FAILED:/,$p' "$log" | sed -nE "s/^[[:space:]]+[0-9]+ - (.*)/$name: \1/p")
  if [ -z "$line" ]; then
    rm -f "$log"
    failures+=("$name: no test ran")
    record "$name" 0 1
    return
  fi
  failed=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  skipped=$(sed -n '/The following tests did not run:/,/^$/p' "$log" | grep -cE '^[[:space:]]+[0-9]+ - ')
  rm -f "$log"
  record "$name" $((total - failed - skipped)) "$failed" "$skipped"
}

# One clang build serves the sanitizer tests and the fuzz targets: every
# area is built once, with ASan, UBSan and the fuzzer's coverage hooks (the
# engine at -O1 so that the fuzz targets run at a useful speed).
sanitize_build="$root/build/sanitize"

stage_sanitizers() {
  cmake -S "$root" -B "$sanitize_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBOOKENGINE_FUZZ=ON \
    -DBOOKENGINE_BENCH=ON &&
    cmake --build "$sanitize_build" -j "$jobs" || { record sanitizers 0 1; return; }
  run_ctest sanitizers "$sanitize_build"
}

stage_fuzz() {
  local log
  log=$(mktemp)
  if cmake --build "$sanitize_build" -j "$jobs" --target fuzzers; then
    "$root/scripts/fuzz.sh" "$sanitize_build" 2>&1 | tee "$log"
    local status=${PIPESTATUS[0]} ok failed
    ok=$(grep -cE '^fuzz: .* ok$' "$log")
    failed=$(grep -cE '^fuzz: .* FAILED' "$log")
    ((status == 0 || failed > 0)) || failed=1
    mapfile -t -O "${#failures[@]}" failures < <(sed -nE 's/^fuzz: (.*) FAILED.*/fuzz: \1/p' "$log")
    record fuzz "$ok" "$failed"
  else
    record fuzz 0 1
  fi
  rm -f "$log"
}

# Value words and font-file references must hold on a 32-bit target too.
# When this kernel cannot run 32-bit code natively, the tests run under
# user-mode emulation. pkg-config is pointed at the i386 libraries.
stage_m32() {
  local probe emulator=()
  probe=$(mktemp -d)
  echo 'int main(void) { return 0; }' >"$probe/probe.c"
  if ! { gcc -m32 "$probe/probe.c" -o "$probe/probe" && "$probe/probe"; } 2>/dev/null; then
    emulator=("-DCMAKE_CROSSCOMPILING_EMULATOR=qemu-i386;-L;/")
  fi
  rm -rf "$probe"
  PKG_CONFIG_LIBDIR=/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig \
    cmake -S "$root" -B "$root/build/m32" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DBOOKENGINE_FOUNDATION_ONLY=ON \
    -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_EXE_LINKER_FLAGS=-m32 \
    "${emulator[@]}" &&
    cmake --build "$root/build/m32" -j "$jobs" || { record 32-bit 0 1; return; }
  run_ctest 32-bit "$root/build/m32"
}

# The core threads' hand-overs under ThreadSanitizer: the runtime's tests of
# threads, events, locks, tasks and jobs, in a build of their own.
stage_threads() {
  cmake -S "$root" -B "$root/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBOOKENGINE_TSAN=ON &&
    cmake --build "$root/build/tsan" -j "$jobs" --target runtime_tests || { record threads 0 1; return; }
  if TSAN_OPTIONS=halt_on_error=1 "$root/build/tsan/tests/runtime/runtime_tests" \
      --gtest_filter='Cooperative*' --gtest_brief=1; then
    record threads 1 0
  else
    echo "threads: the core-thread tests failed under ThreadSanitizer"
    failures+=("threads: the core-thread tests")
    record threads 0 1
  fi
}

# valgrind's leak checker over the test programs of the foundation-only
# tree (no sanitizers there): the foundation's and the font files', one
# program at a time (paths below the tree's tests/ folder), each with its
# test filter. The font files' agreement with fonttools reads every corpus
# font (140 of the stage's seconds on 2 cores) and runs under
# LeakSanitizer in the sanitizer stage: valgrind checks the references.
stage_valgrind() {
  local programs=(base/base_tests foundation/foundation_tests fonts/font_file_tests)
  local filters=("*" "*" "-SfntFontFileTest.AgreesWithFonttools")
  cmake -S "$root" -B "$root/build/valgrind" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DBOOKENGINE_FOUNDATION_ONLY=ON &&
    cmake --build "$root/build/valgrind" -j "$jobs" --target "${programs[@]##*/}" ||
    { record valgrind 0 1; return; }
  local ok=0 failed=0 i tests
  for i in "${!programs[@]}"; do
    tests="$root/build/valgrind/tests/${programs[$i]}"
    if valgrind --quiet --leak-check=full --errors-for-leak-kinds=definite,indirect \
        --error-exitcode=1 "$tests" --gtest_brief=1 --gtest_filter="${filters[$i]}"; then
      ok=$((ok + 1))
    else
      echo "valgrind: $(basename "$tests") FAILED"
      failures+=("valgrind: $(basename "$tests")")
      failed=$((failed + 1))
    fi
  done
  record valgrind "$ok" "$failed"
}

# The library applications load (no sanitizer, optimised), driven by the
# README's render command: a file it cannot open gives the engine's
# exception code and status 1, an image gives a PNG of the requested size
# that shows the picture.
stage_release() {
  if ! "$root/scripts/build-release.sh"; then
    record release 0 1
    return
  fi
  local ok=1 failed=0 out
  out=$("$root/scripts/render.sh" "$root/build/no-such-document.png" "$root/build/none.png" 2>&1)
  if [ $? -eq 1 ] && grep -q "POMAXEException 9" <<<"$out"; then
    ok=$((ok + 1))
  else
    echo "release: render of a missing file: $out"
    failures+=("release: render of a missing file")
    failed=$((failed + 1))
  fi
  # One image of the shared corpus, when it is there: the PNG has the
  # requested size and shows the picture as Pillow draws it
  # (scripts/render_check.py), so that a blank page of the right size fails.
  local image="$root/../shared/corpus/images/jpeg/testorig.jpg" png="$root/build/render-check.png"
  if [ -f "$image" ]; then
    rm -f "$png"
    if "$root/scripts/render.sh" "$image" "$png" 1 320 240 &&
        /usr/bin/python3 "$root/scripts/render_check.py" "$png" "$image" 320 240; then
      ok=$((ok + 1))
    else
      echo "release: render of $image did not give a 320 x 240 PNG of the picture"
      failures+=("release: render of an image")
      failed=$((failed + 1))
    fi
  else
    echo "release: no shared corpus beside the checkout; the image render check was left out"
  fi
  record release "$ok" "$failed"
}

# Includes and CMake links between the engine's areas against the layer list.
stage_layers() {
  if python3 "$root/scripts/check-layers.py"; then
    record layers 1 0
  else
    record layers 0 1
  fi
}

# Runs one stage and prints its wall time, so a slow stage shows in the log.
timed() {
  local start=$SECONDS
  "$1"
  timings+=("${1#stage_} $((SECONDS - start))s")
}
timings=()

timed stage_layers
timed stage_sanitizers
timed stage_fuzz
timed stage_threads
timed stage_m32
timed stage_valgrind
timed stage_release

# The shared data beside the checkout (CI always has it): without it the
# tests over real files are not built, and the run says so in its closing
# lines, so that a PASSED without them is not taken for a full one.
left_out=()
shared=$(cd "$root/.." && pwd)/shared
[ -f "$shared/corpus/MANIFEST.md" ] ||
  left_out+=("the tests over the real files of $shared/corpus (every corpus case of the C++ tests, the Java programs over the corpus, the release render check): the folder is not there (README: Test data)")
[ -f "$shared/unicode-5.1.0/UnicodeData.txt" ] ||
  left_out+=("the tests against the Unicode 5.1.0 data of $shared/unicode-5.1.0 (text, textlayout, reflow): the folder is not there (README: Test data)")

verdict=PASSED
((total_failed == 0)) || verdict=FAILED
# Build failures and stages that name no test show as their stage's count.
((${#failures[@]} == 0)) || { echo; printf 'failed: %s\n' "${failures[@]}"; }
summary="test.sh $verdict:"
for s in "${stages[@]}"; do summary+=" [$s]"; done
echo
((${#left_out[@]} == 0)) || printf 'left out: %s\n' "${left_out[@]}"
echo "stage times: ${timings[*]}"
echo "$summary"
echo "$total_passed passed, $total_failed failed, $total_skipped skipped"
((total_failed == 0))
