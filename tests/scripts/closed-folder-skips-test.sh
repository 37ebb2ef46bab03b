#!/usr/bin/env bash
# The closed-folder wrapper (closed-folder-test.sh) gives a command's own
# status, but 77 (not tried) for a test program whose every case skipped
# itself: GoogleTest's summary then shows no case passed and some skipped.
# Where the wrapper cannot close a folder here (no root, no mount
# namespace), it says so with 77, and so does this test.
set -euo pipefail

wrapper=$(cd "$(dirname "$0")" && pwd)/closed-folder-test.sh
folder=$(mktemp -d "${GX_TEST_TMP:-${TMPDIR:-/tmp}}/closed-folder-skips.XXXXXX" 2>/dev/null || mktemp -d)
trap 'rm -rf "$folder"' EXIT
failures=0

status=0
output=$(bash "$wrapper" "$folder" -- true 2>&1) || status=$?
if ((status == 77)); then
  echo "$output"
  exit 77
fi

# What the command prints, and the status the wrapper must give.
cases=(
  "every case skipped|[==========] 2 tests from 1 test suite ran.\n[  PASSED  ] 0 tests.\n[  SKIPPED ] 2 tests.\n|0|77"
  "one skipped, one passed|[  PASSED  ] 1 test.\n[  SKIPPED ] 1 test.\n|0|0"
  "one case, skipped|[  PASSED  ] 0 tests.\n[  SKIPPED ] 1 test.\n|0|77"
  "skipped and failed|[  PASSED  ] 0 tests.\n[  SKIPPED ] 1 test.\n[  FAILED  ] 1 test, listed below:\n|1|1"
  "no case ran (the filter's own check fails that)|[  PASSED  ] 0 tests.\n|0|0"
  "no test program|done\n|0|0"
  "a failure|oops\n|3|3"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r what printed exits want <<<"$entry"
  status=0
  output=$(bash "$wrapper" "$folder" -- bash -c 'printf "$1"; exit "$2"' _ "$printed" "$exits" 2>&1) || status=$?
  [[ $status == "$want" ]] || { echo "FAILED: $what: status $status, not $want; said: $output" >&2; failures=$((failures + 1)); }
  # What the command printed is passed on.
  [[ $output == "$(printf "$printed")"* ]] || {
    echo "FAILED: $what: said '$output'" >&2
    failures=$((failures + 1))
  }
done

if ((failures)); then
  echo "$failures failures" >&2
  exit 1
fi
echo "closed-folder-skips: every case passed"
