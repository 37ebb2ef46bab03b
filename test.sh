#!/usr/bin/env bash
# Sets up a Debian machine (as root), builds the project with AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs the tests. Extra arguments go to ctest;
# GX_JOBS sets the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

build=build/test
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGX_SANITIZE=ON
fi
jobs=${GX_JOBS:-$(nproc)}
cmake --build "$build" -j "$jobs"

# Test programs whose threads also run under ThreadSanitizer, in a build of
# their own.
tsan_suites=(foundation renderer)
tsan=build/tsan
if [[ ! -f $tsan/CMakeCache.txt ]]; then
  cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGX_TSAN=ON
fi
tsan_targets=()
for suite in "${tsan_suites[@]}"; do tsan_targets+=("gx_${suite}_tests"); done
cmake --build "$tsan" -j "$jobs" --target "${tsan_targets[@]}"
tsan_supp="$PWD/tests/tsan.supp"
for suite in "${tsan_suites[@]}"; do
  echo "ThreadSanitizer: $suite"
  # LP_NUM_THREADS=0: the software GL driver rasterises on the calling
  # thread, so that its own worker threads are not reported.
  (cd "$tsan/tests" && SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=0 GX_TEST_TMP="$PWD/tmp/tsan-$suite" \
     TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$tsan_supp" \
     "./gx_${suite}_tests" --gtest_brief=1)
done

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
