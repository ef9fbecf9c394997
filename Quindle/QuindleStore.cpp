// SPDX-License-Identifier: MIT
// The piece tree of TQuindleStore. Every node is immutable once built. The leaves (height 0) hold
// up to kMaxFill pieces, inner nodes up to kMaxFill children, and every node but the root at least
// kMinFill, so the height stays logarithmic. All changes are built from two operations: Split cuts
// a tree at a position into two trees, Join puts two trees together, each in O(log n) new nodes.
#include "Quindle/QuindleStore.h"

#include "host/System.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace quindle {

namespace {

constexpr size_t kMaxFill = 16;
constexpr size_t kMinFill = kMaxFill / 2;
// An overfull node (kMaxFill + 1 entries or more) splits into two halves that are full enough.
static_assert(kMaxFill + 1 >= 2 * kMinFill);
// An owned block starts at this capacity, grows (copied into a larger one) while its piece is at
// most kGrowLimit bytes, and never exceeds kBlockMax unless one insert is larger.
constexpr size_t kBlockMin = 64;
constexpr size_t kGrowLimit = 8 * 1024;
constexpr size_t kBlockMax = 64 * 1024;

std::atomic<int64_t> gNodes{0};
std::atomic<int64_t> gBlockBytes{0};
std::atomic<int64_t> gNodeBytes{0};

// Bytes owned by the store. The bytes below Used never change; a piece that ends at Used may
// take more bytes after it in place, which no other piece can see.
struct TBlock {
  explicit TBlock(size_t capacity) : Capacity(capacity), Data(new uint8_t[capacity]) {
    gBlockBytes.fetch_add(static_cast<int64_t>(capacity), std::memory_order_relaxed);
  }
  ~TBlock() { gBlockBytes.fetch_sub(static_cast<int64_t>(Capacity), std::memory_order_relaxed); }
  TBlock(const TBlock&) = delete;
  TBlock& operator=(const TBlock&) = delete;

  const size_t Capacity;
  size_t Used = 0;
  const std::unique_ptr<uint8_t[]> Data;
};

// A range of a file or of an owned block.
struct TPiece {
  std::shared_ptr<TBlock> Block;
  std::shared_ptr<TQuindlePagedFile> File;
  uint64_t Offset = 0;
  uint64_t Length = 0;
};

// The second piece continues the first where it ends, in the same block or file.
bool Continues(const TPiece& a, const TPiece& b) {
  if (a.Offset + a.Length != b.Offset) return false;
  if (a.Block) return a.Block == b.Block;
  return a.File == b.File && !b.Block;
}

}  // namespace

struct TQuindleStoreNode {
  TQuindleStoreNode() { gNodes.fetch_add(1, std::memory_order_relaxed); }
  ~TQuindleStoreNode() {
    gNodes.fetch_sub(1, std::memory_order_relaxed);
    gNodeBytes.fetch_sub(Footprint, std::memory_order_relaxed);
  }
  TQuindleStoreNode(const TQuindleStoreNode& other)
      : Size(other.Size), Pieces(other.Pieces), Height(other.Height), Kids(other.Kids), Leaf(other.Leaf) {
    gNodes.fetch_add(1, std::memory_order_relaxed);
    Account();
  }
  TQuindleStoreNode& operator=(const TQuindleStoreNode&) = delete;

  // Counts the node's memory once its lists are in place.
  void Account() {
    gNodeBytes.fetch_sub(Footprint, std::memory_order_relaxed);
    Footprint = static_cast<int64_t>(sizeof(*this) + Kids.capacity() * sizeof(Kids[0]) +
                                     Leaf.capacity() * sizeof(Leaf[0]));
    gNodeBytes.fetch_add(Footprint, std::memory_order_relaxed);
  }

  uint64_t Size = 0;
  uint64_t Pieces = 0;
  int Height = 0;
  int64_t Footprint = 0;
  std::vector<std::shared_ptr<const TQuindleStoreNode>> Kids;
  std::vector<TPiece> Leaf;
};

