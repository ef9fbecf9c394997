// SPDX-License-Identifier: MIT
// Walking the hits of a search slice by slice through the control's range searches.
#include "SearchWalk.h"

#include <algorithm>

using namespace quindle;

namespace {

// About 4 MiB per slice: well under a tenth of a second for any kind of search.
constexpr int32_t SliceBytes = 4 << 20;

// The bytes searched: the data, or the selection (none without one) when the request says so.
void SearchedBytes(const TCustomQuindle& c, const TSearchRequest& r, int32_t& first, int32_t& last) {
  first = 0;
  last = c.IsEmpty() ? -1 : c.GetDataSize() - 1;
  if (!r.InSelection) return;
  if (c.GetSelLength() == 0) {
    last = -1;
    return;
  }
  first = c.GetSelStart();
  last = c.GetSelStart() + c.GetSelLength() - 1;
}

TSearchRange Forward(int64_t first, int64_t last, int64_t from) {
  TSearchRange where;
  where.First = static_cast<int32_t>(first);
  where.Last = static_cast<int32_t>(last);
  where.From = static_cast<int32_t>(from);
  where.Direction = sdForward;
  return where;
}

}  // namespace

TSearchHit NextHit(const TCustomQuindle& control, const TSearchRequest& request, int32_t from) {
  int32_t first = 0, last = -1;
  SearchedBytes(control, request, first, last);
  if (last < first) return {};
  return RunSearch(control, request, Forward(first, last, std::max(first, from)));
}

int64_t HitLengthBound(const TCustomQuindle& c, const TSearchRequest& r) {
  switch (r.Kind) {
    case TSearchKind::Text: {
      const TTextSearchOptions& o = c.TextSearchOptions;
      const int64_t each = o.UseWildcard ? std::max<int64_t>(1, o.WildcardLen) : 1;
      return static_cast<int64_t>(r.Pattern.size()) * each * (o.Unicode ? 2 : 1);
    }
    case TSearchKind::Hex: {
      const THexSearchOptions& o = c.HexSearchOptions;
      const int64_t each = o.UseWildcard ? std::max<int64_t>(1, o.WildcardLen) : 1;
      return static_cast<int64_t>((r.Pattern.size() + 1) / 2) * each;
    }
    case TSearchKind::Integer: return IntTypeSize(c.IntSearchOptions.IntType);
    case TSearchKind::Float: return FloatTypeSize(c.FloatSearchOptions.FloatType);
  }
  return 1;
}

TWalkResult WalkHits(const TCustomQuindle& control, const TSearchRequest& request, size_t cap, bool disjoint,
                     const TWalkProgress& progress) {
  TWalkResult result;
  int32_t first = 0, last = -1;
  SearchedBytes(control, request, first, last);
  if (last < first) return result;
  const double total = static_cast<double>(last) - first + 1;
  int64_t from = first;
  // A slice takes the hits that start in it; the bytes searched reach as far past its end as a
  // hit can, so that one lying across the seam is found in the slice it starts in.
  const int64_t reachBeyond = std::max<int64_t>(0, HitLengthBound(control, request) - 1);
  while (from <= last) {
    const int64_t sliceLast = std::min<int64_t>(last, from + SliceBytes - 1);
    const int64_t reach = std::min<int64_t>(last, sliceLast + reachBeyond);
    int64_t at = from;
    int64_t next = sliceLast + 1;
    while (at <= sliceLast) {
      const TSearchHit hit = RunSearch(control, request, Forward(from, reach, at));
      if (!hit.Found() || hit.Offset > sliceLast) break;
      // An empty pattern has no hits worth listing.
      if (hit.Length <= 0) return result;
      if (result.Hits.size() == cap) {
        result.Capped = true;
        return result;
      }
      result.Hits.push_back(hit);
      at = disjoint ? static_cast<int64_t>(hit.Offset) + hit.Length : static_cast<int64_t>(hit.Offset) + 1;
      next = std::max(next, at);
    }
    from = next;
    if (progress && !progress((static_cast<double>(from) - first) / total)) {
      result.Cancelled = true;
      return result;
    }
  }
  return result;
}

QString HitContext(const TCustomQuindle& control, const TSearchHit& hit, int32_t context) {
  const auto* data = static_cast<const uint8_t*>(control.GetDataAddr());
  const int32_t begin = std::max(0, hit.Offset - context);
  const int32_t hitEnd = std::min(control.GetDataSize(), hit.Offset + hit.Length);
  const int32_t end = std::min(control.GetDataSize(), hitEnd + context);
  // A long hit is shown by its first bytes only.
  const int32_t shownHitEnd = std::min(hitEnd, hit.Offset + 16);
  QStringList parts;
  for (int32_t i = begin; i < end; ++i) {
    if (i >= shownHitEnd && i < hitEnd) continue;
    QString byte = QStringLiteral("%1").arg(data[i], 2, 16, QLatin1Char('0')).toUpper();
    if (i == hit.Offset) byte.prepend('[');
    if (i == shownHitEnd - 1) byte.append(shownHitEnd < hitEnd ? QStringLiteral(" \u2026]") : QStringLiteral("]"));
    parts << byte;
  }
  return parts.join(' ');
}
