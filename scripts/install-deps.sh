#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Does nothing when all of them are already installed.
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
)

# The packages of the list that are not installed; none: nothing to do.
missing=()
find_missing() {
  missing=()
  local p status
  for p in "${PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
  done
}

find_missing
if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

# How long to wait for the package manager when another program holds it
# (./run.sh started while ./test.sh installs, or the system's own upgrades).
wait_seconds=${GX_APT_WAIT:-600}

# Two runs of this script take turns: the second waits for the first and then
# installs only what is still missing.
exec 9>"${TMPDIR:-/tmp}/gx-install-deps.lock"
if ! flock -w "$wait_seconds" 9; then
  echo "install-deps: another install is still running after ${wait_seconds} s" >&2
  exit 1
fi
find_missing
if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  SUDO=sudo
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
deadline=$((SECONDS + wait_seconds))
# apt-get install waits for the package manager's lock by itself; update does
# not, so it is tried again while another program holds the lists' lock. apt
# says so in the user's language: the update runs in the C locale (LANGUAGE
# cleared too), whose wording the loop knows, whatever the desktop's language.
while :; do
  if out=$($SUDO env LC_ALL=C LANGUAGE= apt-get -o DPkg::Lock::Timeout="$wait_seconds" update -qq 2>&1); then
    [[ -n $out ]] && printf '%s\n' "$out"
    break
  fi
  if [[ $out != *"Could not get lock"* || $SECONDS -ge $deadline ]]; then
    printf '%s\n' "$out" >&2
    exit 100
  fi
  echo "install-deps: waiting for the package manager, which another program is using"
  sleep 5
done
$SUDO apt-get -o DPkg::Lock::Timeout="$wait_seconds" install -y -qq --no-install-recommends "${missing[@]}"