namespace {

using TNode = TQuindleStoreNode;
using TRef = std::shared_ptr<const TNode>;
using TRefs = std::vector<TRef>;

// ---- building nodes ------------------------------------------------------------------------

TRef MakeLeaf(std::vector<TPiece> pieces) {
  if (pieces.empty()) return nullptr;
  auto node = std::make_shared<TNode>();
  for (const TPiece& p : pieces) node->Size += p.Length;
  node->Pieces = pieces.size();
  node->Leaf = std::move(pieces);
  node->Account();
  return node;
}

TRef MakeInner(int height, TRefs kids) {
  auto node = std::make_shared<TNode>();
  node->Height = height;
  for (const TRef& k : kids) {
    node->Size += k->Size;
    node->Pieces += k->Pieces;
  }
  node->Kids = std::move(kids);
  node->Account();
  return node;
}

// The tree over the children, which stand next to each other: none is no tree, one is its own.
TRef MakeRoot(int height, TRefs kids) {
  if (kids.empty()) return nullptr;
  if (kids.size() == 1) return kids.front();
  return MakeInner(height, std::move(kids));
}

// One node of the entries, or two of half of them each when they do not fit into one.
template <class T, class Make>
TRefs Fit(std::vector<T> entries, Make make) {
  if (entries.size() <= kMaxFill) return {make(std::move(entries))};
  const auto half = entries.begin() + static_cast<std::ptrdiff_t>(entries.size() / 2);
  std::vector<T> right(std::make_move_iterator(half), std::make_move_iterator(entries.end()));
  entries.erase(half, entries.end());
  return {make(std::move(entries)), make(std::move(right))};
}

TRefs FitKids(int height, TRefs kids) {
  return Fit(std::move(kids), [height](TRefs k) { return MakeInner(height, std::move(k)); });
}

// ---- join ----------------------------------------------------------------------------------

// Two nodes of one height as one or two nodes of it; the pieces at the seam of two leaves become
// one when the second continues the first.
TRefs JoinLevel(const TRef& a, const TRef& b) {
  if (a->Height > 0) {
    TRefs kids = a->Kids;
    kids.insert(kids.end(), b->Kids.begin(), b->Kids.end());
    return FitKids(a->Height, std::move(kids));
  }
  std::vector<TPiece> pieces = a->Leaf;
  auto from = b->Leaf.begin();
  if (Continues(pieces.back(), *from)) {
    pieces.back().Length += from->Length;
    ++from;
  }
  pieces.insert(pieces.end(), from, b->Leaf.end());
  return Fit(std::move(pieces), MakeLeaf);
}

// The two trees as one or two nodes of the taller one's height: the lower tree joins the edge of
// the taller one at its own height, and what overflows moves up.
TRefs JoinNodes(const TRef& a, const TRef& b) {
  if (a->Height == b->Height) return JoinLevel(a, b);
  if (a->Height > b->Height) {
    TRefs kids(a->Kids.begin(), a->Kids.end() - 1);
    TRefs joined = JoinNodes(a->Kids.back(), b);
    kids.insert(kids.end(), joined.begin(), joined.end());
    return FitKids(a->Height, std::move(kids));
  }
  TRefs kids = JoinNodes(a, b->Kids.front());
  kids.insert(kids.end(), b->Kids.begin() + 1, b->Kids.end());
  return FitKids(b->Height, std::move(kids));
}

TRef Join(const TRef& a, const TRef& b) {
  if (!a) return b;
  if (!b) return a;
  TRefs joined = JoinNodes(a, b);
  if (joined.size() == 1) return joined.front();
  const int height = joined.front()->Height + 1;
  return MakeInner(height, std::move(joined));
}

// ---- split ---------------------------------------------------------------------------------

// The tree cut before byte pos, 0 < pos < Size: the bytes before it and the bytes from it on.
std::pair<TRef, TRef> Split(const TRef& node, uint64_t pos) {
  if (node->Height == 0) {
    std::vector<TPiece> left, right;
    uint64_t at = 0;
    for (const TPiece& p : node->Leaf) {
      if (at + p.Length <= pos) {
        left.push_back(p);
      } else if (at >= pos) {
        right.push_back(p);
      } else {
        TPiece head = p, tail = p;
        head.Length = pos - at;
        tail.Offset += head.Length;
        tail.Length -= head.Length;
        left.push_back(std::move(head));
        right.push_back(std::move(tail));
      }
      at += p.Length;
    }
    return {MakeLeaf(std::move(left)), MakeLeaf(std::move(right))};
  }
  const TRefs& kids = node->Kids;
  size_t i = 0;
  uint64_t at = 0;
  while (at + kids[i]->Size <= pos) at += kids[i++]->Size;
  const auto cut = kids.begin() + static_cast<std::ptrdiff_t>(i);
  TRef before = MakeRoot(node->Height, TRefs(kids.begin(), cut));
  if (at == pos) return {before, MakeRoot(node->Height, TRefs(cut, kids.end()))};
  auto [head, tail] = Split(kids[i], pos - at);
  TRef after = MakeRoot(node->Height, TRefs(cut + 1, kids.end()));
  return {Join(before, head), Join(tail, after)};
}

uint64_t SizeOf(const TRef& node) { return node ? node->Size : 0; }

// The bytes [from, to) of the tree, 0 <= from <= to <= Size.
TRef Slice(const TRef& root, uint64_t from, uint64_t to) {
  if (from == to) return nullptr;
  TRef tree = root;
  if (to < SizeOf(tree)) tree = Split(tree, to).first;
  if (from > 0) tree = Split(tree, from).second;
  return tree;
}

TRef InsertTree(const TRef& root, uint64_t pos, const TRef& tree) {
  return Join(Join(Slice(root, 0, pos), tree), Slice(root, pos, SizeOf(root)));
}

// ---- the piece before a position -------------------------------------------------------------

// The piece that holds byte pos, and where it starts.
std::pair<const TPiece*, uint64_t> PieceAt(const TRef& root, uint64_t pos) {
  const TNode* node = root.get();
  uint64_t at = 0;
  while (node->Height > 0) {
    size_t i = 0;
    while (at + node->Kids[i]->Size <= pos) at += node->Kids[i++]->Size;
    node = node->Kids[i].get();
  }
  size_t i = 0;
  while (at + node->Leaf[i].Length <= pos) at += node->Leaf[i++].Length;
  return {&node->Leaf[i], at};
}

// The tree with the piece that holds byte pos replaced by another one.
TRef ReplacePiece(const TRef& node, uint64_t pos, const TPiece& piece) {
  auto copy = std::make_shared<TNode>(*node);
  uint64_t at = 0;
  if (node->Height == 0) {
    size_t i = 0;
    while (at + copy->Leaf[i].Length <= pos) at += copy->Leaf[i++].Length;
    copy->Size = copy->Size - copy->Leaf[i].Length + piece.Length;
    copy->Leaf[i] = piece;
    return copy;
  }
  size_t i = 0;
  while (at + copy->Kids[i]->Size <= pos) at += copy->Kids[i++]->Size;
  TRef kid = ReplacePiece(copy->Kids[i], pos - at, piece);
  copy->Size = copy->Size - copy->Kids[i]->Size + kid->Size;
  copy->Kids[i] = std::move(kid);
  return copy;
}

// ---- walks ---------------------------------------------------------------------------------

// Calls visit(piece, offset within it, length, store position) for every piece part within
// [from, to), in order; stops when visit answers false and answers whether it went through.
template <class Visit>
bool Walk(const TNode& node, uint64_t base, uint64_t from, uint64_t to, Visit& visit) {
  if (node.Height == 0) {
    uint64_t at = base;
    for (const TPiece& p : node.Leaf) {
      const uint64_t end = at + p.Length;
      if (end > from && at < to) {
        const uint64_t first = std::max(at, from);
        const uint64_t last = std::min(end, to);
        if (!visit(p, first - at, last - first, first)) return false;
      }
      if (end >= to) break;
      at = end;
    }
    return true;
  }
  uint64_t at = base;
  for (const TRef& kid : node.Kids) {
    const uint64_t end = at + kid->Size;
    if (end > from && at < to && !Walk(*kid, at, from, to, visit)) return false;
    if (end >= to) break;
    at = end;
  }
  return true;
}

// Refuses count bytes at pos that are not all within the size; an insert position has no count.
void CheckRange(uint64_t pos, uint64_t count, uint64_t size, const char* what, bool hasCount = true) {
  if (pos <= size && count <= size - pos) return;
  const std::string range = hasCount ? " of " + std::to_string(count) + " bytes at " : " at ";
  throw host::EArgumentError(what + range + std::to_string(pos) + " lies outside the " + std::to_string(size) +
                             " bytes of the store");
}

// A tree of one leaf holding a copy of the bytes, in one block with room to grow after them.
TRef OwnedLeaf(const uint8_t* bytes, uint64_t count) {
  const size_t size = static_cast<size_t>(count);
  auto block = std::make_shared<TBlock>(std::max(size, kBlockMin));
  std::memcpy(block->Data.get(), bytes, size);
  block->Used = size;
  TPiece piece;
  piece.Block = std::move(block);
  piece.Length = count;
  return MakeLeaf({std::move(piece)});
}

// The tree with the bytes inserted before pos. Bytes that follow an owned piece go into its
// block when the piece ends at the block's used end and there is room, or into a copy of the
// piece with more room while it is short; anything else becomes a piece of its own.
TRef Inserted(const TRef& root, uint64_t pos, const uint8_t* bytes, uint64_t count) {
  if (pos > 0 && count <= kBlockMax) {
    const auto [piece, start] = PieceAt(root, pos - 1);
    const size_t n = static_cast<size_t>(count);
    if (piece->Block && start + piece->Length == pos) {
      TBlock& block = *piece->Block;
      const uint64_t end = piece->Offset + piece->Length;
      if (end == block.Used && block.Capacity - block.Used >= n) {
        TPiece longer = *piece;
        longer.Length += count;
        TRef result = ReplacePiece(root, pos - 1, longer);
        // The bytes go in only when nothing can fail any more, so a failed insert leaves none.
        std::memcpy(block.Data.get() + block.Used, bytes, n);
        block.Used += n;
        return result;
      }
      const uint64_t total = piece->Length + count;
      if (total <= kGrowLimit) {
        const size_t keep = static_cast<size_t>(piece->Length);
        auto grown = std::make_shared<TBlock>(std::clamp<size_t>(8 * (keep + n), kBlockMin, kBlockMax));
        std::memcpy(grown->Data.get(), block.Data.get() + piece->Offset, keep);
        std::memcpy(grown->Data.get() + keep, bytes, n);
        grown->Used = keep + n;
        TPiece longer;
        longer.Block = std::move(grown);
        longer.Length = total;
        return ReplacePiece(root, pos - 1, longer);
      }
    }
  }
  return InsertTree(root, pos, OwnedLeaf(bytes, count));
}

TRef Erased(const TRef& root, uint64_t pos, uint64_t count) {
  return Join(Slice(root, 0, pos), Slice(root, pos + count, SizeOf(root)));
}

}  // namespace

