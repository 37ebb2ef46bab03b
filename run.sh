#!/usr/bin/env bash
# Sets up a Debian machine (as root), builds the application and runs it: in a
# window where there is a display, headless otherwise. Arguments go to the
# application (see --help).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

build=build/release
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGX_BUILD_TESTS=OFF
fi
cmake --build "$build" -j "$(nproc)" --target ios-tutorials
exec "$build/app/ios/ios-tutorials" "$@"
