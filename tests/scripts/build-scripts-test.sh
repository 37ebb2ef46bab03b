#!/usr/bin/env bash
# What the build-and-run scripts share (scripts/common.sh): the time scale of
# the tests' limits, read alike by test.sh and by ctest (its figures read
# from the build folder given as the first argument); GX_JOBS and the time
# scale refused at once, by name; a configure that failed or was cut made
# again by the next run.
set -euo pipefail

build=$(readlink -f "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=${GX_TEST_TMP:-$(mktemp -d)}/build-scripts
rm -rf "$work"
mkdir -p "$work"
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# shellcheck source=../../scripts/common.sh
source "$source_dir/scripts/common.sh"

# The build-and-run scripts, checked for the values they refuse, run from a
# copy of themselves in which every step after the reading of those values
# fails at once and says so: the install script, and cmake, apt-get and
# ctest first on PATH. A value taken by mistake then fails its case within
# seconds, and nothing is installed or built.
scratch=$work/scratch
mkdir -p "$scratch/scripts" "$scratch/stand-ins"
cp "$source_dir/test.sh" "$source_dir/run.sh" "$scratch/"
cp "$source_dir/scripts/common.sh" "$source_dir/scripts/fuzz.sh" "$source_dir/scripts/road-pictures.sh" \
  "$scratch/scripts/"
for step in scripts/install-deps.sh stand-ins/cmake stand-ins/apt-get stand-ins/ctest; do
  printf '#!/bin/sh\necho "%s was reached: a refused value was taken" >&2\nexit 97\n' "${step##*/}" >"$scratch/$step"
  chmod +x "$scratch/$step"
done
# Runs the copy of the script $1 with the remaining arguments.
run_copy() {
  local script=$1
  shift
  PATH=$scratch/stand-ins:$PATH "$scratch/$script" "$@"
}

# ctest's time limit of test $1 (seconds, as ctest reports it), with
# GX_TEST_TIME_SCALE as it stands; its error, on one line, when it refuses
# the scale.
ctest_limit() {
  (cd "$build" && ctest --show-only=json-v1 -R "^$1\$" 2>&1 || true) |
    python3 -c '
import json, sys
text = sys.stdin.read()
try:
    tests = json.loads(text)["tests"]
except ValueError:
    print(" ".join(text.split()))
    sys.exit()
for p in tests[0]["properties"]:
    if p["name"] == "TIMEOUT":
        v = p["value"]
        print(int(v) if v == int(v) else v)'
}

# The scale as written | the limit of a 300-second test | of a 1800-second one
cases=(
  "|300|1800"
  "1|300|1800"
  "2|600|3600"
  "1.5|450|2700"
  ".5|150|900"
  "0.009|3|17"
  "1.234|371|2222"
  "1e3|300000|1800000"
  "2E+2|60000|360000"
  "5e-1|150|900"
  "1e-30|1|1"
  "10000|3000000|18000000"
  "1000000|300000000|1800000000"
  "007|2100|12600"
)
for case in "${cases[@]}"; do
  IFS='|' read -r scale short long <<<"$case"
  got=$(GX_TEST_TIME_SCALE=$scale ctest_limit foundation)/$(GX_TEST_TIME_SCALE=$scale ctest_limit road-1)
  [[ $got == "$short/$long" ]] || fail "GX_TEST_TIME_SCALE='$scale': ctest's limits $got, not $short/$long"
  got=$(GX_TEST_TIME_SCALE=$scale && read_time_scale && echo "$(scaled_limit 300)/$(scaled_limit 1800)")
  [[ $got == "$short/$long" ]] || fail "GX_TEST_TIME_SCALE='$scale': test.sh's limits $got, not $short/$long"
done

refusal="GX_TEST_TIME_SCALE must be a number above 0 and at most 1000000, of at most 12 significant digits"
for scale in 0 0.0 -1 abc . e5 1e 1.5x 1000001 1e7 1234567890123 0.0000000000001234567890123; do
  got=$(GX_TEST_TIME_SCALE=$scale ctest_limit foundation)
  [[ $got == *"$refusal"*"not '$scale'"* ]] || fail "ctest took GX_TEST_TIME_SCALE='$scale': '$got'"
  status=0
  got=$(GX_TEST_TIME_SCALE=$scale run_copy test.sh 2>&1) || status=$?
  [[ $status == 2 && $got == "$refusal"*"not '$scale'" ]] ||
    fail "test.sh took GX_TEST_TIME_SCALE='$scale': status $status, said '$got'"
done

# A bad GX_JOBS stops each script before it installs or builds anything.
for jobs in abc 0 -1 1.5 12345; do
  for script in test.sh run.sh scripts/fuzz.sh scripts/road-pictures.sh; do
    status=0
    got=$(GX_JOBS=$jobs run_copy "$script" console 2>&1) || status=$?
    [[ $status == 2 && $got == "GX_JOBS must be a whole number of parallel jobs from 1 to 9999, not '$jobs'" ]] ||
      fail "$script with GX_JOBS='$jobs': status $status, said '$got'"
  done
done

# A configure that failed leaves a cache and no build.ninja: the next one
# starts again (here the first fails until GX_CONFIGURE_OK is set), and one
# that completed is not made again.
project=$work/project
mkdir -p "$project"
cat >"$project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(configure_test NONE)
if(NOT DEFINED ENV{GX_CONFIGURE_OK})
  message(FATAL_ERROR "not yet")
endif()
file(APPEND "${CMAKE_BINARY_DIR}/configured" "once\n")
CMAKE
cd "$project"
status=0
configure out >"$work/first.log" 2>&1 || status=$?
[[ $status != 0 && -f out/CMakeCache.txt && ! -f out/build.ninja ]] ||
  fail "the failing configure: status $status, $(ls out 2>&1)"
GX_CONFIGURE_OK=1 configure out >"$work/second.log" 2>&1 || fail "the configure after a failed one: $(cat "$work/second.log")"
[[ -f out/build.ninja ]] || fail "no build.ninja after the configure that followed a failed one"
GX_CONFIGURE_OK=1 configure out >"$work/third.log" 2>&1 || fail "the configure of a configured folder failed"
[[ $(cat out/configured 2>/dev/null) == once ]] || fail "a configured folder was configured again"

if ((failures)); then
  echo "$failures failures" >&2
  exit 1
fi
echo "build scripts: every case passed"
