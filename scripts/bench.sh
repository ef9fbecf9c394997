#!/usr/bin/env bash
# Builds the benchmarks in Release (with the Qt backend when its packages are installed) and runs
# them all in one run: Google Benchmark's table, then every goal with the figure measured for it.
# Arguments go to the benchmark program (e.g. --benchmark_filter=Search). The run needs about
# 4 GiB of memory and 3 GiB of space in the temporary directory, and takes a few minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUINDLE_BENCH_BUILD_DIR:-$root/build/bench}
jobs=${QUINDLE_BENCH_JOBS:-$(nproc)}

"$root/scripts/deps.sh" g++ cmake ninja-build pkg-config libbenchmark-dev xxd bsdextrautils

qt=OFF
if dpkg-query -W -f='${Status}' qt6-base-dev 2>/dev/null | grep -q "install ok installed"; then qt=ON; fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUINDLE_BUILD_BENCH=ON \
  -DQUINDLE_BUILD_TESTS=OFF -DQUINDLE_BUILD_QT=$qt >/dev/null
cmake --build "$build" -j "$jobs"

status=0
"$build/bench/quindle-bench" --benchmark_out="$build/bench-results.json" --benchmark_out_format=json "$@" || status=1

# The Qt backend's benchmarks, when they were built (they choose an offscreen display themselves).
if [ -d "$build/bench/qt" ]; then
  for program in "$build"/bench/qt/*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    "$program" "$@" || status=1
  done
fi
exit $status
