// SPDX-License-Identifier: MIT
// The file-backed piece store: random edits against a flat copy, typed bytes gathering in one
// block, copies that stay apart, span walks, range errors, a sparse file of 64 GiB, and files that
// change or fail under an open store.
#include "Quindle/QuindleStore.h"

#include "host/Faults.h"
#include "host/System.h"
#include "tests/support/FailingAllocation.h"
#include "tests/support/RaisedMessage.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

using namespace quindle;
using Bytes_t = std::vector<uint8_t>;

namespace {

// Compares what the piece store reads back with a flat byte vector or a fixed text that has had
// the same edits. Helpers make repeatable bytes, write files and collect the spans of a walk. The
// fixture's FileStore writes a file, opens it through a page cache and puts a store over it; the
// fixture keeps the paged file, so tests can read its cache counters while the store uses it.
// Injected read faults are shared state and are cleared after each test. The later tests cut,
// replace or break the file while the store is open.
constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * kKiB;
constexpr uint64_t kGiB = 1024 * kMiB;

// The generator's sequence is fixed by the C++ standard, so a size and a seed give the same bytes
// on each run and a failure can be repeated.
Bytes_t Pattern(size_t n, unsigned seed) {
  Bytes_t bytes(n);
  std::mt19937 random(seed);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

Bytes_t Text(const std::string& s) { return Bytes_t(s.begin(), s.end()); }

// A failed ASSERT returns from this helper only, and the calling test goes on. Closing is checked
// too, since buffered bytes may reach the file only then.
void WriteFile(const std::string& name, const Bytes_t& bytes) {
  FILE* f = std::fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  ASSERT_EQ(std::fclose(f), 0);
}

// Holds the whole store in memory, so it suits the small stores only; the 64 GiB test reads short
// ranges instead.
Bytes_t Contents(const TQuindleStore& store) {
  Bytes_t bytes(static_cast<size_t>(store.Size()));
  store.Read(0, store.Size(), bytes.data());
  return bytes;
}

Bytes_t ReadRange(const TQuindleStore& store, uint64_t pos, uint64_t count) {
  Bytes_t bytes(static_cast<size_t>(count));
  store.Read(pos, count, bytes.data());
  return bytes;
}

struct TSpan {
  uint64_t Pos;
  // A copy, so the comparison after the walk does not depend on the cache still holding the page.
  Bytes_t Bytes;
};

std::vector<TSpan> Spans(const TQuindleStore& store, uint64_t first, uint64_t count) {
  std::vector<TSpan> spans;
  store.ForEachSpan(first, count, [&spans](const uint8_t* data, size_t size, uint64_t pos) {
    spans.push_back({pos, Bytes_t(data, data + size)});
    return true;
  });
  return spans;
}

class StoreTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion as well, so a fault left armed cannot reach the next test.
  void TearDown() override { host::HostFaults().Reset(); }

  // A store over a new file of the bytes, through a cache of the given size and page size.
  TQuindleStore FileStore(const Bytes_t& bytes, size_t cacheSize = TQuindlePagedFile::DefaultCacheSize,
                          size_t pageSize = TQuindlePagedFile::DefaultPageSize) {
    // Each call truncates and rewrites the same file, so a store made by an earlier call must not
    // be read afterwards.
    WriteFile(FileName(), bytes);
    file = std::make_shared<TQuindlePagedFile>(FileName(), cacheSize, pageSize);
    return TQuindleStore(file);
  }
  std::string FileName() const { return dir.File("data.bin"); }

  // Declared before the paged file, so the file is released before the directory object is
  // destroyed.
  TTempDir dir{"quindle-store-"};
  std::shared_ptr<TQuindlePagedFile> file;
};

// ---- random edits against a flat copy --------------------------------------------------------

TEST_F(StoreTest, RandomEditsMatchAFlatCopyThroughASmallCache) {
  const Bytes_t original = Pattern(48 * 1024, 7);
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Four pages of cache over a file of twelve, so reads have to evict.
    TQuindleStore store = FileStore(original, 4 * 4096, 4096);
    Bytes_t flat = original;
    // The untouched state is the first snapshot: a restore always has one to pick, and the end of
    // the test goes back to it.
    std::vector<std::pair<TQuindleStore::TSnapshot, Bytes_t>> snapshots{{store.Snapshot(), flat}};
    std::mt19937_64 random(seed);
    int tallest = 0;
    // Returns 0 for an empty range, since a remainder by zero is undefined.
    auto below = [&random](uint64_t n) { return n == 0 ? 0 : random() % n; };
    for (int step = 0; step < 3000; ++step) {
      const uint64_t size = flat.size();
      // The size itself is a possible position, so inserts also append.
      const uint64_t pos = below(size + 1);
      // Mostly short edits, sometimes long ones, so that pieces both split and gather.
      const uint64_t length = random() % 8 == 0 ? below(4096) + 1 : below(16) + 1;
      // Few restores, so that the tree grows to several levels between them.
      const int draw = static_cast<int>(random() % 20);
      // Of the 20 draws, 0..5 insert, 6..9 erase, 10..13 overwrite and 14..17 copy; 18 becomes
      // kind 4, a snapshot, and 19 becomes kind 5, a restore. On an empty store an erase turns
      // into an insert, and an overwrite or copy falls through to the restore.
      const int kind = draw < 6 ? 0 : draw < 10 ? 1 : draw < 14 ? 2 : draw < 18 ? 3 : draw - 14;
      if (kind == 0 || (kind == 1 && size == 0)) {
        const Bytes_t bytes = Pattern(static_cast<size_t>(length), static_cast<unsigned>(step));
        store.Insert(pos, bytes.data(), length);
        flat.insert(flat.begin() + static_cast<std::ptrdiff_t>(pos), bytes.begin(), bytes.end());
      } else if (kind == 1) {
        // A position at the very end is moved to the last byte, so at least one byte is erased and
        // the range stays inside the store.
        const uint64_t n = std::min(length, size - std::min(pos, size - 1));
        const uint64_t at = std::min(pos, size - 1);
        store.Erase(at, n);
        flat.erase(flat.begin() + static_cast<std::ptrdiff_t>(at), flat.begin() + static_cast<std::ptrdiff_t>(at + n));
      } else if (kind == 2 && size > 0) {
        const uint64_t at = std::min(pos, size - 1);
        const uint64_t n = std::min(length, size - at);
        const Bytes_t bytes = Pattern(static_cast<size_t>(n), static_cast<unsigned>(step) + 99);
        store.Overwrite(at, bytes.data(), n);
        std::copy(bytes.begin(), bytes.end(), flat.begin() + static_cast<std::ptrdiff_t>(at));
      } else if (kind == 3 && size > 0) {
        const uint64_t from = below(size);
        const uint64_t n = std::min(length * 4, size - from);
        store.InsertCopy(pos, store, from, n);
        // Copied out first, because inserting a vector's own range into itself is undefined. The
        // source is thus the data before the insert, which the store has to match when it copies
        // from itself.
        const Bytes_t copied(flat.begin() + static_cast<std::ptrdiff_t>(from),
                             flat.begin() + static_cast<std::ptrdiff_t>(from + n));
        flat.insert(flat.begin() + static_cast<std::ptrdiff_t>(pos), copied.begin(), copied.end());
      } else if (kind == 4) {
        snapshots.emplace_back(store.Snapshot(), flat);
      } else {
        const auto& [snapshot, bytes] = snapshots[static_cast<size_t>(below(snapshots.size()))];
        store.Restore(snapshot);
        flat = bytes;
      }
      ASSERT_EQ(store.Size(), flat.size()) << "step " << step;
      // The bytes around the edit after every step, all of them every 25 steps.
      const uint64_t near = std::min<uint64_t>(pos, flat.size());
      // Looks from 64 bytes before the edit over 4096 + 128 bytes, enough for the longest insert
      // or overwrite with a margin on both sides. A copy may be up to four times as long, and its
      // far end is left to the full comparison.
      const uint64_t from = near - std::min<uint64_t>(near, 64);
      const uint64_t count = std::min<uint64_t>(flat.size() - from, 4096 + 128);
      ASSERT_EQ(ReadRange(store, from, count), Bytes_t(flat.begin() + static_cast<std::ptrdiff_t>(from),
                                                      flat.begin() + static_cast<std::ptrdiff_t>(from + count)))
          << "step " << step;
      if (step % 25 == 0) {
        ASSERT_EQ(Contents(store), flat) << "step " << step;
      }
      // Balanced: every node but the root holds at least 8 entries, the root at least 2.
      if (store.Height() > 0) {
        // The shift gives 2 * 8^height: at least 16 pieces at height 1 and 128 at height 2.
        ASSERT_GE(store.PieceCount(), 2u << (3 * store.Height())) << "step " << step;
      }
      tallest = std::max(tallest, store.Height());
    }
    ASSERT_EQ(Contents(store), flat);
    EXPECT_GE(tallest, 2) << "the edits never made a tree of three levels";
    // Reading each of the file's twelve pages once gives twelve misses, so more of them prove that
    // a page was dropped and read again.
    EXPECT_GT(file->Misses(), 12u) << "the cache of four pages was never evicted";
    EXPECT_LE(file->CachedBytes(), 4u * 4096);
    // Goes back across all the edits of this seed, which shows that none of them altered what the
    // first snapshot shares.
    store.Restore(snapshots.front().first);
    EXPECT_EQ(Contents(store), original);
  }
}

