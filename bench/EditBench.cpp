// SPDX-License-Identifier: MIT
// Editing costs that must not grow with the data: one typed hex digit on 1 KiB and on 1 GiB, and
// InsertData at offset 0 against the memmove that moving the bytes needs anyway.
#include "bench/BenchSupport.h"

#include "host/Backend.h"

#include <cstring>

using namespace quindle;

namespace QuindleBench {

namespace {

// Loads random content of the size unless the control holds that many bytes already (the
// benchmark functions run several times while the library settles the iteration count).
void UseSize(int64_t size, uint64_t seed) {
  if (Control().GetDataSize() == size) return;
  ReleaseContent();
  LoadRandom(size, seed);
}

void BenchTypeDigit(benchmark::State& state, int64_t size) {
  UseSize(size, 0x7E57);
  TCustomQuindle& q = Control();
  q.SetOffset(0);
  TLapTimer timer(state);
  for (auto _ : state) {
    // The digits go into the first row again and again (the caret back at its start, untimed),
    // so that both sizes type the same digits with the same view: no scrolling in either.
    if (q.GetDLen() > 2 * 16) q.SetOffset(0);
    timer.Start();
    DeliverChar(q, '5');
    timer.Stop();
  }
  const double microseconds = timer.PerIteration() * 1e6;
  state.counters["us/digit"] = microseconds;
  SetFigure("digit/" + SizeName(size), microseconds);
  const double small = FigureOr("digit/1KiB", 0);
  if (size != kKiB && small > 0) {
    state.counters["x_1KiB"] = microseconds / small;
    SetFigure("digit 1GiB / 1KiB", microseconds / small);
  }
}

void BenchMemmove(benchmark::State& state, int64_t size) {
  UseSize(size, 0x3E3E);
  uint8_t* block = ContentBytes();
  TLapTimer timer(state);
  for (auto _ : state) {
    timer.Start();
    std::memmove(block + 1, block, static_cast<size_t>(size - 1));
    timer.Stop();
    benchmark::DoNotOptimize(block);
  }
  state.counters["ms"] = timer.PerIteration() * 1e3;
  SetFigure("memmove/" + SizeName(size), timer.PerIteration());
}

void BenchInsertAtStart(benchmark::State& state, int64_t size) {
  TCustomQuindle& q = Control();
  if (q.GetDataSize() < size) UseSize(size, 0x3E3E);
  const uint8_t byte = 0x42;
  TLapTimer timer(state);
  for (auto _ : state) {
    timer.Start();
    q.InsertData(0, &byte, 1, true);
    timer.Stop();
  }
  const double seconds = timer.PerIteration();
  state.counters["ms"] = seconds * 1e3;
  const double reference = FigureOr("memmove/" + SizeName(size), 0);
  if (reference > 0) {
    state.counters["x_memmove"] = seconds / reference;
    SetFigure("InsertData / memmove", seconds / reference);
  }
  ReleaseContent();
}

}  // namespace

void RegisterEditBenchmarks() {
  for (int64_t size : {kKiB, kGiB})
    Register("type one hex digit/" + SizeName(size), [size](benchmark::State& s) { BenchTypeDigit(s, size); })
        ->Unit(benchmark::kMicrosecond);
  AddGoal("typed digit time, 1GiB / 1KiB", "digit 1GiB / 1KiB", TGoalKind::AtMost, 1.5);
  Register("memmove by one byte/1GiB", [](benchmark::State& s) { BenchMemmove(s, kGiB); });
  Register("InsertData at 0/1GiB", [](benchmark::State& s) { BenchInsertAtStart(s, kGiB); });
  AddGoal("InsertData at 0 time / memmove, 1GiB", "InsertData / memmove", TGoalKind::AtMost, 1.5);
}

}  // namespace QuindleBench
