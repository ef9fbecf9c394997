// SPDX-License-Identifier: MIT
// The page cache of a file piece source.
#include "Quindle/QuindlePagedFile.h"

#include "Quindle/QuindleReadAhead.h"

#include "host/System.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace quindle {

namespace {

// Refuses count bytes at pos that are not all within the file's size when it was opened.
void CheckRange(uint64_t pos, uint64_t count, const host::TFileSource& source, const char* what) {
  if (pos <= source.Size() && count <= source.Size() - pos) return;
  throw host::EArgumentError(std::string(what) + " of " + std::to_string(count) + " bytes at " + std::to_string(pos) +
                             " lies outside the " + std::to_string(source.Size()) + " bytes of file \"" +
                             source.FileName() + "\"");
}

}  // namespace

TQuindlePagedFile::TQuindlePagedFile(const std::string& fileName, size_t cacheSize, size_t pageSize)
    : FSource(fileName), FPageSize(pageSize == 0 ? DefaultPageSize : pageSize), FMaxPages(1) {
  SetCacheSize(cacheSize);
}

void TQuindlePagedFile::SetCacheSize(size_t bytes) {
  FMaxPages = std::max<size_t>(1, bytes / FPageSize);
  while (FPages.size() > FMaxPages) {
    FIndex.erase(FPages.back().Index);
    FPages.pop_back();
  }
}

// A page is read into a list of its own (a new page or the evicted one, already out of the index)
// and listed only once it is read: a failed read leaves no page listed with bytes it lacks.
const TQuindlePagedFile::TPage& TQuindlePagedFile::Page(uint64_t index) {
  const auto found = FIndex.find(index);
  if (found != FIndex.end()) {
    ++FHits;
    FPages.splice(FPages.begin(), FPages, found->second);
    return FPages.front();
  }
  ++FMisses;
  TPageList fresh;
  if (FPages.size() >= FMaxPages) {
    FIndex.erase(FPages.back().Index);
    fresh.splice(fresh.begin(), FPages, std::prev(FPages.end()));
  } else {
    fresh.emplace_back();
    fresh.front().Data = std::make_unique<uint8_t[]>(FPageSize);
  }
  TPage& page = fresh.front();
  const uint64_t start = index * FPageSize;
  page.Index = index;
  page.Length = static_cast<size_t>(std::min<uint64_t>(FPageSize, Size() - start));
  FSource.ReadAt(start, page.Data.get(), page.Length);
  FPages.splice(FPages.begin(), fresh);
  FIndex.emplace(index, FPages.begin());
  return FPages.front();
}

void TQuindlePagedFile::Read(uint64_t pos, size_t count, uint8_t* dst) {
  CheckRange(pos, count, FSource, "Read");
  while (count > 0) {
    const TPage& page = Page(pos / FPageSize);
    const size_t within = static_cast<size_t>(pos % FPageSize);
    const size_t n = std::min(count, page.Length - within);
    std::memcpy(dst, page.Data.get() + within, n);
    dst += n;
    pos += n;
    count -= n;
  }
}

bool TQuindlePagedFile::WalkPages(uint64_t pos, uint64_t count, uint64_t storePos, const TQuindleSpanProc& proc) {
  while (count > 0) {
    const TPage& page = Page(pos / FPageSize);
    const size_t within = static_cast<size_t>(pos % FPageSize);
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, page.Length - within));
    if (!proc(page.Data.get() + within, n, storePos)) return false;
    pos += n;
    storePos += n;
    count -= n;
  }
  return true;
}

// A long walk reads ahead on helper threads, past the cache, so that a scan does not wait for
// each page to be copied and does not push the pages of the view out of the cache. Pages that
// are in the cache are handed out from it, as a read would, and are not read again.
bool TQuindlePagedFile::ForEachSpan(uint64_t pos, uint64_t count, uint64_t storePos, const TQuindleSpanProc& proc) {
  CheckRange(pos, count, FSource, "Walk");
  // The head up to a page boundary, so that the chunks hold whole pages.
  const uint64_t head = std::min<uint64_t>(count, (FPageSize - pos % FPageSize) % FPageSize);
  if (!WalkPages(pos, head, storePos, proc)) return false;
  pos += head;
  storePos += head;
  count -= head;
  const uint64_t first = pos / FPageSize, last = (pos + count + FPageSize - 1) / FPageSize;
  if (last - first < kReadAheadPages) return WalkPages(pos, count, storePos, proc);
  std::vector<uint64_t> cached;
  for (const auto& entry : FIndex)
    if (entry.first >= first && entry.first < last) cached.push_back(entry.first);
  const int readers = last - first - cached.size() >= kReadAheadPages ? TQuindleReadAhead::Readers() : 0;
  if (readers == 0) return WalkPages(pos, count, storePos, proc);
  std::sort(cached.begin(), cached.end());
  std::unique_ptr<TQuindleReadAhead> ahead;
  try {
    ahead = std::make_unique<TQuindleReadAhead>(FSource, pos, count, kReadAheadChunkPages * FPageSize, readers,
                                                FPageSize, std::move(cached));
  } catch (const std::system_error&) {
    return WalkPages(pos, count, storePos, proc);  // no thread to read ahead on
  }
  size_t length = 0;
  while (const uint8_t* chunk = ahead->Next(length)) {
    // Runs of pages that are not in the cache go out as one span, each cached page as its own.
    size_t from = 0;
    for (size_t at = 0; at < length; at += FPageSize) {
      const uint64_t index = (pos + at) / FPageSize;
      if (FIndex.count(index) == 0) continue;
      if (at > from && !proc(chunk + from, at - from, storePos + from)) return false;
      const TPage& page = Page(index);
      const size_t n = std::min(page.Length, length - at);
      if (!proc(page.Data.get(), n, storePos + at)) return false;
      from = at + n;
    }
    if (length > from && !proc(chunk + from, length - from, storePos + from)) return false;
    pos += length;
    storePos += length;
  }
  return true;
}

}  // namespace quindle
