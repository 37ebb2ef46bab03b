#!/usr/bin/env bash
# Renders every screen of a learner's road through the application (the road
# test: home, lesson list, lessons by hand and watched, quiz, result page,
# wrong-answer book, languages, honours) at a phone's size (1334 x 750) and a
# tablet's (2048 x 1536) into PNG files in FOLDER (default
# build/test/road-pictures), named <width>x<height>-<nn>-<screen>.png; then
# the screens the layout test checks, in Arabic, named
# <width>x<height>-ar-<nn>-<screen>.png.
#
# Uses the test build (build/test, as ./test.sh makes it); run ./test.sh once
# on a fresh machine first so that the dependencies are installed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
read_jobs
out=${1:-build/test/road-pictures}
build=build/test
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
configure "$build" -DCMAKE_BUILD_TYPE=Debug -DGX_SANITIZE=ON
cmake --build "$build" -j "$jobs" --target gx_road_tests gx_road_layout_tests
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/*x*-[0-9][0-9]-*.png "$out"/*x*-ar-[0-9][0-9]-*.png
cd "$build/tests"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null GX_TEST_TMP="$PWD/tmp/road-pictures" GX_ROAD_PICTURES="$out" \
  ./gx_road_tests --gtest_brief=1
SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null GX_TEST_TMP="$PWD/tmp/road-pictures" GX_ROAD_PICTURES="$out" \
  ./gx_road_layout_tests --gtest_brief=1 --gtest_filter='*/ar_*'
echo "road pictures: $out"
