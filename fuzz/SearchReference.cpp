// SPDX-License-Identifier: MIT
// The search rules written out one candidate and one byte at a time.
#include "fuzz/SearchReference.h"

#include "host/CodePage.h"

#include <cmath>
#include <cstring>

namespace quindle::fuzz {

namespace {

bool Letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Only ASCII letters and digits form words: an underscore, a zero byte and every byte from 0x80 up
// count as delimiters.
bool Delimiter(uint8_t c) { return !Letter(c) && !(c >= '0' && c <= '9'); }
uint8_t Up(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every wildcard byte followed by WildcardLen - 1 copies of itself.
std::string Expand(const std::string& p, bool useWildcard, char wildcard, int32_t wildcardLen) {
  if (!useWildcard) return p;
  std::string out;
  for (char c : p) {
    out += c;
    if (c == wildcard)
      for (int32_t k = 1; k < wildcardLen; ++k) out += c;
  }
  return out;
}

// Candidates from first to last - length + 1; an empty pattern only at offsets of the range.
template <class Matches>
int64_t Scan(int64_t first, int64_t last, int64_t length, Matches matches) {
  // In a range of 0 to 9, a pattern of 4 bytes is last tried at 6, so matchers never read past the
  // range. A pattern longer than the range leaves no candidate and gives -1.
  const int64_t lastCandidate = length == 0 ? last : last - length + 1;
  for (int64_t i = first; i <= lastCandidate; ++i)
    if (matches(i)) return i;
  return -1;
}

}  // namespace

// Both bounds are inclusive, and a range with first above last is empty.
void ReferenceRange(const TSearchState& s, bool inSelection, bool findNext, int64_t& first, int64_t& last) {
  if (!inSelection) {
    // There is no wrapping: with the caret on the last byte, first equals Size and nothing is
    // found.
    first = findNext ? s.Caret + 1 : 0;
    last = s.Size - 1;
  } else if (!s.Selected) {
    first = 0;
    last = -1;
  } else {
    // The caret counts only while it lies inside the selection; elsewhere the search begins at
    // SelStart. For a selection of 10 to 20, caret 14 gives 15, caret 30 gives 10, and caret 20
    // gives an empty range.
    first = (findNext && s.SelStart <= s.Caret && s.Caret <= s.SelEnd) ? s.Caret + 1 : s.SelStart;
    last = s.SelEnd;
  }
}

std::string ReferenceHexTextToBytes(const std::string& text) {
  // ABC reads as AB0C.
  const std::string t = text.size() % 2 ? text.substr(0, text.size() - 1) + '0' + text.back() : text;
  std::string bytes;
  for (size_t k = 0; k < t.size(); k += 2) {
    const int hi = HexValue(t[k]);
    const int lo = HexValue(t[k + 1]);
    // One bad digit zeroes the whole byte, so "4G" gives 00 and the pattern keeps its length.
    bytes += (hi < 0 || lo < 0) ? '\0' : static_cast<char>(hi * 16 + lo);
  }
  return bytes;
}

int64_t ReferenceSearchText(const TSearchState& s, const std::string& pattern, const TTextSearchOptions& o,
                            bool findNext) {
  std::string p = pattern;
  if (!o.MatchCase)
    for (char& c : p) c = static_cast<char>(Up(static_cast<uint8_t>(c)));
  p = Expand(p, o.UseWildcard, o.Wildcard, o.WildcardLen);
  if (o.Unicode) {
    const std::u16string units = AnsiToUnicode(p);
    p.clear();
    for (char16_t u : units) {
      p += static_cast<char>(u & 0xFF);
      p += static_cast<char>(u >> 8);
    }
    // Dropping the zero high byte makes each wildcard cover one byte instead of two: "A?" becomes
    // 41 00 3F. After an erase k stays put, so further zeros behind the same wildcard go too.
    if (o.UseWildcard) {
      size_t k = 0;
      while (k < p.size()) {
        if (p[k] == o.Wildcard && k + 1 < p.size() && p[k + 1] == '\0')
          p.erase(k + 1, 1);
        else
          ++k;
      }
    }
  }
  const int64_t length = static_cast<int64_t>(p.size());
  int64_t first = 0, last = -1;
  ReferenceRange(s, o.InSelection, findNext, first, last);
  return Scan(first, last, length, [&](int64_t i) {
    // The neighbours come from the whole data, even when searching a selection, so a selection
    // edge in mid-word is no word boundary, while the ends of the data are. Single bytes are
    // tested, also for Unicode patterns.
    if (o.WholeWord) {
      if (i > 0 && !Delimiter(s.Data[i - 1])) return false;
      if (i + length < s.Size && !Delimiter(s.Data[i + length])) return false;
    }
    for (int64_t j = 0; j < length; ++j) {
      if (o.UseWildcard && p[j] == o.Wildcard) continue;
      const uint8_t d = o.MatchCase ? s.Data[i + j] : Up(s.Data[i + j]);
      if (d != static_cast<uint8_t>(p[j])) return false;
    }
    return true;
  });
}

int64_t ReferenceSearchHex(const TSearchState& s, const std::string& text, const THexSearchOptions& o,
                           bool findNext) {
  // Wildcards are recognised after decoding, by byte value: with wildcard '?', the hex text 3F is
  // one.
  const std::string p = Expand(ReferenceHexTextToBytes(text), o.UseWildcard, o.Wildcard, o.WildcardLen);
  const int64_t length = static_cast<int64_t>(p.size());
  int64_t first = 0, last = -1;
  ReferenceRange(s, o.InSelection, findNext, first, last);
  return Scan(first, last, length, [&](int64_t i) {
    for (int64_t j = 0; j < length; ++j) {
      if (o.UseWildcard && p[j] == o.Wildcard) continue;
      if (s.Data[i + j] != static_cast<uint8_t>(p[j])) return false;
    }
    return true;
  });
}

int64_t ReferenceSearchInt(const TSearchState& s, int64_t value, const TIntSearchOptions& o, bool findNext) {
  // Indexed by IntType, so the order must follow the enumeration.
  static const int sizes[] = {1, 2, 4, 8, 1, 2, 4};
  const int length = sizes[o.IntType];
  const bool isSigned = o.IntType <= itInt64;
  int64_t first = 0, last = -1;
  ReferenceRange(s, o.InSelection, findNext, first, last);
  return Scan(first, last, length, [&](int64_t i) {
    uint64_t v = 0;
    // The lowest byte comes first: 34 12 reads as 0x1234.
    for (int k = length - 1; k >= 0; --k) v = (v << 8) | s.Data[i + k];
    // Sign extension: FE FF as a 2-byte signed value becomes -2. Eight-byte values need none, and
    // shifting by 64 would be undefined.
    if (isSigned && length < 8 && (v >> (8 * length - 1)) & 1) v |= ~uint64_t{0} << (8 * length);
    return static_cast<int64_t>(v) == value;
  });
}

long double ReferenceReadFloat(const uint8_t* p, TFloatType type) {
  switch (type) {
    case ftSingle: {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    case ftDouble: {
      double d;
      std::memcpy(&d, p, 8);
      return d;
    }
    case ftReal48: {
      // A zero exponent byte means zero, whatever the other bytes hold.
      if (p[0] == 0) return 0.0L;
      long double fraction = 0;
      for (int k = 1; k <= 5; ++k) {
        // The top bit of the last byte is the sign, so only seven of its bits join the fraction.
        // For 82 00 00 00 00 20 the fraction is 32/128 = 0.25 and the exponent 130 - 129 = 1,
        // giving 2.5.
        const int bits = k == 5 ? (p[k] & 0x7F) : p[k];
        fraction += std::ldexp(static_cast<long double>(bits), 8 * (k - 1) - 39);
      }
      const long double v = std::ldexp(1.0L + fraction, p[0] - 129);
      return (p[5] & 0x80) ? -v : v;
    }
    case ftExtended: {
      long double x = 0;
      // Relies on long double being the 80-bit x87 format, whose value occupies the first ten
      // bytes.
      std::memcpy(&x, p, 10);
      return x;
    }
  }
  return 0;
}

int64_t ReferenceSearchFloat(const TSearchState& s, long double value, const TFloatSearchOptions& o,
                             bool findNext) {
  // Each size must equal the bytes ReferenceReadFloat reads for that type, because Scan uses it to
  // keep reads inside the range.
  static const int sizes[] = {4, 8, 6, 10};
  const int length = sizes[o.FloatType];
  // Without a tolerance the widened values must be equal: 0.1L does not match a stored single 0.1,
  // which was rounded differently.
  const long double tolerance = o.UseTolerance ? o.Tolerance : 0.0L;
  int64_t first = 0, last = -1;
  ReferenceRange(s, o.InSelection, findNext, first, last);
  return Scan(first, last, length, [&](int64_t i) {
    const long double stored = ReferenceReadFloat(s.Data + i, o.FloatType);
    if (std::isnan(stored) || std::isnan(value)) return false;
    return std::fabs(value - stored) <= tolerance;
  });
}

}  // namespace quindle::fuzz