// ---- typed bytes, copies, snapshots ------------------------------------------------------------

TEST_F(StoreTest, TypedBytesGatherInFewPieces) {
  const Bytes_t original = Pattern(64 * 1024, 3);
  struct TCase {
    const char* Name;
    bool Overwrite;
    uint64_t Start;
  };
  const TCase cases[] = {{"insert at the end", false, 64 * 1024},
                         {"insert in the middle", false, 1000},
                         {"overwrite from the start", true, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TQuindleStore store = FileStore(original);
    Bytes_t flat = original;
    constexpr uint64_t kTyped = 100000;
    for (uint64_t i = 0; i < kTyped; ++i) {
      const uint8_t b = static_cast<uint8_t>('a' + i % 26);
      const uint64_t at = c.Start + i;
      // Overwriting runs out of data after 65536 bytes; the remaining 34464 are then inserted at
      // the end, as typing past the end would do.
      if (c.Overwrite && at < flat.size()) {
        store.Overwrite(at, &b, 1);
        flat[at] = b;
      } else {
        store.Insert(at, &b, 1);
        flat.insert(flat.begin() + static_cast<std::ptrdiff_t>(at), b);
      }
    }
    EXPECT_EQ(Contents(store), flat);
    // With a piece for each typed byte this would be about 100000.
    EXPECT_LE(store.PieceCount(), 12u);
  }
}

TEST_F(StoreTest, CopiesAndSnapshotsChangeApartWhileTheyShareABlock) {
  TQuindleStore a;
  a.Insert(0, Text("abc").data(), 3);
  TQuindleStore b = a;
  const TQuindleStore::TSnapshot before = a.Snapshot();
  // Both stores now append right after the shared "abc". Were both bytes written into the same
  // place of the block, one store would show the other's letter.
  a.Insert(3, Text("d").data(), 1);
  b.Insert(3, Text("e").data(), 1);
  // At this point a holds "abcd", so two bytes from offset 2 are "cd", placed before b's own
  // "abce".
  b.InsertCopy(0, a, 2, 2);
  a.Insert(4, Text("f").data(), 1);
  EXPECT_EQ(Contents(a), Text("abcdf"));
  EXPECT_EQ(Contents(b), Text("cdabce"));
  a.Restore(before);
  EXPECT_EQ(Contents(a), Text("abc"));
  // Appends where "d" and "f" had been written before the restore; neither may come back, and b
  // must not change.
  a.Insert(3, Text("g").data(), 1);
  EXPECT_EQ(Contents(a), Text("abcg"));
  EXPECT_EQ(Contents(b), Text("cdabce"));
}

// Every allocation an edit makes may fail: the store is then as before the edit, or (when the
// failed allocation was not the edit's own) as after it, and goes on working.
TEST_F(StoreTest, AFailedAllocationLeavesTheStoreAsBeforeOrAfterTheEdit) {
  const Bytes_t original = Pattern(64 * 1024, 21);
  const Bytes_t bytes = Pattern(100, 22);
  struct TCase {
    const char* Name;
    std::function<void(TQuindleStore&)> Edit;
  };
  const TCase cases[] = {
      {"insert into a file range", [&](TQuindleStore& s) { s.Insert(30000, bytes.data(), 10); }},
      {"insert after a typed byte", [&](TQuindleStore& s) { s.Insert(1001, bytes.data(), 1); }},
      {"insert that outgrows the typed block", [&](TQuindleStore& s) { s.Insert(1001, bytes.data(), 100); }},
      {"erase across pieces", [&](TQuindleStore& s) { s.Erase(500, 20000); }},
      {"overwrite", [&](TQuindleStore& s) { s.Overwrite(40000, bytes.data(), 100); }},
      {"copy and paste", [&](TQuindleStore& s) { s.InsertCopy(7, s, 20000, 30000); }},
  };
  // Called for the paged file it leaves in the fixture; the returned store is not used.
  FileStore(original);
  // Scattered edits first, so that the edit meets a tree of several levels and a typed byte; each
  // trial starts from new blocks, so that typed bytes may go into their block in place.
  auto setUp = [&] {
    TQuindleStore store(file);
    // Makes 275 one-byte inserts, each splitting the file range it lands in. The byte typed at
    // 1000 comes last, so that the cases inserting at 1001 continue it.
    for (uint64_t at = 2000; at < 60000; at += 211) store.Insert(at, bytes.data() + at % 50, 1);
    store.Insert(1000, bytes.data(), 1);
    return store;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Bytes_t before = Contents(setUp());
    TQuindleStore expected = setUp();
    ASSERT_GE(expected.Height(), 1);
    c.Edit(expected);
    const Bytes_t after = Contents(expected);
    bool failedOnce = false;
    // Fails the first allocation, then the second and so on. There is no fixed limit: the loop
    // ends when the edit finishes before the n-th allocation comes.
    for (int n = 1;; ++n) {
      TQuindleStore trial = setUp();
      // Armed after the trial store is built, so only the allocations made during the edit are
      // counted.
      failing_allocation::FailAllocation(n);
      try {
        c.Edit(trial);
      } catch (const std::bad_alloc&) {
      }
      // The result is read and the failure switched off before Contents, which allocates a vector
      // of its own.
      const bool failed = failing_allocation::AllocationFailed();
      failing_allocation::FailAllocation(0);
      const Bytes_t now = Contents(trial);
      ASSERT_TRUE(now == before || now == after) << "allocation " << n;
      if (!failed) break;
      failedOnce = true;
      // The edit took effect in spite of the failure, so doing it again would apply it twice.
      if (now != before) continue;
      c.Edit(trial);  // the store goes on: the edit succeeds on it now
      ASSERT_EQ(Contents(trial), after) << "allocation " << n;
    }
    // Without this a case whose edit never met a failed allocation would pass unnoticed.
    EXPECT_TRUE(failedOnce);
  }
}

// ---- span walks --------------------------------------------------------------------------------

TEST_F(StoreTest, SpansCoverTheRangeInOrderAcrossSeams) {
  const Bytes_t original = Pattern(10000, 5);
  // file [0, 3000) | owned "XYZ" x 100 | file [3000, 10000) | copy of file [100, 200)
  TQuindleStore store = FileStore(original, 16 * 1024, 1024);
  const Bytes_t owned = Pattern(300, 6);
  // Afterwards the owned bytes lie at 3000..3299 and the rest of the file at 3300..10299; the copy
  // appended next takes 10300..10399.
  store.Insert(3000, owned.data(), owned.size());
  store.InsertCopy(store.Size(), store, 100, 100);
  const Bytes_t all = Contents(store);
  struct TCase {
    const char* Name;
    uint64_t First, Count;
  };
  const TCase cases[] = {
      {"everything", 0, all.size()},
      {"inside one page", 10, 20},
      {"across the seams of the owned block", 2990, 320},
      {"from the owned block into the file", 3150, 2000},
      {"to the end through the copied range", 9000, all.size() - 9000},
      {"one byte at the end", all.size() - 1, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes_t joined;
    // Holds the position where the next span has to begin, so a gap, an overlap or a wrong order
    // shows at once.
    uint64_t next = c.First;
    for (const TSpan& s : Spans(store, c.First, c.Count)) {
      EXPECT_EQ(s.Pos, next);
      EXPECT_FALSE(s.Bytes.empty());
      EXPECT_LE(s.Bytes.size(), 1024u) << "a file span is a cache page at most, an owned one a block";
      next += s.Bytes.size();
      joined.insert(joined.end(), s.Bytes.begin(), s.Bytes.end());
    }
    EXPECT_EQ(next, c.First + c.Count);
    EXPECT_EQ(joined, Bytes_t(all.begin() + static_cast<std::ptrdiff_t>(c.First),
                              all.begin() + static_cast<std::ptrdiff_t>(c.First + c.Count)));
  }
  // The seams: the owned block is one span of its own, between two file spans.
  const std::vector<TSpan> seam = Spans(store, 2990, 320);
  // Ten file bytes, the 300 owned ones and ten file bytes again. Both file parts lie in the page
  // 2048..3071, so no page boundary splits them further.
  ASSERT_EQ(seam.size(), 3u);
  EXPECT_EQ(seam[1].Pos, 3000u);
  EXPECT_EQ(seam[1].Bytes, owned);
}

TEST_F(StoreTest, AWalkStopsWhenTheProcedureSaysSo) {
  TQuindleStore store = FileStore(Pattern(8192, 1), 8192, 1024);
  int calls = 0;
  // The third call returns false; the walk must make no fourth one and must pass the refusal on as
  // its own result.
  EXPECT_FALSE(store.ForEachSpan(0, 8192, [&calls](const uint8_t*, size_t, uint64_t) { return ++calls < 3; }));
  EXPECT_EQ(calls, 3);
  // An empty range never calls the procedure, so the walk counts as complete although the
  // procedure would have refused.
  EXPECT_TRUE(store.ForEachSpan(0, 0, [](const uint8_t*, size_t, uint64_t) { return false; }));
}

// A long walk reads the pages that are not cached ahead of the walk and hands out the cached ones
// from the cache, between them.
TEST_F(StoreTest, LongWalksReadAheadAroundCachedPages) {
  // The odd 77 bytes leave the last page partly filled, which read-ahead must not take for a whole
  // one.
  const Bytes_t original = Pattern(300 * 1024 + 77, 11);
  struct TCase {
    const char* Name;
    uint64_t First, Count;
  };
  const TCase cases[] = {
      {"all of it", 0, original.size()},
      {"from the middle of a page to the middle of one", 1500, 250 * 1024},
      {"a tail that ends with the file", 40 * 1024 + 3, original.size() - 40 * 1024 - 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TQuindleStore store = FileStore(original, 64 * 1024, 1024);
    ReadRange(store, 2048, 10);          // a cached page between uncached ones
    ReadRange(store, 100 * 1024, 5000);  // a run of cached pages
    // Taken after the two reads that fill the cache, so that only hits of the walk are counted.
    const uint64_t hits = file->Hits();
    Bytes_t joined;
    uint64_t next = c.First;
    for (const TSpan& s : Spans(store, c.First, c.Count)) {
      EXPECT_EQ(s.Pos, next);
      next += s.Bytes.size();
      joined.insert(joined.end(), s.Bytes.begin(), s.Bytes.end());
    }
    EXPECT_EQ(next, c.First + c.Count);
    EXPECT_EQ(joined, Bytes_t(original.begin() + static_cast<std::ptrdiff_t>(c.First),
                              original.begin() + static_cast<std::ptrdiff_t>(c.First + c.Count)));
    // The second read caches pages 100 to 104, five pages that all three cases cross. Page 2 adds
    // a sixth hit, except in the case that starts at 40 KiB.
    EXPECT_GE(file->Hits() - hits, 5u) << "the cached pages were not handed out from the cache";
  }
}

TEST_F(StoreTest, ALongWalkThatStopsOrFailsLeavesTheStoreReadable) {
  const Bytes_t original = Pattern(256 * 1024, 12);
  TQuindleStore store = FileStore(original, 16 * 1024, 1024);
  uint64_t seen = 0;
  EXPECT_FALSE(store.ForEachSpan(0, store.Size(), [&seen](const uint8_t*, size_t n, uint64_t) {
    seen += n;
    return seen < 100 * 1024;
  }));
  EXPECT_GE(seen, 100 * 1024u);
  // Shows that the walk ended early instead of running on to the end of the file.
  EXPECT_LT(seen, 256 * 1024u);
  auto walk = [&] { store.ForEachSpan(0, store.Size(), [](const uint8_t*, size_t, uint64_t) { return true; }); };
  // A later read than the first is made to fail, so the error strikes while the walk is under way.
  host::HostFaults().FailPositionedRead = 9;
  EXPECT_EQ(RaisedMessage<host::EReadError>(walk), "Cannot read file \"" + FileName() + "\". Input/output error");
  host::HostFaults().Reset();
  EXPECT_EQ(Contents(store), original);
  ASSERT_EQ(::truncate(FileName().c_str(), 200 * 1024), 0);
  EXPECT_EQ(RaisedMessage<host::EReadError>(walk),
            "Cannot read file \"" + FileName() + "\". It was cut to 204800 bytes since it was opened with 262144 bytes");
  // The first bytes still exist in the shortened file, so they stay readable after the failed
  // walk.
  EXPECT_EQ(ReadRange(store, 0, 1000), Bytes_t(original.begin(), original.begin() + 1000));
}

// ---- bad ranges ------------------------------------------------------------------------------

TEST_F(StoreTest, RangesOutsideTheStoreAreRefusedAndChangeNothing) {
  TQuindleStore store;
  store.Insert(0, Text("0123456789").data(), 10);
  uint8_t buffer[32];
  const uint8_t bytes[32] = {};
  struct TCase {
    const char* Name;
    std::function<void()> Action;
    const char* Message;
  };
  // Each refusal names the operation, the range and the size. The huge count matters most: 1 +
  // UINT64_MAX wraps to 0, so a check that adds position and count would accept it. An insert may
  // start at the size, 10, so its first bad position is 11, while an overwrite of one byte already
  // fails at 10.
  const TCase cases[] = {
      {"read past the end", [&] { store.Read(8, 3, buffer); }, "Read of 3 bytes at 8 lies outside the 10 bytes of the store"},
      {"read of a huge count", [&] { store.Read(1, UINT64_MAX, buffer); },
       "Read of 18446744073709551615 bytes at 1 lies outside the 10 bytes of the store"},
      {"insert after the end", [&] { store.Insert(11, bytes, 1); }, "Insert at 11 lies outside the 10 bytes of the store"},
      {"erase past the end", [&] { store.Erase(5, 6); }, "Erase of 6 bytes at 5 lies outside the 10 bytes of the store"},
      {"overwrite past the end", [&] { store.Overwrite(10, bytes, 1); },
       "Overwrite of 1 bytes at 10 lies outside the 10 bytes of the store"},
      {"copy from past the source's end", [&] { store.InsertCopy(0, store, 9, 2); },
       "Copy of 2 bytes at 9 lies outside the 10 bytes of the store"},
      {"walk past the end", [&] { store.ForEachSpan(0, 11, [](const uint8_t*, size_t, uint64_t) { return true; }); },
       "Walk of 11 bytes at 0 lies outside the 10 bytes of the store"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(RaisedMessage<host::EArgumentError>(c.Action), c.Message);
    EXPECT_EQ(Contents(store), Text("0123456789"));
  }
}

// ---- a sparse file of 64 GiB ------------------------------------------------------------------

TEST_F(StoreTest, ASparseFileOf64GiBIsEditedExactlyInLittleMemory) {
  constexpr uint64_t kSize = 64 * kGiB;
  const Bytes_t marker = Text("<end of the sparse file>");
  {
    const int fd = ::open(FileName().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Extends the file without writing data; the gap reads as zeros, and only the marker written
    // next holds bytes.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kSize)), 0);
    ASSERT_EQ(::pwrite(fd, marker.data(), marker.size(), static_cast<off_t>(kSize - marker.size())),
              static_cast<ssize_t>(marker.size()));
    ASSERT_EQ(::close(fd), 0);
  }
  // The counters are shared by all stores, so the test compares growth from here and not absolute
  // values.
  const TQuindleStore::TCounters start = TQuindleStore::Counters();
  file = std::make_shared<TQuindlePagedFile>(FileName());
  TQuindleStore store(file);
  ASSERT_EQ(store.Size(), kSize);
  EXPECT_EQ(file->Misses(), 0u) << "opening read from the file";
  EXPECT_EQ(ReadRange(store, kSize - marker.size(), marker.size()), marker);

  const Bytes_t head = Text("head");
  store.Insert(0, head.data(), head.size());
  // The four typed bytes are followed by the zeros at the start of the file, so this read crosses
  // from owned bytes into the file.
  EXPECT_EQ(ReadRange(store, 0, 6), (Bytes_t{'h', 'e', 'a', 'd', 0, 0}));
  store.Erase(0, 2);
  EXPECT_EQ(ReadRange(store, 0, 3), (Bytes_t{'a', 'd', 0}));
  store.Erase(0, 2);
  // The two erases took away exactly the four inserted bytes, which brings the size back to that
  // of the file.
  EXPECT_EQ(store.Size(), kSize);

  // The last 4 GiB, marker included, pasted at 1 GiB.
  store.InsertCopy(kGiB, store, kSize - 4 * kGiB, 4 * kGiB);
  ASSERT_EQ(store.Size(), kSize + 4 * kGiB);
  // The pasted range covers 1 to 5 GiB and ends with a marker of its own; the original marker has
  // moved up by 4 GiB, to the new end.
  EXPECT_EQ(ReadRange(store, kGiB + 4 * kGiB - marker.size(), marker.size()), marker);
  EXPECT_EQ(ReadRange(store, kSize + 4 * kGiB - marker.size(), marker.size()), marker);
  EXPECT_EQ(ReadRange(store, kGiB - 2, 4), (Bytes_t{0, 0, 0, 0}));
  // The file up to 1 GiB, the pasted range, and the file from 1 GiB on: the paste refers to file
  // bytes and does not copy them.
  EXPECT_EQ(store.PieceCount(), 3u);

  const TQuindleStore::TCounters now = TQuindleStore::Counters();
  EXPECT_LE(now.Nodes - start.Nodes, 4);
  EXPECT_LE(now.NodeBytes - start.NodeBytes, 4096);
  // Only the four bytes of "head" were ever stored outside the file, so the blocks may hardly
  // grow.
  EXPECT_LE(now.BlockBytes - start.BlockBytes, 64);
  EXPECT_LE(file->CachedBytes(), 8 * TQuindlePagedFile::DefaultPageSize);
}

// ---- the file changes or fails under the store -----------------------------------------------

TEST_F(StoreTest, AFileCutShortUnderTheStoreIsReportedAndTheRestStaysReadable) {
  const Bytes_t original = Pattern(16384, 9);
  TQuindleStore store = FileStore(original, 4096, 1024);
  // Moves the file's bytes up by three: store offset 9000 is file offset 8997, beyond the cut at
  // 5000.
  store.Insert(0, Text("new").data(), 3);
  EXPECT_FALSE(file->Changed());
  ASSERT_EQ(::truncate(FileName().c_str(), 5000), 0);
  EXPECT_TRUE(file->Changed());

  const std::string expected = "Cannot read file \"" + FileName() +
                               "\". It was cut to 5000 bytes since it was opened with 16384 bytes";
  EXPECT_EQ(RaisedMessage<host::EReadError>([&] { ReadRange(store, 9000, 10); }), expected);
  // The page that reaches past the new end fails as well: it cannot be read whole.
  EXPECT_EQ(RaisedMessage<host::EReadError>([&] { ReadRange(store, 3 + 4096, 1); }), expected);
  // The cut does not change the store's size; only reads that need the lost bytes fail.
  EXPECT_EQ(store.Size(), 16387u);
  EXPECT_EQ(ReadRange(store, 0, 1003), [&] {
    Bytes_t b = Text("new");
    b.insert(b.end(), original.begin(), original.begin() + 1000);
    return b;
  }());
  // Erasing needs no file bytes, so it works on the lost part too. What is left ends at file
  // offset 3999, within pages that are still whole.
  store.Erase(4003, store.Size() - 4003);
  Bytes_t kept = Text("new");
  kept.insert(kept.end(), original.begin(), original.begin() + 4000);
  EXPECT_EQ(Contents(store), kept);
}

TEST_F(StoreTest, AFileReplacedUnderTheStoreIsReportedAndTheOpenedOneStillRead) {
  const Bytes_t original = Pattern(8192, 4);
  TQuindleStore store = FileStore(original, 2048, 1024);
  const std::string other = dir.File("other.bin");
  WriteFile(other, Pattern(100, 5));
  // The name now leads to another file, while the open descriptor still reaches the first one, as
  // POSIX renames allow.
  ASSERT_EQ(std::rename(other.c_str(), FileName().c_str()), 0);
  EXPECT_TRUE(file->Changed());
  // The cache holds only two of the eight pages, so most of these bytes must really come from the
  // opened file.
  EXPECT_EQ(Contents(store), original);
  ASSERT_EQ(std::remove(FileName().c_str()), 0);
  EXPECT_TRUE(file->Changed());
}

TEST_F(StoreTest, AFailedReadRaisesNamesTheFileAndLeavesTheCacheSound) {
  const Bytes_t original = Pattern(8192, 2);
  TQuindleStore store = FileStore(original, 2048, 1024);
  // Puts the first page into the cache, so the failures below meet a cache that already holds
  // data.
  EXPECT_EQ(ReadRange(store, 0, 10), Bytes_t(original.begin(), original.begin() + 10));
  host::HostFaults().FailPositionedRead = 1;
  EXPECT_EQ(RaisedMessage<host::EReadError>([&] { Contents(store); }),
            "Cannot read file \"" + FileName() + "\". Input/output error");
  host::HostFaults().FailPositionedRead = 2;
  EXPECT_EQ(RaisedMessage<host::EReadError>(
                [&] { store.ForEachSpan(0, store.Size(), [](const uint8_t*, size_t, uint64_t) { return true; }); }),
            "Cannot read file \"" + FileName() + "\". Input/output error");
  // Succeeds without a reset in between, so a fault is used up by the read it breaks. The full
  // comparison would reveal a page cached from a failed read.
  EXPECT_EQ(Contents(store), original);
}

TEST_F(StoreTest, AFileRefusesRangesPastItsSize) {
  FileStore(Pattern(100, 1));
  uint8_t buffer[8];
  // 96 + 8 is 104, four bytes more than the file has.
  EXPECT_EQ(RaisedMessage<host::EArgumentError>([&] { file->Read(96, 8, buffer); }),
            "Read of 8 bytes at 96 lies outside the 100 bytes of file \"" + FileName() + "\"");
  EXPECT_EQ(RaisedMessage<host::EArgumentError>(
                [&] { file->ForEachSpan(200, 1, 0, [](const uint8_t*, size_t, uint64_t) { return true; }); }),
            "Walk of 1 bytes at 200 lies outside the 100 bytes of file \"" + FileName() + "\"");
  // Both ranges were refused before a page was read.
  EXPECT_EQ(file->Misses(), 0u);
}

TEST_F(StoreTest, OnlyRegularFilesOpen) {
  EXPECT_EQ(RaisedMessage<host::EFOpenError>([&] { TQuindlePagedFile f(dir.File("missing")); }),
            "Cannot open file \"" + dir.File("missing") + "\". No such file or directory");
  EXPECT_EQ(RaisedMessage<host::EFOpenError>([&] { TQuindlePagedFile f(dir.Path().string()); }),
            "Cannot open file \"" + dir.Path().string() + "\". Is a directory");
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so the refusal
  // also has to come without waiting.
  EXPECT_EQ(RaisedMessage<host::EFOpenError>([&] { TQuindlePagedFile f(fifo); }),
            "Cannot open file \"" + fifo + "\". It is not a regular file");
}

}  // namespace
