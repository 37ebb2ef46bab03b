#!/usr/bin/env bash
# Fuzzes one harness of tests/fuzz with libFuzzer for a while:
#   scripts/fuzz.sh <harness> [seconds]     (default 600 seconds)
# Harnesses: plist compressed base64 zip image tga blocks spritesheet
# particles ninepatch console fnt stepdata.
#
# Builds the engine and the harness with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer in build/fuzz (installing clang and its
# libFuzzer runtime first when missing: only this script needs them). New
# inputs that widen the coverage are kept in build/fuzz/findings/<harness>/
# corpus, inputs that fail in build/fuzz/findings/<harness>/. A failing input
# replays under the ordinary test build too, and once mended belongs in the
# committed corpus (tests/fuzz/corpus/<harness>/):
#   build/test/tests/fuzz/gx_fuzz_<harness> <input>
set -euo pipefail
cd "$(dirname "$0")/.."

harness=${1:?usage: scripts/fuzz.sh <harness> [seconds]}
seconds=${2:-600}
source scripts/common.sh
read_jobs

./scripts/install-deps.sh clang libclang-rt-dev

build=build/fuzz
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DGX_FUZZ=ON
cmake --build "$build" -j "$jobs" --target "gx_fuzz_$harness"

findings="$build/findings/$harness"
mkdir -p "$findings/corpus"
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
exec "$build/tests/fuzz/gx_fuzz_$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
  -close_fd_mask=1 -artifact_prefix="$findings/" "$findings/corpus" "tests/fuzz/corpus/$harness"
