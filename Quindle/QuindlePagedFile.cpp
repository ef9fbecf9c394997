// SPDX-License-Identifier: MIT
// The page cache of a file piece source.
#include "Quindle/QuindlePagedFile.h"

#include <algorithm>
#include <cstring>

namespace quindle {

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

bool TQuindlePagedFile::ForEachSpan(uint64_t pos, uint64_t count, uint64_t storePos, const TQuindleSpanProc& proc) {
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

}  // namespace quindle
