#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmarks in Release (with the Qt backend when its packages are installed) and runs
# them all in one run: Google Benchmark's tables, then one table of every goal with the figure
# measured for it, its limit and "met" or "not met", and the machine's load average at the start
# and the end. Arguments go to the benchmark programs (e.g. --benchmark_filter=Search). The run
# needs about 4 GiB of memory and 3 GiB of space in the temporary directory, and takes a few
# minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUINDLE_BENCH_BUILD_DIR:-$root/build/bench}
jobs=${QUINDLE_BENCH_JOBS:-$(nproc)}

"$root/scripts/deps.sh" g++ cmake ninja-build pkg-config libbenchmark-dev xxd bsdextrautils \
  qt6-base-dev zlib1g-dev libxxhash-dev xxhash binutils

qt=OFF
if dpkg-query -W -f='${Status}' qt6-base-dev 2>/dev/null | grep -q "install ok installed"; then qt=ON; fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUINDLE_BUILD_BENCH=ON \
  -DQUINDLE_BUILD_TESTS=OFF -DQUINDLE_BUILD_QT=$qt >/dev/null
cmake --build "$build" -j "$jobs"

loadavg() { cut -d' ' -f1-3 /proc/loadavg; }
goals="$build/bench-goals.tsv"
: >"$goals"
export QUINDLE_BENCH_GOALS=$goals
start_load=$(loadavg)
started=$(date +%s)

status=0
"$build/bench/quindle-bench" --benchmark_out="$build/bench-results.json" --benchmark_out_format=json "$@" || status=1

# Load, save and the first export again on one processor, as under a CPU mask of one: their own
# goals for that case join the table, each label ending in ", one processor". A run given
# arguments (a filter) leaves this out.
if [ $# -eq 0 ] && command -v taskset >/dev/null; then
  echo "== quindle-bench on processor 0 only"
  QUINDLE_BENCH_ONE_PROCESSOR=1 taskset -c 0 "$build/bench/quindle-bench" \
    --benchmark_filter='^(reference load|LoadFromFile/|SaveToFile|xxd|GetEditorText first export)' || status=1
fi

# The Qt backend's benchmarks, when they were built (they choose an offscreen display themselves).
if [ -d "$build/bench/qt" ]; then
  for program in "$build"/bench/qt/*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    "$program" "$@" || status=1
  done
fi

echo
echo "== every goal of the run"
printf '%-70s %10s %10s  %s\n' "goal" "measured" "limit" "result"
while IFS=$'\t' read -r label figure limit result; do
  printf '%-70s %10s %10s  %s\n' "$label" "$figure" "$limit" "$result"
done <"$goals"
missed=$(cut -f4 "$goals" | grep -c '^not met$' || true)
echo "goals not met: $missed"
echo "load average (1, 5, 15 minutes): $start_load at the start, $(loadavg) at the end; $(nproc) processors"
echo "run time: $(($(date +%s) - started)) s"
exit $status
