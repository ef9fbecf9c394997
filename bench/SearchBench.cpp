// SPDX-License-Identifier: MIT
// Search speed: every kind of search over a whole buffer for a pattern that is absent, as GB/s and
// as a ratio to memchr of an absent byte over the same bytes, on random content of 1 MiB, 16 MiB,
// 256 MiB and 1 GiB and on a gigabyte of zeros with a pattern made mostly of zero bytes. The small
// sizes show what a search costs per call besides the scan. Neither a search nor memchr takes
// fresh memory, so neither is warmed.
#include "bench/BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>

using namespace quindle;

namespace QuindleBench {

namespace {

struct TContentKey {
  bool Zeros = false;
  int64_t Size = 0;
  uint64_t Generation = ~uint64_t{0};  // of the load that made it; ignored by ==
  bool operator==(const TContentKey& o) const { return Zeros == o.Zeros && Size == o.Size; }
  std::string Name() const { return (Zeros ? "zeros/" : "random/") + SizeName(Size); }
};

struct TSearchCase {
  std::string Name;
  TGoalKind Kind = TGoalKind::Info;
  double Goal = 0;
  std::function<void(TCustomQuindle&)> Configure;  // options on top of the defaults
  std::function<bool(TCustomQuindle&, bool)> Search;
  // Changes the content so that the match found at `at` is gone.
  std::function<void(uint8_t*, int64_t)> Break;
};

// The content the searches run on; loaded when a benchmark needs other content than the last.
TContentKey& CurrentContent() {
  static TContentKey current;
  return current;
}

// The cases whose pattern is known to be absent from the current content.
std::set<std::string>& CheckedAbsent() {
  static std::set<std::string> checked;
  return checked;
}

void UseContent(const TContentKey& key) {
  if (CurrentContent() == key && CurrentContent().Generation == ContentGeneration()) return;
  CheckedAbsent().clear();
  if (key.Zeros)
    LoadZeros(key.Size);
  else
    LoadRandom(key.Size, 0x5EED0000u + static_cast<uint64_t>(key.Size / kMiB));
  CurrentContent() = key;
  CurrentContent().Generation = ContentGeneration();
}

int64_t CaretOffset(TCustomQuindle& q) { return (q.GetDLen() - 1) / 2; }

// Takes every match of the case out of the content: random data holds a few chance matches of
// short patterns. A change may make a new match before the one it broke, so the scan repeats
// until a pass finds none.
bool MakeAbsent(TCustomQuindle& q, const TSearchCase& c) {
  if (CheckedAbsent().count(c.Name) != 0) return true;
  for (int pass = 0; pass < 8; ++pass) {
    bool changed = false;
    for (bool found = c.Search(q, false); found; found = c.Search(q, true)) {
      c.Break(ContentBytes(), CaretOffset(q));
      changed = true;
    }
    if (!changed) {
      if (pass > 0) CheckedAbsent().clear();  // bytes changed: the other cases check again
      CheckedAbsent().insert(c.Name);
      return true;
    }
  }
  return false;
}

std::string MemchrFigure(const TContentKey& key) { return "memchr/" + key.Name(); }

void BenchMemchr(benchmark::State& state, TContentKey key) {
  UseContent(key);
  const uint8_t* data = ContentBytes();
  const size_t size = static_cast<size_t>(Control().GetDataSize());
  TLapTimer timer(state);
  for (auto _ : state) {
    timer.Start();
    const void* hit = std::memchr(data, kAbsentByte, size);
    benchmark::DoNotOptimize(hit);
    timer.Stop();
    if (hit != nullptr) {
      state.SkipWithError("the reference byte is in the content");
      break;
    }
  }
  if (state.error_occurred()) return;
  const double gbps = static_cast<double>(size) * static_cast<double>(state.iterations()) / timer.Seconds() / 1e9;
  state.SetBytesProcessed(static_cast<int64_t>(size) * state.iterations());
  state.counters["GB/s"] = gbps;
  SetFigure(MemchrFigure(key), gbps);
}

double Median(std::vector<double> laps) {
  if (laps.empty()) return 0;
  std::sort(laps.begin(), laps.end());
  return laps[laps.size() / 2];
}

// Every lap of the search follows a lap of memchr over the same bytes, and the ratio compares the
// medians of the two: a machine whose load changes during the run slows both alike.
void BenchSearch(benchmark::State& state, TContentKey key, const TSearchCase& c) {
  UseContent(key);
  TCustomQuindle& q = Control();
  q.InitSearchOptions();
  c.Configure(q);
  if (!MakeAbsent(q, c)) {
    state.SkipWithError("the pattern could not be taken out of the content");
    return;
  }
  const int64_t size = q.GetDataSize();
  const uint8_t* data = ContentBytes();
  std::vector<double> searchLaps, memchrLaps;
  TLapTimer timer(state);
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(std::memchr(data, kAbsentByte, static_cast<size_t>(size)));
    memchrLaps.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    timer.Start();
    const bool found = c.Search(q, false);
    timer.Stop();
    searchLaps.push_back(timer.LastLap());
    if (found) {
      state.SkipWithError("the absent pattern was found");
      break;
    }
  }
  if (state.error_occurred()) return;
  const double search = Median(searchLaps);
  const double reference = Median(memchrLaps);
  const double gbps = static_cast<double>(size) / search / 1e9;
  state.SetBytesProcessed(size * state.iterations());
  state.counters["GB/s"] = gbps;
  state.counters["x_memchr"] = reference / search;
  SetFigure(c.Name + "/" + key.Name(), reference / search);
}

// A byte that is not in the pattern and not the memchr reference byte: written over a match, it
// cannot start another one at that position.
uint8_t ByteOutside(const std::vector<uint8_t>& pattern) {
  for (int b = 0x30;; b = (b + 1) & 0xFF)
    if (b != kAbsentByte && std::find(pattern.begin(), pattern.end(), b) == pattern.end()) return static_cast<uint8_t>(b);
}

std::string HexText(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t b : bytes) {
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 15]);
  }
  return text;
}

