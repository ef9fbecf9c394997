// SPDX-License-Identifier: MIT
// Search: the option defaults, the four searches (text, hex bytes, integers, floating-point
// numbers), each also over a given range in either direction, and the hex-text helpers of the unit. The searches turn their pattern into byte tests
// and leave the scanning to QuindleSearchEngine.
#include "Quindle/Quindle.h"
#include "Quindle/QuindleSearchEngine.h"
#include "host/CodePage.h"

#include <algorithm>
#include <vector>

namespace quindle {

using QuindleSearchEngine::TByteTest;
using QuindleSearchEngine::TScanRange;

bool IsHexString(const AnsiString& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return IsHexDigit(static_cast<uint8_t>(c)); });
}

bool HexStrToInt(int64_t& value, const AnsiString& s) {
  if (!IsHexString(s)) return false;
  // Unsigned arithmetic: digits past the sixteenth shift the first ones out instead of overflowing.
  uint64_t v = 0;
  for (char ch : s) {
    const uint8_t c = static_cast<uint8_t>(ch);
    const unsigned digit = IsDigit(c) ? c - '0' : (UpCaseAscii(c) - 'A' + 10);
    v = (v << 4) | digit;
  }
  value = static_cast<int64_t>(v);
  return true;
}

AnsiString HexTextToBytes(const AnsiString& s) {
  AnsiString text = s;
  if (text.size() % 2 != 0) text.insert(text.size() - 1, 1, '0');
  AnsiString bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    int64_t v = 0;
    bytes.push_back(HexStrToInt(v, text.substr(i, 2)) ? static_cast<char>(v) : '\0');
  }
  return bytes;
}

int IntTypeSize(TIntegerType t) {
  switch (t) {
    case itShortInt:
    case itByte: return 1;
    case itSmallInt:
    case itWord: return 2;
    case itLongInt:
    case itLongWord: return 4;
    case itInt64: return 8;
  }
  return 0;
}

int FloatTypeSize(TFloatType t) {
  switch (t) {
    case ftSingle: return 4;
    case ftDouble: return 8;
    case ftReal48: return 6;
    case ftExtended: return 10;
  }
  return 0;
}

namespace {

// The searched bytes: the range that GetOffsetRange gives, inside the whole buffer.
TScanRange RangeOf(const TCustomQuindle& control, bool inSelection, bool findNext) {
  TScanRange range;
  range.Data = static_cast<const uint8_t*>(control.GetDataAddr());
  range.DataSize = control.GetDataSize();
  int32_t first = 0, last = -1;
  control.GetOffsetRange(first, last, inSelection, findNext);
  range.First = first;
  range.Last = last;
  return range;
}

int64_t RoomIn(const TScanRange& range) { return std::max<int64_t>(range.Last - range.First + 1, 0); }

// The length of p once every wildcard byte stands WildcardLen times.
int64_t ExpandedLength(const AnsiString& p, bool useWildcard, char wildcard, int64_t wildcardLen) {
  if (!useWildcard) return static_cast<int64_t>(p.size());
  const int64_t wildcards = std::count(p.begin(), p.end(), wildcard);
  return static_cast<int64_t>(p.size()) + wildcards * (wildcardLen - 1);
}

AnsiString ExpandWildcards(const AnsiString& p, bool useWildcard, char wildcard, int64_t wildcardLen) {
  if (!useWildcard) return p;
  AnsiString out;
  out.reserve(static_cast<size_t>(ExpandedLength(p, true, wildcard, wildcardLen)));
  for (char c : p) {
    out.push_back(c);
    if (c == wildcard) out.append(static_cast<size_t>(wildcardLen - 1), c);
  }
  return out;
}

// A WildcardLen below 1 stands for 1: a wildcard always matches at least its own byte.
int64_t EffectiveWildcardLen(int32_t wildcardLen) { return std::max<int64_t>(wildcardLen, 1); }

// UTF-16LE bytes of the system code page text; with a wildcard, the zero bytes right behind a
// wildcard byte are dropped, so each wildcard character stays one byte.
AnsiString UnicodePattern(const AnsiString& p, bool useWildcard, char wildcard) {
  const std::u16string units = AnsiToUnicode(p);
  AnsiString bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t u : units) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  if (!useWildcard) return bytes;
  AnsiString out;
  out.reserve(bytes.size());
  for (size_t k = 0; k < bytes.size(); ++k) {
    out.push_back(bytes[k]);
    if (bytes[k] != wildcard) continue;
    while (k + 1 < bytes.size() && bytes[k + 1] == '\0') ++k;
  }
  return out;
}

bool FoundAt(TCustomQuindle& control, int64_t position) {
  if (position < 0) return false;
  control.SetOffset(static_cast<int32_t>(position));
  return true;
}

