#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer harnesses with clang (build/fuzz), replays each harness's committed seed
# corpus (fuzz/corpus/<harness>), then fuzzes each for SECONDS (default 60), one after the other.
# New inputs gather in build/fuzz/grown/<harness>; a finding is written to build/fuzz/findings/ and
# makes the script fail. FUZZ_HARNESSES narrows the run ("form search operations analysis store structures").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-}" in
  -h|--help) echo "Usage: scripts/fuzz.sh [SECONDS]"; sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
seconds=${1:-60}
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "fuzz.sh: SECONDS must be a whole number, not \"$seconds\"" >&2
  exit 2
fi
harnesses=${FUZZ_HARNESSES:-form search operations analysis store structures}
build=$root/build/fuzz

"$root/scripts/deps.sh" clang libclang-rt-14-dev cmake ninja-build libyaml-cpp-dev
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUINDLE_BUILD_FUZZ=ON -DQUINDLE_BUILD_TESTS=OFF -DQUINDLE_BUILD_APPS=OFF -DQUINDLE_BUILD_QT=OFF >/dev/null
targets=()
for h in $harnesses; do targets+=("fuzz_$h"); done
cmake --build "$build" -j "${QUINDLE_TEST_JOBS:-$(nproc)}" --target "${targets[@]}" >/dev/null

mkdir -p "$build/findings"
failed=0
for h in $harnesses; do
  binary=$build/fuzz/fuzz_$h
  seeds=$root/fuzz/corpus/$h
  work=$build/grown/$h
  log=$build/fuzz_$h.log
  dict=()
  [ -f "$root/fuzz/$h.dict" ] && dict=(-dict="$root/fuzz/$h.dict")
  mkdir -p "$work"
  if ! "$binary" -runs=0 -artifact_prefix="$build/findings/$h-" "$seeds" >"$log" 2>&1; then
    echo "fuzz_$h: a seed fails on replay (see $log)"
    failed=1
    continue
  fi
  [ "$seconds" -eq 0 ] && { echo "fuzz_$h: corpus replayed"; continue; }
  if "$binary" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/findings/$h-" "${dict[@]}" \
      "$work" "$seeds" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz_$h: ${seconds} s, ${runs:-?} executions, no finding"
  else
    echo "fuzz_$h: finding after $(grep -c . "$log") log lines: $(grep -m1 -E 'ERROR|runtime error|^[A-Z].*(differs|refused|raised|fails|diverge|broken|answered)' "$log" || true)"
    ls -t "$build/findings/$h-"* 2>/dev/null | head -1 | sed 's/^/  input: /'
    failed=1
  fi
done
exit $failed
