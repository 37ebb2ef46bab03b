#!/usr/bin/env bash
# Sets up a Debian machine (as root), builds the project with AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs the tests. Extra arguments go to ctest;
# GX_JOBS sets the parallel jobs (default: every core); GX_TEST_TIME_SCALE
# multiplies every test's time limit (default 1).
set -euo pipefail
cd "$(dirname "$0")"

source scripts/common.sh
read_jobs
read_time_scale
./scripts/install-deps.sh

build=build/test
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
configure "$build" -DCMAKE_BUILD_TYPE=Debug -DGX_SANITIZE=ON
cmake --build "$build" -j "$jobs"

# The test programs in which the project's own code runs on more than one
# thread also run under ThreadSanitizer, from a build of their own that takes
# the application package and the content site from $build (GX_CONTENT_FROM)
# instead of making them again with tools that run several times slower under
# it. Each program is given with the gtest filter of the cases that start
# threads: the other cases of the user-interface, list, player and tools
# programs run on the main thread alone. The rest of the programs (scene,
# text, the shell, the quizzes, the lessons' steps) run the project's code on
# the main thread only; their only other threads are Pango's and
# fontconfig's own. The road test is left out: its own thread is the test
# server's, which every downloading program here runs, and the console
# session of the application it drives runs in the app/ios program, where it
# is driven in-process.
tsan_suites=(foundation renderer host platform audio ui app/core app/tutorials/lists app/tutorials/player app/ios tools)
declare -A tsan_filter=(
  [ui]='*VideoView*'
  [app/tutorials/lists]='*Download*'
  [app/tutorials/player]='*IsDownloaded*:*ADownloadedLessonPlays*'
  [tools]='ArtCheck.*:ResourceCheck.AShortStepArrayIsOneLine'
)
tsan=build/tsan
configure "$tsan" -DCMAKE_BUILD_TYPE=Debug -DGX_TSAN=ON -DGX_CONTENT_FROM="$PWD/$build"
tsan_targets=()
for suite in "${tsan_suites[@]}"; do tsan_targets+=("gx_${suite//\//_}_tests"); done
cmake --build "$tsan" -j "$jobs" --target "${tsan_targets[@]}"
# ignore_noninstrumented_modules: what the system's libraries (GStreamer,
# GLib, Pango, OpenAL, Mesa, ...) do inside themselves is neither checked nor
# reported; every access and lock of the project's own code is, also in the
# callbacks those libraries call on their own threads.
tsan_options="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$PWD/tests/tsan.supp"
# A program that hangs fails at its limit, 20 minutes times
# GX_TEST_TIME_SCALE. The programs run one at a time, so on a machine loaded
# to four times its cores each gets about a fifth of a core, as the tests of
# ctest do (tests/CMakeLists.txt). The longest of these programs (app/ios)
# takes 119 s here, 78 s of processor time: at a fifth of a core, with its
# waits, about 7 minutes, well inside 20.
tsan_limit=$(scaled_limit 1200)
for suite in "${tsan_suites[@]}"; do
  echo "ThreadSanitizer: $suite"
  # LP_NUM_THREADS=0: the software GL driver rasterises on the calling
  # thread (no worker threads for the tests' small surfaces).
  (cd "$tsan/tests" && SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=0 ALSOFT_DRIVERS=null \
     GX_TEST_TMP="$PWD/tmp/tsan-${suite//\//_}" \
     TSAN_OPTIONS="$tsan_options" \
     timeout --kill-after=30 "$tsan_limit" \
     "./gx_${suite//\//_}_tests" --gtest_brief=1 --gtest_filter="${tsan_filter[$suite]:-*}") ||
    { status=$?; ((status == 124 || status == 137)) && echo "ThreadSanitizer: $suite did not end within $tsan_limit s"; exit "$status"; }
done
# The cases that run the application as another user, again as from a clone
# that other users may not enter (tests/CMakeLists.txt): what they give that
# user, the suppression file above included, must be within its reach.
echo "ThreadSanitizer: app/ios as from a closed folder"
(cd "$tsan" && TSAN_OPTIONS="$tsan_options" ctest --output-on-failure -R '^closed-folder/app/ios$')

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
