// SPDX-License-Identifier: MIT
// The file-backed piece store on files of many gigabytes: one byte inserted and erased at 0 of
// 8 GiB, a 4 GiB range copied, pasted and undone, 10^5 small edits at random places and the
// memory they keep, and a scan for an absent byte span by span against memchr over the same bytes
// in memory. The large files are sparse; the scanned one is written once into the run's directory.
#include "bench/BenchSupport.h"

#include "Quindle/QuindleStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <stdexcept>

using namespace quindle;

namespace QuindleBench {

namespace {

constexpr int64_t kStoreSize = 8 * kGiB;

// A sparse file of the size, made once per size and removed with the run's directory.
const std::string& SparseFile(int64_t size) {
  static std::string made;
  static int64_t madeSize = -1;
  if (madeSize == size) return made;
  made = WorkDirectory() + "/sparse-" + SizeName(size);
  const int fd = ::open(made.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ::ftruncate(fd, size) != 0) throw std::runtime_error("cannot make the sparse file " + made);
  ::close(fd);
  madeSize = size;
  return made;
}

TQuindleStore SparseStore(int64_t size) {
  return TQuindleStore(std::make_shared<TQuindlePagedFile>(SparseFile(size)));
}

// The store's own memory: its nodes and owned blocks.
int64_t StoreBytes() {
  const TQuindleStore::TCounters c = TQuindleStore::Counters();
  return c.NodeBytes + c.BlockBytes;
}

// Scatters edits over the store, as a long session would, so that its tree has several levels.
void Scatter(TQuindleStore& store, int count, uint64_t seed) {
  std::mt19937_64 random(seed);
  for (int i = 0; i < count; ++i) {
    const uint8_t byte = static_cast<uint8_t>(random());
    store.Insert(random() % (store.Size() + 1), &byte, 1);
  }
}

void BenchInsertEraseAtStart(benchmark::State& state) {
  TQuindleStore store = SparseStore(kStoreSize);
  Scatter(store, 10000, 0x1E57);
  const uint8_t byte = 0x42;
  TLapTimer insert(state), erase(state);
  for (auto _ : state) {
    insert.Start();
    store.Insert(0, &byte, 1);
    insert.Stop();
    erase.Start();
    store.Erase(0, 1);
    erase.Stop();
  }
  state.counters["insert_ms"] = insert.PerIteration() * 1e3;
  state.counters["erase_ms"] = erase.PerIteration() * 1e3;
  SetFigure("store insert at 0 ms", insert.PerIteration() * 1e3);
  SetFigure("store erase at 0 ms", erase.PerIteration() * 1e3);
}

void BenchCopyPasteRestore(benchmark::State& state) {
  TQuindleStore store = SparseStore(kStoreSize);
  Scatter(store, 10000, 0xC0B1);
  const TQuindleStore::TSnapshot before = store.Snapshot();
  TLapTimer paste(state), restore(state);
  int64_t most = 0;
  for (auto _ : state) {
    const int64_t start = StoreBytes();
    paste.Start();
    store.InsertCopy(3 * kGiB + 12345, store, kGiB + 777, 4 * kGiB);
    paste.Stop();
    most = std::max(most, StoreBytes() - start);
    restore.Start();
    store.Restore(before);
    restore.Stop();
  }
  state.counters["paste_ms"] = paste.PerIteration() * 1e3;
  state.counters["restore_ms"] = restore.PerIteration() * 1e3;
  state.counters["paste_KiB"] = static_cast<double>(most) / kKiB;
  SetFigure("store paste 4GiB ms", paste.PerIteration() * 1e3);
  SetFigure("store restore ms", restore.PerIteration() * 1e3);
  SetFigure("store paste 4GiB MiB", static_cast<double>(most) / kMiB);
}

// 10^5 edits of 1 to 8 bytes at random places, half overwrites and half inserts: what the store
// keeps beyond the bytes typed.
void BenchRandomEdits(benchmark::State& state) {
  constexpr int kEdits = 100000;
  for (auto _ : state) {
    const int64_t start = StoreBytes();
    TQuindleStore store = SparseStore(kStoreSize);
    std::mt19937_64 random(0xED17);
    uint8_t bytes[8];
    int64_t typed = 0;
    TLapTimer timer(state);
    timer.Start();
    for (int i = 0; i < kEdits; ++i) {
      const uint64_t n = random() % 8 + 1;
      for (uint64_t k = 0; k < n; ++k) bytes[k] = static_cast<uint8_t>(random());
      const uint64_t pos = random() % (store.Size() - n);
      if (i % 2 == 0)
        store.Overwrite(pos, bytes, n);
      else
        store.Insert(pos, bytes, n);
      typed += static_cast<int64_t>(n);
    }
    timer.Stop();
    const double kept = static_cast<double>(StoreBytes() - start - typed) / kMiB;
    state.counters["us/edit"] = timer.Seconds() / kEdits * 1e6;
    state.counters["kept_MiB"] = kept;
    state.counters["pieces"] = static_cast<double>(store.PieceCount());
    SetFigure("store 1e5 edits MiB beyond typed", kept);
    SetFigure("store 1e5 edits us/edit", timer.Seconds() / kEdits * 1e6);
  }
}

// A file of random bytes without kAbsentByte, written once for each size.
std::string ScanFile(int64_t size) {
  const std::string path = WorkDirectory() + "/scan-" + SizeName(size);
  if (::access(path.c_str(), F_OK) == 0) return path;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot create " + path);
  std::mt19937_64 random(0x5CA4);
  std::vector<uint8_t> chunk(static_cast<size_t>(4 * kMiB));
  for (int64_t left = size; left > 0; left -= static_cast<int64_t>(chunk.size())) {
    for (uint8_t& b : chunk) b = static_cast<uint8_t>(random() % kAbsentByte);
    if (std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size()) {
      std::fclose(file);
      throw std::runtime_error("cannot write " + path);
    }
  }
  if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + path);
  return path;
}

// The span walk scanning for kAbsentByte: in GB/s, over a file whose pages are all in the store's
// cache (cacheSize at least the file) or one that is read through it page by page (the file in the
// system's page cache, several times the store's cache).
void BenchSpanScan(benchmark::State& state, int64_t size, size_t cacheSize, const std::string& figure) {
  const std::string path = ScanFile(size);
  auto file = std::make_shared<TQuindlePagedFile>(path, cacheSize);
  TQuindleStore store(file);
  auto scan = [](const uint8_t* data, size_t n, uint64_t) { return std::memchr(data, kAbsentByte, n) == nullptr; };
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  store.Read(0, store.Size(), bytes.data());
  store.ForEachSpan(0, store.Size(), scan);  // the warm-up: the system's (and the store's) cache
  // Every lap of the walk follows a lap of memchr over the same bytes in memory, and the ratio
  // compares the medians: a machine whose load changes during the run slows both alike.
  std::vector<double> memchrLaps;
  TLapTimer timer(state);
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(std::memchr(bytes.data(), kAbsentByte, bytes.size()));
    memchrLaps.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    timer.Start();
    const bool through = store.ForEachSpan(0, store.Size(), scan);
    timer.Stop();
    if (!through) {
      state.SkipWithError("the absent byte was found");
      return;
    }
  }
  const double rate = static_cast<double>(size) / timer.Median() / 1e9;
  const double ratio = TLapTimer::MedianOf(memchrLaps) / timer.Median();
  state.counters["GB/s"] = rate;
  state.counters["x_memchr"] = ratio;
  SetFigure(figure, rate);
  SetFigure(figure + " / memchr", ratio);
}

}  // namespace

