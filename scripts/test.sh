#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the build needs, then builds and runs every test: the regular build (with the Qt
# backend and its end-to-end tests), the search tests again with the vector paths disabled, and the
# address and undefined-behaviour sanitizer build, and the fuzzers (their corpus replayed, then a
# minute each). With QUINDLE_TEST_STRESS=1 the tests run beside stress-ng keeping every core busy.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${QUINDLE_TEST_JOBS:-$(nproc)}
stress=${QUINDLE_TEST_STRESS:-0}

packages=(g++ cmake ninja-build pkg-config dpkg-dev libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-tools-private-dev libqt6opengl6-dev designer-qt6
  libgl-dev fontconfig xvfb xauth xdotool xclip fonts-dejavu-core doxygen libx11-dev
  lintian librsvg2-bin appstream desktop-file-utils man-db gzip
  zlib1g-dev libxxhash-dev xxhash binutils python3 libyaml-cpp-dev abigail-tools)
[ "$stress" = 1 ] && packages+=(stress-ng)
"$root/scripts/deps.sh" "${packages[@]}"

# The load runs from the first test to the end of the run, however the run ends.
stress_pid=
start_stress() {
  [ "$stress" = 1 ] || return 0
  echo "== load: stress-ng --cpu $(nproc) beside the tests"
  stress-ng --cpu "$(nproc)" --quiet &
  stress_pid=$!
}
stop_stress() {
  [ -n "$stress_pid" ] || return 0
  kill -TERM "$stress_pid" 2>/dev/null || true
  wait "$stress_pid" 2>/dev/null || true
  stress_pid=
}
trap stop_stress EXIT

# Every part must configure: one that cannot stops the run (QUINDLE_REQUIRE_ALL).
run_suite() {  # build-dir, extra cmake flags...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DQUINDLE_BUILD_QT=ON -DQUINDLE_REQUIRE_ALL=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

failed=0
# The regular build also compiles the benchmarks (scripts/bench.sh runs them).
run_suite "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINDLE_BUILD_BENCH=ON
start_stress
ctest --test-dir "$root/build/release" -j "$jobs" --output-on-failure --timeout 600 || failed=1

echo "== API reference (doxygen, warnings are errors)"
cmake --build "$root/build/release" --target docs || failed=1

echo "== search tests with the vector paths disabled"
QUINDLE_SEARCH_PLAIN=1 ctest --test-dir "$root/build/release" -j "$jobs" --output-on-failure -R 'Search|search' || failed=1

echo "== sanitizer build"
run_suite "$root/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DQUINDLE_SANITIZE=ON
ctest --test-dir "$root/build/sanitize" -j "$jobs" --output-on-failure --timeout 900 || failed=1

echo "== fuzzers"
"$root/scripts/fuzz.sh" 60 || failed=1

stop_stress
for build in release sanitize; do
  echo "== parts of the $build build"
  cat "$root/build/$build/QuindleParts.txt"
done
exit $failed