// A hex search for the bytes; a wildcard byte (0x3F with the wildcard on) matches any byte.
TSearchCase HexCase(const std::string& name, TGoalKind kind, double goal, const std::vector<uint8_t>& bytes,
                    bool wildcard) {
  const std::string text = HexText(bytes);
  const uint8_t outside = ByteOutside(bytes);
  size_t fixed = 0;
  while (wildcard && fixed < bytes.size() && bytes[fixed] == '?') ++fixed;
  return {name, kind, goal,
          [wildcard](TCustomQuindle& q) { q.HexSearchOptions.UseWildcard = wildcard; },
          [text](TCustomQuindle& q, bool next) { return q.SearchHex(text, next); },
          [outside, fixed](uint8_t* data, int64_t at) { data[at + static_cast<int64_t>(fixed)] = outside; }};
}

TSearchCase TextCase(const std::string& name, TGoalKind kind, double goal, bool unicode) {
  const std::string pattern = "needle";
  return {name, kind, goal,
          [unicode](TCustomQuindle& q) { q.TextSearchOptions.Unicode = unicode; },
          [pattern](TCustomQuindle& q, bool next) { return q.SearchText(pattern, next); },
          // A digit keeps the neighbours' word boundaries as they were and matches no letter.
          [](uint8_t* data, int64_t at) { data[at] = '7'; }};
}

TSearchCase IntCase(const std::string& name, TGoalKind kind, double goal, TIntegerType type, int64_t value) {
  std::vector<uint8_t> bytes;
  for (int k = 0; k < IntTypeSize(type); ++k) bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * k)));
  const uint8_t outside = ByteOutside(bytes);
  return {name, kind, goal,
          [type](TCustomQuindle& q) { q.IntSearchOptions.IntType = type; },
          [value](TCustomQuindle& q, bool next) { return q.SearchInt(value, next); },
          [outside](uint8_t* data, int64_t at) { data[at] = outside; }};
}

