#!/usr/bin/env bash
# Builds the engine with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test; then runs the foundation tests as 32-bit code and under
# valgrind's leak checker.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

jobs=$(nproc)

cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DBOOKENGINE_SANITIZE=ON -DBOOKENGINE_BENCH=ON
cmake --build "$root/build/asan" -j "$jobs"
ctest --test-dir "$root/build/asan" -j "$jobs" --output-on-failure

# Every parser of outside bytes has a libFuzzer target; each runs briefly.
cmake -S "$root" -B "$root/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBOOKENGINE_FUZZ=ON
cmake --build "$root/build/fuzz" -j "$jobs" --target fuzzers
"$root/scripts/fuzz.sh" "$root/build/fuzz"

# The value encoding must hold on a 32-bit target too. This kernel may not run
# 32-bit code natively, so the tests run under user-mode emulation.
cmake -S "$root" -B "$root/build/m32" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DBOOKENGINE_FOUNDATION_ONLY=ON \
  -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_EXE_LINKER_FLAGS=-m32 \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=qemu-i386;-L;/"
cmake --build "$root/build/m32" -j "$jobs"
ctest --test-dir "$root/build/m32" -j "$jobs" --output-on-failure

# valgrind's leak checker over the foundation tests (no sanitizers there).
cmake -S "$root" -B "$root/build/valgrind" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DBOOKENGINE_FOUNDATION_ONLY=ON
cmake --build "$root/build/valgrind" -j "$jobs"
for tests in "$root"/build/valgrind/tests/*/*_tests; do
  valgrind --quiet --leak-check=full --errors-for-leak-kinds=definite,indirect \
    --error-exitcode=1 "$tests" --gtest_brief=1
done
