#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test,
# and the packages given as arguments (scripts/fuzz.sh: clang and its
# libFuzzer runtime, which only it needs). Does nothing when all of them are
# already installed.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # GL / windowing (Mesa software rendering, no GPU needed)
  libsdl2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libgbm-dev
  # image, compression and data libraries
  zlib1g-dev libpng-dev libjpeg-dev libtiff-dev libwebp-dev libfreetype-dev
  libtinyxml2-dev libminizip-dev libxxhash-dev uthash-dev libplist-dev
  # physics and navigation
  libbullet-dev librecast-dev
  # network (libssl-dev: the tests' TLS server makes its certificates with OpenSSL)
  libcurl4-openssl-dev ca-certificates libssl-dev
  # text
  libpango1.0-dev libcairo2-dev libfontconfig-dev
  fonts-liberation fonts-wqy-microhei fonts-hosny-amiri
  # sound and speech (libsndfile decodes MP3 through mpg123 and encodes it
  # through LAME)
  libsndfile1-dev libmpg123-0 libmp3lame0 libopenal-dev libespeak-ng-dev
  # video (the host's player: playbin into an RGBA app sink, MP4/H.264 through libav)
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good gstreamer1.0-libav
  # the keyboard symbols (⌘ ⇧ ⌥) of the lesson screenshots
  fonts-dejavu-core
  # the content server that ./run.sh starts (busybox httpd: static files, range requests)
  busybox
  # tests (the layering test runs scripts/long-functions.py)
  libgtest-dev libgmock-dev python3
  # the README's pictures, reduced (scripts/road-pictures.sh)
  pngquant
  "$@"
)


# Says what the script waits for when that changes, and again every 20 s;
# gives up with status 1 once the whole wait has lasted $wait_seconds.
# Sets waited_step to how long to wait before looking again.
said="" said_at=0 waited_step=0
wait_for() {
  local what=$1
  wait_since=${wait_since:-$SECONDS}
  local waited=$((SECONDS - wait_since))
  if ((waited >= wait_seconds)); then
    echo "install-deps: gave up after ${waited} s waiting for $what" >&2
    exit 1
  fi
  if [[ $what != "$said" ]] || ((SECONDS - said_at >= 20)); then
    echo "install-deps: waiting for $what"
    said=$what
    said_at=$SECONDS
  fi
  waited_step=$((wait_seconds - waited < 5 ? wait_seconds - waited : 5))
}

# "process 812 (bash)" for the living process that holds the script's lock,
# when it can be told. A flock belongs to an open file description, not to the
# process that took it (here the `flock` utility, which has exited since): the
# kernel lists it under every descriptor that shares the description, in
# /proc/PID/fdinfo/FD, in the process that opened the file and in its children
# alike. The one of them that started first is named: the one that opened it
# (a run of this script, or whatever else took the lock), as its children
# start after it; of two started in the same tick of the clock, the lower
# process number. Nothing when no process that shares it can be seen.
lock_holder() {
  local inode info pid fd start best="" best_start=0 comm
  inode=$(stat -c %i "$lock_file" 2>/dev/null) || return 0
  while read -r info; do
    pid=${info#/proc/} pid=${pid%%/*} fd=${info##*/}
    [[ /proc/$pid/fd/$fd -ef $lock_file ]] || continue
    start=$(started_at "$pid") || continue
    if [[ -z $best ]] || ((start < best_start || (start == best_start && pid < best))); then
      best=$pid best_start=$start
    fi
  done < <(grep -lsrE "^lock:.* FLOCK .*:${inode} " /proc/[0-9]*/fdinfo)
  [[ -n $best ]] && comm=$(cat "/proc/$best/comm" 2>/dev/null) || return 0
  echo "process $best ($comm)"
}

# When process $1 started, in ticks of the clock since the boot: the 22nd
# field of /proc/PID/stat, the 20th after the command in parentheses. Fails
# when the process has gone.
started_at() {
  local stat fields
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  read -r -a fields <<<"${stat##*) }"
  [[ ${fields[19]:-} =~ ^[0-9]+$ ]] || return 1
  echo "${fields[19]}"
}

# Opens the lock file as descriptor 9. The lock is taken on a descriptor
# open for reading, so that any user can take it whoever made the file (a
# file of another user is not theirs to write, and in a sticky folder such
# as /tmp not theirs to open for creating); a new file is made readable by
# all.
open_lock() {
  { exec 9<"$lock_file"; } 2>/dev/null && return 0
  if [[ ! -e $lock_file ]] && (umask 022 && : >>"$lock_file") 2>/dev/null; then
    { exec 9<"$lock_file"; } 2>/dev/null && return 0
  fi
  local owner
  owner=$(stat -c 'owned by %U, mode %a' "$lock_file" 2>/dev/null) || owner="not made"
  echo "install-deps: cannot open the lock file $lock_file ($owner) to wait for other runs of this" \
    "script; remove it, or set TMPDIR to a folder of your own" >&2
  exit 1
}

# The packages of the list that are not installed; none: nothing to do.
# One query for the whole list: dpkg-query prints a line for each package it
# knows (one per architecture it is there for) and nothing for the others.
missing=()
find_missing() {
  missing=()
  local p name status
  local -A installed=()
  while read -r name status; do
    [[ $status != "install ok installed" ]] || installed[$name]=1
  done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null)
  for p in "${PACKAGES[@]}"; do
    [[ -n ${installed[$p]:-} ]] || missing+=("$p")
  done
}

