// SPDX-License-Identifier: MIT
// The scanners behind the control's searches: pure functions over a byte buffer that find the
// first position, from the left or from the right, where a byte pattern or a floating-point value
// matches. Vector code (AVX-512, AVX2, SSE2) is chosen at run time; every level gives the same
// result as the plain loop.
#pragma once

#include "Quindle/Quindle.h"

#include <cstdint>
#include <vector>

namespace quindle {

namespace QuindleSearchEngine {

enum class TScanLevel : uint8_t { Plain = 0, SSE2 = 1, AVX2 = 2, AVX512 = 3 };
// Forward finds the lowest matching position, Backward the highest.
enum class TScanDirection : uint8_t { Forward = 0, Backward = 1 };

// The best level the processor runs.
TScanLevel BestScanLevel();
// Every level the processor runs, Plain first and BestScanLevel last.
std::vector<TScanLevel> RunnableScanLevels();
// The level searches use: Plain while the environment variable QUINDLE_SEARCH_PLAIN is "1",
// otherwise BestScanLevel. Read on every call, so a process can switch between the two.
TScanLevel SelectedScanLevel();
const char* ScanLevelName(TScanLevel level);

// One pattern position: a data byte d matches when ((d & AndMask) - Low) mod 256 <= Span.
// The one form covers an exact byte, a letter of either case, any byte, no byte at all and
// the byte ranges that the numeric prefilter needs.
struct TByteTest {
  uint8_t AndMask = 0xFF;
  uint8_t Low = 0;
  uint8_t Span = 0;

  constexpr bool Matches(uint8_t d) const { return static_cast<uint8_t>((d & AndMask) - Low) <= Span; }
  constexpr bool IsAny() const { return Span == 0xFF; }

  static constexpr TByteTest Exact(uint8_t b) { return {0xFF, b, 0}; }
  static constexpr TByteTest Any() { return {0x00, 0, 0xFF}; }
  static constexpr TByteTest None() { return {0x00, 1, 0}; }
  // d with the letters a-z raised to A-Z equals b.
  static TByteTest UpCased(uint8_t b);
};

// The bytes searched: the whole buffer (whole-word tests look at its bytes) and, inside it, the
// first and the last byte offset a match may cover (both included).
struct TScanRange {
  const uint8_t* Data = nullptr;
  int64_t DataSize = 0;
  int64_t First = 0;
  int64_t Last = -1;
};

// The first (Backward: the last) i in First..Last - L + 1 at which every pattern byte matches
// and, with wholeWord, the bytes at i - 1 and i + L (where they exist in the buffer) are word
// delimiters; -1 when there is none. An empty pattern matches at such an i that is an offset of
// the range.
int64_t FindPattern(const TScanRange& range, const std::vector<TByteTest>& pattern, bool wholeWord,
                    TScanLevel level, TScanDirection direction = TScanDirection::Forward);

// The value of a stored number of the given format, widened to 80-bit extended.
long double ReadFloat(const uint8_t* p, TFloatType type);
// The stored form of value in the given format, rounded to the nearest, into p (FloatTypeSize
// bytes); false, writing nothing, for a value the format cannot hold: one that rounds beyond its
// largest finite value, a NaN or an infinity in the 6-byte real, or a non-zero value that would
// round to zero.
bool WriteFloat(uint8_t* p, TFloatType type, long double value);
// |value - stored| <= tolerance in 80-bit extended; a NaN on either side never matches.
bool FloatMatches(const uint8_t* p, TFloatType type, long double value, long double tolerance);

// The first (Backward: the last) i in First..Last - FloatTypeSize(type) + 1 at which
// FloatMatches; -1 when none.
int64_t FindFloat(const TScanRange& range, TFloatType type, long double value, long double tolerance,
                  TScanLevel level, TScanDirection direction = TScanDirection::Forward);

}  // namespace QuindleSearchEngine

}  // namespace quindle