// ---- TQuindleStore ---------------------------------------------------------------------------

uint64_t TQuindleStore::TSnapshot::Size() const { return SizeOf(FRoot); }

TQuindleStore::TQuindleStore() = default;

TQuindleStore::TQuindleStore(std::shared_ptr<TQuindlePagedFile> file) {
  if (!file || file->Size() == 0) return;
  TPiece piece;
  piece.Length = file->Size();
  piece.File = std::move(file);
  FRoot = MakeLeaf({std::move(piece)});
}

TQuindleStore::TQuindleStore(const TQuindleStore& other) = default;
TQuindleStore& TQuindleStore::operator=(const TQuindleStore& other) = default;
TQuindleStore::~TQuindleStore() = default;

uint64_t TQuindleStore::Size() const { return SizeOf(FRoot); }

void TQuindleStore::Read(uint64_t pos, uint64_t count, uint8_t* dst) const {
  CheckRange(pos, count, Size(), "Read");
  if (count == 0) return;
  auto copy = [pos, dst](const TPiece& p, uint64_t within, uint64_t length, uint64_t at) {
    uint8_t* to = dst + (at - pos);
    if (p.Block)
      std::memcpy(to, p.Block->Data.get() + p.Offset + within, static_cast<size_t>(length));
    else
      p.File->Read(p.Offset + within, static_cast<size_t>(length), to);
    return true;
  };
  Walk(*FRoot, 0, pos, pos + count, copy);
}