find_missing
if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

# Installing takes root: this script run as root, or sudo. Without either it
# says so before it waits or tries anything.
SUDO=
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: the packages ${missing[*]} are missing, and installing them needs root:" \
      "run this script as root, or install sudo" >&2
    exit 1
  fi
  SUDO=sudo
fi

# How long to wait, in all, for whatever holds the package manager (./run.sh
# started while ./test.sh installs, or the system's own upgrades): another run
# of this script first, then dpkg's and apt's locks. A whole number of seconds.
wait_seconds=${GX_APT_WAIT:-600}
if [[ ! $wait_seconds =~ ^[0-9]{1,9}$ ]]; then
  echo "install-deps: GX_APT_WAIT must be a whole number of seconds (at most 9 digits), not '${wait_seconds}'" >&2
  exit 2
fi
wait_seconds=$((10#$wait_seconds))
# When the script first had to wait, for the one limit over every wait.
wait_since=

# Two runs of this script take turns: the second waits for the first and then
# installs only what is still missing.
lock_file="${TMPDIR:-/tmp}/gx-install-deps.lock"
open_lock
until flock -n 9; do
  holder=$(lock_holder)
  wait_for "another run of this script${holder:+, $holder}"
  flock -w "$waited_step" 9 && break
done
find_missing
if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive

# Runs apt-get with the given arguments, waiting while another program holds
# one of the package manager's locks (dpkg's, or apt's lists or archives
# lock). apt runs in the C locale with LANGUAGE cleared, so that it words its
# errors the way this script reads them whatever the desktop's language, and
# with a lock timeout of 0: it gives up at once on a held lock and is tried
# again every few seconds, while the script says which lock and which program
# holds it, within the script's one limit on waiting.
apt_get() {
  local err status lock holder
  while :; do
    status=0
    { err=$($SUDO env LC_ALL=C LANGUAGE= apt-get -o DPkg::Lock::Timeout=0 "$@" 2>&1 1>&3 3>&-) || status=$?; } 3>&1
    # "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 812 (apt-get)"
    lock=$(sed -n 's/^E: Could not get lock \([^ ]*[^. ]\).*/\1/p' <<<"$err" | head -n 1)
    if [[ $status -eq 0 || -z $lock ]]; then
      [[ -z $err ]] || printf '%s\n' "$err" >&2
      return "$status"
    fi
    holder=$(sed -n 's/.*It is held by \(process [0-9]* .*\)$/\1/p' <<<"$err" | head -n 1)
    wait_for "the package manager's lock $lock, held by ${holder:-another program}"
    sleep "$waited_step"
  done
}

apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