// The little-endian bytes of value as a number of the given type; false when no number of that
// type widens to exactly value.
bool IntegerBytes(int64_t value, TIntegerType type, AnsiString& bytes) {
  int64_t low = 0, high = 0;
  switch (type) {
    case itShortInt: low = INT8_MIN, high = INT8_MAX; break;
    case itSmallInt: low = INT16_MIN, high = INT16_MAX; break;
    case itLongInt: low = INT32_MIN, high = INT32_MAX; break;
    case itInt64: low = INT64_MIN, high = INT64_MAX; break;
    case itByte: low = 0, high = UINT8_MAX; break;
    case itWord: low = 0, high = UINT16_MAX; break;
    case itLongWord: low = 0, high = UINT32_MAX; break;
  }
  if (value < low || value > high) return false;
  const uint64_t v = static_cast<uint64_t>(value);
  bytes.clear();
  for (int k = 0; k < IntTypeSize(type); ++k) bytes.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  return true;
}

std::vector<TByteTest> ExactTests(const AnsiString& bytes) {
  std::vector<TByteTest> tests;
  tests.reserve(bytes.size());
  for (char c : bytes) tests.push_back(TByteTest::Exact(static_cast<uint8_t>(c)));
  return tests;
}

// The byte tests of a text search under its options; false when the pattern cannot fit in room
// bytes, which spares building it.
bool TextTests(const AnsiString& pattern, const TTextSearchOptions& o, int64_t room, std::vector<TByteTest>& tests) {
  // In the UTF-16 form every zero byte behind a wildcard byte goes, so the copies of a NUL
  // wildcard vanish behind the first: expanding it once gives the same pattern.
  const bool nulWildcard = o.Unicode && o.UseWildcard && o.Wildcard == '\0';
  const int64_t wildcardLen = nulWildcard ? 1 : EffectiveWildcardLen(o.WildcardLen);
  AnsiString p = pattern;
  if (!o.MatchCase)
    std::transform(p.begin(), p.end(), p.begin(), [](char c) { return static_cast<char>(UpCaseAscii(static_cast<uint8_t>(c))); });
  // The 8-bit form is its own length; the UTF-16 form keeps at least one byte of every character
  // other than NUL, and a character takes at most four bytes of the 8-bit form, which bounds it
  // from below until it is built and measured.
  const int64_t expanded = ExpandedLength(p, o.UseWildcard, o.Wildcard, wildcardLen);
  if (!o.Unicode && expanded > room) return false;
  if (o.Unicode) {
    const int64_t nuls = std::count(p.begin(), p.end(), '\0');
    if ((expanded - nuls + 3) / 4 > room) return false;
  }
  p = ExpandWildcards(p, o.UseWildcard, o.Wildcard, wildcardLen);
  if (o.Unicode) p = UnicodePattern(p, o.UseWildcard, o.Wildcard);
  if (static_cast<int64_t>(p.size()) > room) return false;

  tests.clear();
  tests.reserve(p.size());
  for (char c : p) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (o.UseWildcard && c == o.Wildcard)
      tests.push_back(TByteTest::Any());
    else
      tests.push_back(o.MatchCase ? TByteTest::Exact(b) : TByteTest::UpCased(b));
  }
  return true;
}

bool HexTests(const AnsiString& pattern, const THexSearchOptions& o, int64_t room, std::vector<TByteTest>& tests) {
  const int64_t wildcardLen = EffectiveWildcardLen(o.WildcardLen);
  const AnsiString bytes = HexTextToBytes(pattern);
  if (ExpandedLength(bytes, o.UseWildcard, o.Wildcard, wildcardLen) > room) return false;
  const AnsiString p = ExpandWildcards(bytes, o.UseWildcard, o.Wildcard, wildcardLen);
  tests = ExactTests(p);
  if (o.UseWildcard)
    for (size_t j = 0; j < p.size(); ++j)
      if (p[j] == o.Wildcard) tests[j] = TByteTest::Any();
  return true;
}

// The bytes a ranged search may cover: its First..Last, inside the data.
TScanRange BoundsOf(const TCustomQuindle& control, const TSearchRange& where) {
  TScanRange range;
  range.Data = static_cast<const uint8_t*>(control.GetDataAddr());
  range.DataSize = control.GetDataSize();
  range.First = std::max<int64_t>(where.First, 0);
  range.Last = std::min<int64_t>(where.Last, range.DataSize - 1);
  return range;
}

QuindleSearchEngine::TScanDirection DirectionOf(const TSearchRange& where) {
  return where.Direction == sdBackward ? QuindleSearchEngine::TScanDirection::Backward
                                       : QuindleSearchEngine::TScanDirection::Forward;
}

// The bounds cut so that a hit of the length starts at From or after it (forward), or at From or
// before it (backward).
TScanRange StartsFrom(TScanRange range, const TSearchRange& where, int64_t length) {
  if (where.Direction == sdBackward)
    range.Last = std::min<int64_t>(range.Last, static_cast<int64_t>(where.From) + std::max<int64_t>(length, 1) - 1);
  else
    range.First = std::max<int64_t>(range.First, where.From);
  return range;
}