void TQuindleStore::Insert(uint64_t pos, const uint8_t* bytes, uint64_t count) {
  CheckRange(pos, 0, Size(), "Insert", false);
  if (count == 0) return;
  FRoot = Inserted(FRoot, pos, bytes, count);
}

void TQuindleStore::Erase(uint64_t pos, uint64_t count) {
  CheckRange(pos, count, Size(), "Erase");
  if (count == 0) return;
  FRoot = Erased(FRoot, pos, count);
}

void TQuindleStore::Overwrite(uint64_t pos, const uint8_t* bytes, uint64_t count) {
  CheckRange(pos, count, Size(), "Overwrite");
  if (count == 0) return;
  FRoot = Inserted(Erased(FRoot, pos, count), pos, bytes, count);
}

void TQuindleStore::InsertCopy(uint64_t pos, const TQuindleStore& source, uint64_t srcPos, uint64_t count) {
  CheckRange(pos, 0, Size(), "Insert", false);
  CheckRange(srcPos, count, source.Size(), "Copy");
  if (count == 0) return;
  FRoot = InsertTree(FRoot, pos, Slice(source.FRoot, srcPos, srcPos + count));
}

TQuindleStore::TSnapshot TQuindleStore::Snapshot() const { return TSnapshot(FRoot); }

void TQuindleStore::Restore(const TSnapshot& snapshot) { FRoot = snapshot.FRoot; }

bool TQuindleStore::ForEachSpan(uint64_t first, uint64_t count, const TQuindleSpanProc& proc) const {
  CheckRange(first, count, Size(), "Walk");
  if (count == 0) return true;
  auto span = [&proc](const TPiece& p, uint64_t within, uint64_t length, uint64_t at) {
    if (p.Block) return proc(p.Block->Data.get() + p.Offset + within, static_cast<size_t>(length), at);
    return p.File->ForEachSpan(p.Offset + within, length, at, proc);
  };
  return Walk(*FRoot, 0, first, first + count, span);
}

uint64_t TQuindleStore::PieceCount() const { return FRoot ? FRoot->Pieces : 0; }

int TQuindleStore::Height() const { return FRoot ? FRoot->Height : 0; }

TQuindleStore::TCounters TQuindleStore::Counters() {
  TCounters counters;
  counters.Nodes = gNodes.load(std::memory_order_relaxed);
  counters.NodeBytes = gNodeBytes.load(std::memory_order_relaxed);
  counters.BlockBytes = gBlockBytes.load(std::memory_order_relaxed);
  return counters;
}

}  // namespace quindle