void RegisterStoreBenchmarks() {
  Register("store insert and erase at 0/8GiB", BenchInsertEraseAtStart)->Unit(benchmark::kMicrosecond);
  AddGoal("store: insert of one byte at 0 of 8GiB, ms", "store insert at 0 ms", TGoalKind::AtMost, 0.05);
  AddGoal("store: erase of one byte at 0 of 8GiB, ms", "store erase at 0 ms", TGoalKind::AtMost, 0.05);
  Register("store copy 4GiB, paste, restore/8GiB", BenchCopyPasteRestore)->Unit(benchmark::kMicrosecond);
  AddGoal("store: copy and paste of 4GiB in 8GiB, ms", "store paste 4GiB ms", TGoalKind::AtMost, 1);
  AddGoal("store: restore of the state before the paste, ms", "store restore ms", TGoalKind::AtMost, 1);
  AddGoal("store: memory a paste of 4GiB takes, MiB", "store paste 4GiB MiB", TGoalKind::AtMost, 1);
  Register("store 1e5 random overwrites and inserts/8GiB", BenchRandomEdits)->Iterations(1);
  AddGoal("store: memory of 1e5 random edits on 8GiB beyond the bytes typed, MiB", "store 1e5 edits MiB beyond typed",
          TGoalKind::AtMost, 64);
  AddGoal("  store: time of one random edit, us", "store 1e5 edits us/edit", TGoalKind::Info, 0);
  Register("store span scan, pages in the store's cache/16MiB",
           [](benchmark::State& s) { BenchSpanScan(s, 16 * kMiB, TQuindlePagedFile::DefaultCacheSize, "store scan cached"); });
  AddGoal("store: span scan of 16MiB in the store's cache / memchr", "store scan cached / memchr", TGoalKind::AtLeast, 0.7);
  Register("store span scan, read through the cache/256MiB",
           [](benchmark::State& s) { BenchSpanScan(s, 256 * kMiB, TQuindlePagedFile::DefaultCacheSize, "store scan read"); });
  AddGoal("store: span scan of 256MiB read through a 16MiB cache / memchr", "store scan read / memchr",
          TGoalKind::AtLeast, 0.7);
}

}  // namespace QuindleBench
