#!/usr/bin/env bash
# closed-folder-test.sh FOLDER... -- COMMAND [ARGUMENT...]
# Runs the command as from a checkout that no other user may enter, as a
# clone in root's home (mode 700) is: in a mount namespace of its own, each
# folder given is seen with mode 700, an overlay of itself whose changes go
# to a scratch layer that ends with the namespace. Given the source and
# build folders, the cases that run something as another user meet there
# what they meet in such a clone (the program, its package, the
# sanitizers' suppression files that test.sh names, the test's folder).
# Needs root, mount namespaces and overlays; not tried otherwise (status 77).
# A test program whose every case skipped itself (GoogleTest's summary: no
# case passed, some skipped) was not tried either: 77 too.
set -euo pipefail

folders=()
while (($#)) && [[ $1 != -- ]]; do
  folders+=("$(readlink -f "$1")")
  shift
done
shift
if [[ $(id -u) != 0 ]]; then
  echo "closed-folder test not tried: closing a folder to other users in a mount namespace needs root"
  exit 77
fi
if ! unshare --mount --propagation private true; then
  echo "closed-folder test not tried: no mount namespace can be made here"
  exit 77
fi

scratch=$(mktemp -d)
trap 'rmdir "$scratch"' EXIT
# What the command says is passed on as it comes, and read for GoogleTest's
# summary.
set +e
# shellcheck disable=SC2016
unshare --mount --propagation private bash -c '
  set -euo pipefail
  scratch=$1 count=$2
  shift 2
  folders=("${@:1:count}")
  shift "$count"
  untried() {
    echo "closed-folder test not tried: $1"
    exit 77
  }
  mount -t tmpfs gx-closed-folder "$scratch" || untried "no scratch file system can be mounted here"
  for ((i = 0; i < count; i++)); do
    folder=${folders[i]}
    # One inside another given folder, or given before, is closed already.
    for ((j = 0; j < count; j++)); do
      other=${folders[j]}
      if [[ $folder == "$other"/* ]] || { ((j < i)) && [[ $folder == "$other" ]]; }; then
        continue 2
      fi
    done
    mkdir "$scratch/$i" "$scratch/$i/changes" "$scratch/$i/work"
    mount -t overlay gx-closed-folder -o "lowerdir=$folder,upperdir=$scratch/$i/changes,workdir=$scratch/$i/work" \
      "$folder" || untried "no overlay can be mounted on $folder here"
    chmod 700 "$folder"
  done
  # The working folder again, now through the closed folders.
  cd "$PWD"
  exec "$@"
' _ "$scratch" "${#folders[@]}" "${folders[@]}" "$@" 2>&1 |
  awk '{ print; fflush() }
       /^\[  PASSED  \] 0 tests\.$/ { none_passed = 1 }
       /^\[  SKIPPED \] [1-9][0-9]* tests?\.$/ { skipped = 1 }
       END { exit none_passed && skipped ? 77 : 0 }'
statuses=("${PIPESTATUS[@]}")
set -e
if ((statuses[0] == 0 && statuses[1] == 77)); then
  echo "closed-folder test not tried: every case skipped itself"
  exit 77
fi
exit "${statuses[0]}"
