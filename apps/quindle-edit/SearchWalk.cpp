// Walking the hits of a search slice by slice through the control's range searches.
#include "SearchWalk.h"

#include <algorithm>

using namespace quindle;

namespace {

// About 4 MiB per slice: well under a tenth of a second for any kind of search.
constexpr int32_t SliceBytes = 4 << 20;

bool InSelection(const TCustomQuindle& c, TSearchKind kind) {
  switch (kind) {
    case TSearchKind::Text: return c.TextSearchOptions.InSelection;
    case TSearchKind::Hex: return c.HexSearchOptions.InSelection;
    case TSearchKind::Integer: return c.IntSearchOptions.InSelection;
    case TSearchKind::Float: return c.FloatSearchOptions.InSelection;
  }
  return false;
}

// The bytes searched: the data, or the selection (none without one) when the options say so.
void SearchedBytes(const TCustomQuindle& c, TSearchKind kind, int32_t& first, int32_t& last) {
  first = 0;
  last = c.IsEmpty() ? -1 : c.GetDataSize() - 1;
  if (!InSelection(c, kind)) return;
  if (c.GetSelLength() == 0) {
    last = -1;
    return;
  }
  first = c.GetSelStart();
  last = c.GetSelStart() + c.GetSelLength() - 1;
}

int32_t HitIn(const TCustomQuindle& c, const TSearchRequest& r, int32_t first, int32_t last, int32_t& length) {
  switch (r.Kind) {
    case TSearchKind::Text: return c.FindTextIn(r.Pattern, first, last, length);
    case TSearchKind::Hex: return c.FindHexIn(r.Pattern, first, last, length);
    case TSearchKind::Integer: return c.FindIntIn(r.Integer, first, last, length);
    case TSearchKind::Float: return c.FindFloatIn(r.Float, first, last, length);
  }
  length = 0;
  return -1;
}

}  // namespace

int32_t NextHit(const TCustomQuindle& control, const TSearchRequest& request, int32_t from, int32_t& length) {
  int32_t first = 0, last = -1;
  SearchedBytes(control, request.Kind, first, last);
  return HitIn(control, request, std::max(first, from), last, length);
}

TWalkResult WalkHits(const TCustomQuindle& control, const TSearchRequest& request, size_t cap, bool disjoint,
                     const TWalkProgress& progress) {
  TWalkResult result;
  int32_t first = 0, last = -1;
  SearchedBytes(control, request.Kind, first, last);
  if (last < first) return result;
  const double total = static_cast<double>(last) - first + 1;
  int64_t from = first;
  while (from <= last) {
    // A slice takes the hits that start in it; a hit may reach past the slice's end.
    const int64_t sliceLast = std::min<int64_t>(last, from + SliceBytes - 1);
    // A one-byte range tells the length of a hit without scanning.
    int32_t length = 0;
    HitIn(control, request, static_cast<int32_t>(from), static_cast<int32_t>(from), length);
    if (length <= 0) return result;  // no hit fits (or an empty pattern, which has no hits)
    const int64_t reach = std::min<int64_t>(last, sliceLast + length - 1);
    int64_t at = from;
    int64_t next = sliceLast + 1;
    while (at <= sliceLast) {
      const int32_t hit = HitIn(control, request, static_cast<int32_t>(at), static_cast<int32_t>(reach), length);
      if (hit < 0) break;
      if (result.Hits.size() == cap) {
        result.Capped = true;
        return result;
      }
      result.Hits.push_back({hit, length});
      at = disjoint ? static_cast<int64_t>(hit) + length : static_cast<int64_t>(hit) + 1;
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