// The byte that holds a stored number's sign bit (0x80).
int64_t SignByte(TFloatType type) {
  switch (type) {
    case ftSingle: return 3;
    case ftDouble: return 7;
    case ftReal48: return 5;
    case ftExtended: return 9;
  }
  return 0;
}

TSearchCase FloatCase(const std::string& name, TGoalKind kind, double goal, TFloatType type, long double value) {
  const int64_t sign = SignByte(type);
  return {name, kind, goal,
          [type](TCustomQuindle& q) { q.FloatSearchOptions.FloatType = type; },
          [value](TCustomQuindle& q, bool next) { return q.SearchFloat(value, next); },
          // The opposite sign puts the stored value far from a value that is not near zero.
          [sign](uint8_t* data, int64_t at) { data[at + sign] ^= 0x80; }};
}

std::vector<TSearchCase> RandomCases() {
  return {
      HexCase("SearchHex 8 bytes", TGoalKind::AtLeast, 0.6, {0x9C, 0x21, 0xE4, 0x07, 0x5B, 0xD2, 0x68, 0xA1}, false),
      HexCase("SearchHex 3 bytes", TGoalKind::AtLeast, 0.6, {0x9C, 0x21, 0xE4}, false),
      HexCase("SearchHex wildcard", TGoalKind::AtLeast, 0.6, {0x9C, 0x21, '?', 0xE4, 0x07, 0x5B}, true),
      TextCase("SearchText default options", TGoalKind::AtLeast, 0.6, false),
      TextCase("SearchText Unicode", TGoalKind::Info, 0, true),
      IntCase("SearchInt itLongWord", TGoalKind::AtLeast, 0.6, itLongWord, 0x9E3779B9),
      IntCase("SearchInt itInt64", TGoalKind::AtLeast, 0.6, itInt64, -0x61C8864680B583EBLL),
      FloatCase("SearchFloat ftSingle", TGoalKind::AtLeast, 0.5, ftSingle, 1234.5L),
      FloatCase("SearchFloat ftDouble", TGoalKind::AtLeast, 0.5, ftDouble, 1234.5L),
      FloatCase("SearchFloat ftExtended", TGoalKind::AtLeast, 0.5, ftExtended, 1234.5L),
      FloatCase("SearchFloat ftReal48", TGoalKind::AtLeast, 0.3, ftReal48, 1234.5L),
  };
}

// Zeros with a pattern of zero bytes but one: a scan that tests the zero bytes first, or
// verifies at every position where one zero byte matches, falls far behind here.
std::vector<TSearchCase> ZeroCases() {
  return {
      HexCase("SearchHex 00 01 00 00 00 00 00 00", TGoalKind::AtLeast, 0.02, {0, 1, 0, 0, 0, 0, 0, 0}, false),
      HexCase("SearchHex 00 01 00 ?? 00 00 00 00", TGoalKind::AtLeast, 0.02, {0, 1, 0, '?', 0, 0, 0, 0}, true),
      IntCase("SearchInt itInt64 256", TGoalKind::AtLeast, 0.02, itInt64, 256),
      FloatCase("SearchFloat ftDouble 0.01", TGoalKind::AtLeast, 0.02, ftDouble, 0.01L),
  };
}

void RegisterGroup(const TContentKey& key, const std::vector<TSearchCase>& cases) {
  Register("memchr/" + key.Name(), [key](benchmark::State& s) { BenchMemchr(s, key); });
  AddGoal("memchr GB/s, " + key.Name(), MemchrFigure(key), TGoalKind::Info, 0);
  for (const TSearchCase& c : cases) {
    Register(c.Name + "/" + key.Name(), [key, c](benchmark::State& s) { BenchSearch(s, key, c); });
    AddGoal(c.Name + ", " + key.Name() + " / memchr", c.Name + "/" + key.Name(), c.Kind, c.Goal);
  }
}

}  // namespace

void RegisterSearchBenchmarks() {
  for (int64_t size : {kMiB, 16 * kMiB, 256 * kMiB, kGiB}) RegisterGroup({false, size}, RandomCases());
  RegisterGroup({true, kGiB}, ZeroCases());
  // The content stays until the next group loads its own.
}

}  // namespace QuindleBench
