// SPDX-License-Identifier: MIT
// Batched edits: 10 000 single-byte ModifyData calls spread over 1 MiB of content, each repainting
// the window, against the same calls inside one update bracket, which repaints once at its end.
// Neither takes fresh memory beyond the history's records, so neither is warmed.
#include "bench/BenchSupport.h"

using namespace quindle;

namespace QuindleBench {

namespace {

constexpr int64_t kContentSize = kMiB;
constexpr int kCalls = 10000;

void ModifyMany(TCustomQuindle& q, int lap) {
  for (int i = 0; i < kCalls; ++i) {
    // A stride that reaches every part of the content, the visible rows now and then among them.
    const int32_t offset = static_cast<int32_t>((static_cast<int64_t>(i) * 7919 + lap) % kContentSize);
    const uint8_t byte = static_cast<uint8_t>(i + lap);
    q.ModifyData(offset, &byte, 1, true);
  }
}

void BenchModifyMany(benchmark::State& state, bool bracketed) {
  TCustomQuindle& q = Control();
  if (q.GetDataSize() != kContentSize) LoadRandom(kContentSize, 0xBA7C);
  q.SetOffset(0);
  TLapTimer timer(state);
  int lap = 0;
  for (auto _ : state) {
    timer.Start();
    if (bracketed) {
      TQuindleUpdateLock lock(q);
      ModifyMany(q, lap);
    } else {
      ModifyMany(q, lap);
    }
    timer.Stop();
    ++lap;
  }
  const double seconds = timer.PerIteration();
  state.counters["ms"] = seconds * 1e3;
  SetFigure(bracketed ? "modify bracketed" : "modify plain", seconds);
  const double plain = FigureOr("modify plain", 0);
  if (bracketed && plain > 0) {
    state.counters["x_plain"] = seconds / plain;
    SetFigure("modify bracketed / plain", seconds / plain);
  }
}

}  // namespace

void RegisterBatchBenchmarks() {
  Register("ModifyData x10000 one byte each, no bracket/1MiB", [](benchmark::State& s) { BenchModifyMany(s, false); })
      ->Iterations(1);
  Register("ModifyData x10000 one byte each, one bracket/1MiB", [](benchmark::State& s) { BenchModifyMany(s, true); })
      ->Iterations(20);
  AddGoal("10 000 ModifyData in one bracket time / without, 1MiB", "modify bracketed / plain", TGoalKind::AtMost, 0.05);
  AddGoal("  10 000 ModifyData without a bracket, seconds", "modify plain", TGoalKind::Info, 0);
}

}  // namespace QuindleBench
