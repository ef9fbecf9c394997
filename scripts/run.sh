#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the programs need, builds them, and runs the hex editor on a file (or, with no
# display, the viewer, which prints the control's screen as text).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev \
  qt6-base-dev libgl-dev fonts-dejavu-core zlib1g-dev libxxhash-dev
echo "run.sh: configuring build/app" >&2
cmake -S "$root" -B "$root/build/app" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUINDLE_BUILD_QT=ON \
  -DQUINDLE_BUILD_TESTS=OFF >/dev/null
# The build's own progress ([step/steps] per compiled file) goes to the terminal; a build that is
# up to date says so in one line.
echo "run.sh: building the programs" >&2
cmake --build "$root/build/app" -j "$(nproc)" >&2
file=${1:-"$root/README.md"}
[ $# -gt 0 ] && shift
edit=$(find "$root/build/app" -name quindle-edit -type f -perm -u+x | head -n 1)
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -n "$edit" ]; then
  exec "$edit" "$file" "$@"
fi
exec "$(find "$root/build/app" -name quindle-view -type f -perm -u+x | head -n 1)" "$file" "$@"
