// SPDX-License-Identifier: MIT
// libFuzzer harness for TQuindleStore: the input is a sequence of edits (insert, erase, overwrite,
// copy from itself, typed runs, snapshot, restore) on a store over a small file read through a
// cache of two pages, each compared with the same edit on a flat vector; the bytes around every
// edit, a span walk and the whole content at the end must be equal.
#include "Quindle/QuindleStore.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace quindle;
using Bytes_t = std::vector<uint8_t>;

namespace {

// Long enough for walks of file pieces that read ahead (32 pages and more).
constexpr size_t kFileSize = 70000;
constexpr size_t kPageSize = 1024;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

const Bytes_t& FileBytes() {
  static const Bytes_t bytes = [] {
    Bytes_t b(kFileSize);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return b;
  }();
  return bytes;
}

// The file the stores read, written once into the temporary directory and removed at exit.
const std::string& FileName() {
  static const std::string name = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quindle-fuzz-store-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) Fail("cannot create the file of the store");
    const Bytes_t& bytes = FileBytes();
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Fail("cannot write it");
    ::close(fd);
    std::atexit([] { std::remove(FileName().c_str()); });
    return pattern;
  }();
  return name;
}

// Reads the input from the front: a byte, or a 24-bit number; 0 once it is spent.
class TInput {
 public:
  TInput(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  bool Empty() const { return FAt >= FSize; }
  uint8_t Byte() { return FAt < FSize ? FData[FAt++] : 0; }
  uint64_t Number(uint64_t below) {
    uint64_t n = Byte();
    n |= static_cast<uint64_t>(Byte()) << 8;
    n |= static_cast<uint64_t>(Byte()) << 16;
    return below == 0 ? 0 : n % below;
  }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FAt = 0;
};

void Compare(const TQuindleStore& store, const Bytes_t& flat, uint64_t pos, uint64_t count, const char* after) {
  if (store.Size() != flat.size()) Fail(std::string("size differs after ") + after);
  Bytes_t read(static_cast<size_t>(count));
  store.Read(pos, count, read.data());
  if (!std::equal(read.begin(), read.end(), flat.begin() + static_cast<std::ptrdiff_t>(pos)))
    Fail(std::string("bytes differ after ") + after);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TInput in(data, size);
  auto file = std::make_shared<TQuindlePagedFile>(FileName(), 2 * kPageSize, kPageSize);
  TQuindleStore store(file);
  Bytes_t flat = FileBytes();
  std::vector<std::pair<TQuindleStore::TSnapshot, Bytes_t>> snapshots{{store.Snapshot(), flat}};
  for (int step = 0; step < 64 && !in.Empty(); ++step) {
    const uint8_t op = in.Byte() % 7;
    const uint64_t pos = in.Number(flat.size() + 1);
    const uint64_t length = in.Number(flat.size() - std::min<uint64_t>(pos, flat.size())) % 3000;
    const auto at = flat.begin() + static_cast<std::ptrdiff_t>(pos);
    const char* name = "";
    switch (op) {
      case 0: {
        name = "insert";
        Bytes_t bytes(static_cast<size_t>(length % 64 + 1));
        for (uint8_t& b : bytes) b = in.Byte();
        store.Insert(pos, bytes.data(), bytes.size());
        flat.insert(at, bytes.begin(), bytes.end());
        break;
      }
      case 1:
        name = "erase";
        store.Erase(pos, length);
        flat.erase(at, at + static_cast<std::ptrdiff_t>(length));
        break;
      case 2: {
        name = "overwrite";
        Bytes_t bytes(static_cast<size_t>(length));
        for (uint8_t& b : bytes) b = in.Byte();
        store.Overwrite(pos, bytes.data(), bytes.size());
        std::copy(bytes.begin(), bytes.end(), at);
        break;
      }
      case 3: {
        name = "copy";
        const uint64_t from = in.Number(flat.size() + 1);
        const uint64_t n = std::min<uint64_t>(length, flat.size() - from);
        const Bytes_t copied(flat.begin() + static_cast<std::ptrdiff_t>(from),
                             flat.begin() + static_cast<std::ptrdiff_t>(from + n));
        store.InsertCopy(pos, store, from, n);
        flat.insert(flat.begin() + static_cast<std::ptrdiff_t>(pos), copied.begin(), copied.end());
        break;
      }
      case 4: {
        name = "typed run";
        const uint64_t n = length % 200 + 1;
        const uint8_t first = in.Byte();
        for (uint64_t i = 0; i < n; ++i) {
          const uint8_t b = static_cast<uint8_t>(first + i);
          store.Insert(pos + i, &b, 1);
          flat.insert(flat.begin() + static_cast<std::ptrdiff_t>(pos + i), b);
        }
        break;
      }
      case 5:
        name = "snapshot";
        snapshots.emplace_back(store.Snapshot(), flat);
        break;
      default: {
        name = "restore";
        const auto& [snapshot, bytes] = snapshots[static_cast<size_t>(in.Number(snapshots.size()))];
        store.Restore(snapshot);
        flat = bytes;
        break;
      }
    }
    const uint64_t near = std::min<uint64_t>(pos, flat.size());
    const uint64_t from = near - std::min<uint64_t>(near, 32);
    Compare(store, flat, from, std::min<uint64_t>(flat.size() - from, 3100), name);
  }
  Compare(store, flat, 0, flat.size(), "the last edit");
  uint64_t next = 0;
  store.ForEachSpan(0, store.Size(), [&](const uint8_t* span, size_t n, uint64_t pos) {
    if (pos != next || n == 0 || std::memcmp(span, flat.data() + pos, n) != 0) Fail("a span differs");
    next += n;
    return true;
  });
  if (next != flat.size()) Fail("the spans do not reach the end");
  return 0;
}
