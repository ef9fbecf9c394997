// SPDX-License-Identifier: MIT
// The bytes of an integer of any of the dialog's types in either byte order.
#include "IntegerSearch.h"

#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

struct TIntegerRange {
  int Size;
  bool Signed;
};

// In the order of the dialog: ShortInt, SmallInt, LongInt, Int64, Byte, Word, LongWord, UInt64.
constexpr TIntegerRange Ranges[] = {{1, true}, {2, true}, {4, true}, {8, true}, {1, false}, {2, false}, {4, false}, {8, false}};

}  // namespace

bool IntegerHexPattern(const QString& text, int64_t value, int typeIndex, bool bigEndian, std::string& digits) {
  if (typeIndex < 0 || typeIndex > UInt64TypeIndex) return false;
  const TIntegerRange range = Ranges[typeIndex];
  const bool negative = text.trimmed().startsWith('-');
  const int bits = 8 * range.Size;
  if (range.Signed) {
    // A signed 64-bit value arrives as typed; a pattern above INT64_MAX came from a positive text.
    if (!negative && value < 0) return false;
    if (bits < 64 && (value < -(int64_t{1} << (bits - 1)) || value > (int64_t{1} << (bits - 1)) - 1)) return false;
  } else {
    if (negative) return false;
    if (bits < 64 && static_cast<uint64_t>(value) > (uint64_t{1} << bits) - 1) return false;
  }
  const auto u = static_cast<uint64_t>(value);
  digits.clear();
  char pair[4];
  for (int k = 0; k < range.Size; ++k) {
    const int shift = 8 * (bigEndian ? range.Size - 1 - k : k);
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>((u >> shift) & 0xFF));
    digits += pair;
  }
  return true;
}
