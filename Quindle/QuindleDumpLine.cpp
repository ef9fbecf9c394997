// Building the text of one hex-dump row. Called once per row by the export and by quindle-dump,
// so the full row without blanks takes a straight path through a table of digit pairs.
#include "Quindle/QuindleDumpLine.h"

#include <array>
#include <cstring>

namespace QuindleDumpLine {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// The two upper-case digits of every byte value.
constexpr std::array<char, 512> MakeDigitPairs() {
  std::array<char, 512> pairs{};
  for (int b = 0; b < 256; ++b) {
    pairs[2 * b] = kDigits[b >> 4];
    pairs[2 * b + 1] = kDigits[b & 15];
  }
  return pairs;
}
constexpr std::array<char, 512> kDigitPairs = MakeDigitPairs();

// The character-area form of every byte value with non-printables as ".".
constexpr std::array<char, 256> MakeDotted() {
  std::array<char, 256> dotted{};
  for (int b = 0; b < 256; ++b) dotted[b] = (b < 32 || b > 126) ? '.' : static_cast<char>(b);
  return dotted;
}
constexpr std::array<char, 256> kDotted = MakeDotted();

bool IsFullRow(int count, TColumns shown) { return count == kBytesPerRow && shown.First <= 0 && shown.Last >= kBytesPerRow - 1; }

}  // namespace

char* WriteHexArea(char* out, const uint8_t* bytes, int count, TColumns shown) {
  if (IsFullRow(count, shown)) {
    for (int i = 0; i < kBytesPerRow; ++i) {
      std::memcpy(out + 3 * i, &kDigitPairs[2 * bytes[i]], 2);
      out[3 * i + 2] = ' ';
    }
    out[3 * 7 + 2] = '-';
    return out + kHexAreaWidth;
  }
  for (int i = 0; i < kBytesPerRow; ++i) {
    char* cell = out + 3 * i;
    if (i >= count || i < shown.First || i > shown.Last) {
      std::memset(cell, ' ', 3);
      continue;
    }
    std::memcpy(cell, &kDigitPairs[2 * bytes[i]], 2);
    cell[2] = i == 7 ? '-' : ' ';
  }
  return out + kHexAreaWidth;
}

char* WriteChrArea(char* out, const uint8_t* bytes, int count, bool dotNonPrintable, TColumns shown) {
  for (int i = 0; i < kBytesPerRow; ++i) {
    if (i >= count || i < shown.First || i > shown.Last)
      out[i] = ' ';
    else
      out[i] = dotNonPrintable ? kDotted[bytes[i]] : static_cast<char>(bytes[i]);
  }
  return out + kChrAreaWidth;
}

char* WriteAddress(char* out, uint64_t offset) {
  int digits = 8;
  while (digits < 16 && (offset >> (4 * digits)) != 0) ++digits;
  for (int k = digits - 1; k >= 0; --k) *out++ = kDigits[(offset >> (4 * k)) & 15];
  *out++ = ':';
  *out++ = ' ';
  return out;
}

char* WriteLine(char* out, uint64_t rowOffset, const uint8_t* bytes, int count, bool withAddress, TColumns shown) {
  if (withAddress) out = WriteAddress(out, rowOffset);
  out = WriteHexArea(out, bytes, count, shown);
  return WriteChrArea(out, bytes, count, true, shown);
}

}  // namespace QuindleDumpLine
