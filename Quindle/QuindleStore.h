// SPDX-License-Identifier: MIT
// A document's bytes as a persistent counted B-tree of pieces: ranges of a source file and owned
// blocks of bytes. Every change makes a new root that shares each untouched node with the old one,
// so that a copy of the store, a snapshot and a pasted range cost O(1) or O(log n) whatever their
// size. Positions and sizes are 64-bit.
#pragma once

#include "Quindle/QuindlePagedFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quindle {

struct TQuindleStoreNode;

/// The bytes of a document of any size: a file opened through a page cache, with the edits made to it.
/// A store is a value: copying one is O(1) and the copies change independently. Stores and their
/// copies are used from one thread at a time.
class TQuindleStore {
 public:
  /// A state of a store, kept in O(1) time and memory, to which Restore returns it.
  class TSnapshot {
   public:
    /// The snapshot of an empty store.
    TSnapshot() = default;
    /// The size of the store in this state.
    uint64_t Size() const;

   private:
    friend class TQuindleStore;
    explicit TSnapshot(std::shared_ptr<const TQuindleStoreNode> root) : FRoot(std::move(root)) {}
    std::shared_ptr<const TQuindleStoreNode> FRoot;
  };

  /// What the stores of the process hold, all of them together.
  struct TCounters {
    /// Tree nodes alive.
    int64_t Nodes = 0;
    /// Bytes the tree nodes alive take, their lists of pieces and children included (the shared control blocks of the nodes not).
    int64_t NodeBytes = 0;
    /// Bytes of owned blocks allocated (their capacity, used or not).
    int64_t BlockBytes = 0;
  };

  /// An empty store.
  TQuindleStore();
  /// A store of the whole file, as it was opened.
  explicit TQuindleStore(std::shared_ptr<TQuindlePagedFile> file);
  /// Shares the other store's state in O(1).
  TQuindleStore(const TQuindleStore& other);
  /// Takes the other store's state in O(1).
  TQuindleStore& operator=(const TQuindleStore& other);
  ~TQuindleStore();

  /// The number of bytes.
  uint64_t Size() const;
  /// Copies count bytes at pos into dst. Raises EArgumentError when the range lies outside the store,
  /// and EReadError naming the file when its file cannot give the bytes; the store stays as it was.
  void Read(uint64_t pos, uint64_t count, uint8_t* dst) const;
  /// Inserts count bytes before pos (pos may be Size()). Bytes typed one after another at the end
  /// of the last insert gather in one owned block.
  void Insert(uint64_t pos, const uint8_t* bytes, uint64_t count);
  /// Removes count bytes at pos.
  void Erase(uint64_t pos, uint64_t count);
  /// Replaces count bytes at pos with the bytes given; the size stays.
  void Overwrite(uint64_t pos, const uint8_t* bytes, uint64_t count);
  /// Inserts before pos the count bytes of source at srcPos, sharing its nodes: O(log n) time and
  /// memory whatever count is. Source may be this store.
  void InsertCopy(uint64_t pos, const TQuindleStore& source, uint64_t srcPos, uint64_t count);

  /// The present state, in O(1).
  TSnapshot Snapshot() const;
  /// Returns to a state taken by Snapshot of this store or of any other, in O(1).
  void Restore(const TSnapshot& snapshot);

  /// Hands the bytes [first, first + count) to proc in order, as contiguous spans: owned blocks as
  /// they lie, file ranges a cache page at a time. Answers false when proc stopped the walk by
  /// answering false. The data of a span is valid during its call only, and proc must not read or
  /// change the store meanwhile. Errors as Read.
  bool ForEachSpan(uint64_t first, uint64_t count, const TQuindleSpanProc& proc) const;

  /// The number of pieces (file ranges and owned ranges) the bytes are made of.
  uint64_t PieceCount() const;
  /// The height of the tree: 0 for a store of at most one leaf.
  int Height() const;
  /// The process-wide counters of tree nodes and owned block bytes.
  static TCounters Counters();

 private:
  std::shared_ptr<const TQuindleStoreNode> FRoot;
};

}  // namespace quindle
