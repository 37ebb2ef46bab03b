#!/usr/bin/env bash
# Sets up a Debian machine (as root), builds the application and runs it: in a
# window where there is a display, headless otherwise. Arguments go to the
# application (see --help).
#
# While the application runs, the content-server site the build laid out
# (lesson packages and previews) is served on 127.0.0.1 at a free port by
# busybox httpd, and the application's content servers point at it through a
# settings file named by GX_HOST_SETTINGS. Set GX_HOST_SETTINGS yourself to
# use other servers; no local server is started then.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh
read_jobs
./scripts/install-deps.sh

build=build/release
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGX_BUILD_TESTS=OFF
cmake --build "$build" -j "$jobs" --target ios-tutorials package previews

server_pid=
stop_server() {
  if [[ -n $server_pid ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=
  fi
}
trap stop_server EXIT

# Starts the static server on a free port of 127.0.0.1; sets port and
# server_pid. A port that is taken makes busybox exit at once: try another.
start_server() {
  local site=$1 conf=$2 attempt
  if [[ ! -d $site ]]; then
    echo "run.sh: the build made no content-server site at $site" >&2
    return 1
  fi
  for attempt in $(seq 1 30); do
    port=$((20000 + RANDOM % 40000))
    busybox httpd -f -p "127.0.0.1:$port" -h "$site" -c "$conf" &
    server_pid=$!
    for _ in $(seq 1 100); do
      kill -0 "$server_pid" 2>/dev/null || break
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && kill -0 "$server_pid" 2>/dev/null; then
        return 0
      fi
      sleep 0.05
    done
    stop_server
  done
  echo "run.sh: the content server could not start" >&2
  return 1
}

if [[ -z ${GX_HOST_SETTINGS:-} ]]; then
  run_dir="$PWD/$build/run"
  mkdir -p "$run_dir"
  # Content types of the site's files.
  printf '%s\n' '.zip:application/zip' '.png:image/png' '.mp4:video/mp4' >"$run_dir/httpd.conf"
  start_server "$PWD/$build/site" "$run_dir/httpd.conf"
  cat >"$run_dir/HostSettings.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>contentServerChinese</key>
	<string>http://127.0.0.1:$port/</string>
	<key>contentServerOther</key>
	<string>http://127.0.0.1:$port/</string>
</dict>
</plist>
PLIST
  export GX_HOST_SETTINGS="$run_dir/HostSettings.plist"
fi

status=0
"$build/app/ios/ios-tutorials" "$@" || status=$?
exit "$status"
