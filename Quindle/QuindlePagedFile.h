// SPDX-License-Identifier: MIT
// A file read through a bounded cache of fixed-size pages, least recently used pages going first:
// the source of the file pieces of a TQuindleStore.
#pragma once

#include "host/FileSource.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace quindle {

/// A span of bytes handed to a walk, with the position of its first byte; the walk goes on while it answers true.
using TQuindleSpanProc = std::function<bool(const uint8_t* data, size_t size, uint64_t pos)>;

/// A file opened for reading through a page cache. Pages hold the file as it was when it was read;
/// a read past the file's current end or a failed read raises EReadError naming the file.
class TQuindlePagedFile {
 public:
  /// The default cache: 16 MiB of 64 KiB pages.
  static constexpr size_t DefaultCacheSize = 16u << 20;
  /// The default page size.
  static constexpr size_t DefaultPageSize = 64u << 10;

  /// Opens the file (EFOpenError when it cannot be) with a cache of cacheSize bytes in pages of pageSize bytes (at least one page; a page size of 0 is taken as the default).
  explicit TQuindlePagedFile(const std::string& fileName, size_t cacheSize = DefaultCacheSize,
                             size_t pageSize = DefaultPageSize);
  TQuindlePagedFile(const TQuindlePagedFile&) = delete;
  TQuindlePagedFile& operator=(const TQuindlePagedFile&) = delete;

  /// The file's name as it was opened.
  const std::string& FileName() const { return FSource.FileName(); }
  /// The file's size when it was opened; the store's pieces of it lie within it.
  uint64_t Size() const { return FSource.Size(); }
  /// The size, modification time, inode and device recorded when the file was opened.
  const host::TFileIdentity& Identity() const { return FSource.Identity(); }
  /// True when the file on disk is no longer the one that was opened (written, truncated, replaced or removed).
  bool Changed() const { return FSource.Changed(); }

  /// Copies count bytes at pos into dst; raises EArgumentError when they are not all within Size.
  void Read(uint64_t pos, size_t count, uint8_t* dst);
  /// Hands the bytes [pos, pos + count) to proc in order: a cached page (or its part) at a time, and a long range's pages that are not cached as chunks read ahead on helper threads; storePos is the position the first byte is handed out with. Answers false when proc stopped the walk; raises EArgumentError when the bytes are not all within Size.
  bool ForEachSpan(uint64_t pos, uint64_t count, uint64_t storePos, const TQuindleSpanProc& proc);

  /// The page size in bytes.
  size_t PageSize() const { return FPageSize; }
  /// The cache's bound in bytes.
  size_t CacheSize() const { return FMaxPages * FPageSize; }
  /// Sets the cache's bound (at least one page), dropping the least recently used pages beyond it.
  void SetCacheSize(size_t bytes);
  /// The bytes the cached pages hold now.
  size_t CachedBytes() const { return FPages.size() * FPageSize; }
  /// Reads of a page that found it in the cache.
  uint64_t Hits() const { return FHits; }
  /// Reads of a page that had to read it from the file.
  uint64_t Misses() const { return FMisses; }

 private:
  struct TPage {
    uint64_t Index = 0;
    size_t Length = 0;
    std::unique_ptr<uint8_t[]> Data;
  };
  using TPageList = std::list<TPage>;

  // A walk at least this many pages long reads ahead, in chunks of kReadAheadChunkPages pages.
  static constexpr uint64_t kReadAheadPages = 32;
  static constexpr size_t kReadAheadChunkPages = 8;

  const TPage& Page(uint64_t index);
  bool WalkPages(uint64_t pos, uint64_t count, uint64_t storePos, const TQuindleSpanProc& proc);

  host::TFileSource FSource;
  size_t FPageSize;
  size_t FMaxPages;
  TPageList FPages;  // most recently used first
  std::unordered_map<uint64_t, TPageList::iterator> FIndex;
  uint64_t FHits = 0;
  uint64_t FMisses = 0;
};

}  // namespace quindle