TSearchHit HitAt(int64_t position, int64_t length) {
  if (position < 0) return {};
  return {static_cast<int32_t>(position), static_cast<int32_t>(length)};
}

TSearchHit FindTests(const TScanRange& bounds, const TSearchRange& where, const std::vector<TByteTest>& tests,
                     bool wholeWord) {
  const int64_t length = static_cast<int64_t>(tests.size());
  const TScanRange range = StartsFrom(bounds, where, length);
  return HitAt(QuindleSearchEngine::FindPattern(range, tests, wholeWord, QuindleSearchEngine::SelectedScanLevel(),
                                                DirectionOf(where)),
               length);
}

}  // namespace

void TCustomQuindle::InitSearchOptions() {
  TextSearchOptions = TTextSearchOptions{};
  HexSearchOptions = THexSearchOptions{};
  IntSearchOptions = TIntSearchOptions{};
  FloatSearchOptions = TFloatSearchOptions{};
}

bool TCustomQuindle::SearchText(const AnsiString& pattern, bool findNext) {
  const TScanRange range = RangeOf(*this, TextSearchOptions.InSelection, findNext);
  std::vector<TByteTest> tests;
  if (!TextTests(pattern, TextSearchOptions, RoomIn(range), tests)) return false;
  return FoundAt(*this, QuindleSearchEngine::FindPattern(range, tests, TextSearchOptions.WholeWord,
                                                         QuindleSearchEngine::SelectedScanLevel()));
}

bool TCustomQuindle::SearchHex(const AnsiString& pattern, bool findNext) {
  const TScanRange range = RangeOf(*this, HexSearchOptions.InSelection, findNext);
  std::vector<TByteTest> tests;
  if (!HexTests(pattern, HexSearchOptions, RoomIn(range), tests)) return false;
  return FoundAt(*this, QuindleSearchEngine::FindPattern(range, tests, false, QuindleSearchEngine::SelectedScanLevel()));
}

bool TCustomQuindle::SearchInt(int64_t value, bool findNext) {
  const TScanRange range = RangeOf(*this, IntSearchOptions.InSelection, findNext);
  // Every value of a type has one byte pattern, so the search is a search for those bytes.
  AnsiString bytes;
  if (!IntegerBytes(value, IntSearchOptions.IntType, bytes)) return false;
  return FoundAt(*this, QuindleSearchEngine::FindPattern(range, ExactTests(bytes), false,
                                                         QuindleSearchEngine::SelectedScanLevel()));
}

bool TCustomQuindle::SearchFloat(long double value, bool findNext) {
  const TFloatSearchOptions o = FloatSearchOptions;
  const TScanRange range = RangeOf(*this, o.InSelection, findNext);
  const long double tolerance = o.UseTolerance ? o.Tolerance : 0.0L;
  return FoundAt(*this, QuindleSearchEngine::FindFloat(range, o.FloatType, value, tolerance,
                                                       QuindleSearchEngine::SelectedScanLevel()));
}

// ---- searches over a given range, either way, that move nothing

TSearchHit TCustomQuindle::FindText(const AnsiString& pattern, const TSearchRange& where) const {
  std::vector<TByteTest> tests;
  const TScanRange bounds = BoundsOf(*this, where);
  if (!TextTests(pattern, TextSearchOptions, RoomIn(bounds), tests)) return {};
  return FindTests(bounds, where, tests, TextSearchOptions.WholeWord);
}

TSearchHit TCustomQuindle::FindHex(const AnsiString& pattern, const TSearchRange& where) const {
  std::vector<TByteTest> tests;
  const TScanRange bounds = BoundsOf(*this, where);
  if (!HexTests(pattern, HexSearchOptions, RoomIn(bounds), tests)) return {};
  return FindTests(bounds, where, tests, false);
}

TSearchHit TCustomQuindle::FindInt(int64_t value, const TSearchRange& where) const {
  AnsiString bytes;
  if (!IntegerBytes(value, IntSearchOptions.IntType, bytes)) return {};
  return FindTests(BoundsOf(*this, where), where, ExactTests(bytes), false);
}

TSearchHit TCustomQuindle::FindFloat(long double value, const TSearchRange& where) const {
  const TFloatSearchOptions o = FloatSearchOptions;
  const int64_t length = FloatTypeSize(o.FloatType);
  const TScanRange range = StartsFrom(BoundsOf(*this, where), where, length);
  const int64_t at = QuindleSearchEngine::FindFloat(range, o.FloatType, value, o.UseTolerance ? o.Tolerance : 0.0L,
                                                    QuindleSearchEngine::SelectedScanLevel(), DirectionOf(where));
  return HitAt(at, length);
}

}  // namespace quindle
