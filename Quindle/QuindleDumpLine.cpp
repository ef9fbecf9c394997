// SPDX-License-Identifier: MIT
// Building the text of one hex-dump row. Called once per row by the export and by quindle-dump,
// so a full row without blanks is built 16 bytes at a time with SSSE3 where the processor has it
// (chosen at run time); every other row, and every row on other processors, goes byte by byte
// through tables.
#include "Quindle/QuindleDumpLine.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace quindle {
#define QUINDLE_DUMP_VECTORS 1
#endif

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

#ifdef QUINDLE_DUMP_VECTORS

bool IsFullRow(int count, TColumns shown) { return count == kBytesPerRow && shown.First <= 0 && shown.Last >= kBytesPerRow - 1; }

bool HasSsse3() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return has;
}

// Sixteen byte lanes of a shuffle control or a constant.
struct alignas(16) TLanes {
  char Lane[16] = {};
};

// The hex area is 48 characters: byte i has its digits at 3i and 3i + 1 and its separator at
// 3i + 2. The 32 digits come in two registers, those of bytes 0..7 and of bytes 8..15; this is the
// shuffle that takes, for the 16 characters from 16 * block on, the digits held by register
// `half`. Other lanes get 0x80, which the shuffle turns into 0.
constexpr TLanes DigitShuffle(int block, int half) {
  TLanes m;
  for (int k = 0; k < 16; ++k) {
    const int j = 16 * block + k, digit = 2 * (j / 3) + j % 3;
    m.Lane[k] = static_cast<char>(0x80);
    if (j % 3 != 2 && digit / 16 == half) m.Lane[k] = static_cast<char>(digit % 16);
  }
  return m;
}

// The separators of the same 16 characters: "-" behind the eighth byte, " " behind the others.
constexpr TLanes Separators(int block) {
  TLanes m;
  for (int k = 0; k < 16; ++k) {
    const int j = 16 * block + k;
    if (j % 3 == 2) m.Lane[k] = j / 3 == 7 ? '-' : ' ';
  }
  return m;
}

constexpr TLanes kShuffles[3][2] = {{DigitShuffle(0, 0), DigitShuffle(0, 1)},
                                    {DigitShuffle(1, 0), DigitShuffle(1, 1)},
                                    {DigitShuffle(2, 0), DigitShuffle(2, 1)}};
constexpr TLanes kSeparators[3] = {Separators(0), Separators(1), Separators(2)};

__attribute__((target("ssse3"))) inline __m128i Load(const TLanes& lanes) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.Lane));
}

__attribute__((target("ssse3"))) inline void WriteFullHexArea(char* out, const uint8_t* bytes) {
  const __m128i digits = _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i high = _mm_shuffle_epi8(digits, _mm_and_si128(_mm_srli_epi16(x, 4), nibble));
  const __m128i low = _mm_shuffle_epi8(digits, _mm_and_si128(x, nibble));
  const __m128i first = _mm_unpacklo_epi8(high, low);  // the digits of bytes 0..7, in order
  const __m128i second = _mm_unpackhi_epi8(high, low);  // of bytes 8..15
  for (int block = 0; block < 3; ++block) {
    const __m128i text = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(first, Load(kShuffles[block][0])),
                                                   _mm_shuffle_epi8(second, Load(kShuffles[block][1]))),
                                      Load(kSeparators[block]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * block), text);
  }
}

// Bytes below 32 and above 126 as ".": as signed lanes, 128..255 are below 32 too.
__attribute__((target("ssse3"))) inline void WriteFullDottedChrArea(char* out, const uint8_t* bytes) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i dot = _mm_or_si128(_mm_cmplt_epi8(x, _mm_set1_epi8(32)), _mm_cmpgt_epi8(x, _mm_set1_epi8(126)));
  const __m128i text = _mm_or_si128(_mm_and_si128(dot, _mm_set1_epi8('.')), _mm_andnot_si128(dot, x));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), text);
}

// Both areas of a full row in one call, for the export's and the dump's line after line.
__attribute__((target("ssse3"))) void WriteFullAreas(char* out, const uint8_t* bytes) {
  WriteFullHexArea(out, bytes);
  WriteFullDottedChrArea(out + kHexAreaWidth, bytes);
}

#endif

}  // namespace

char* WriteHexArea(char* out, const uint8_t* bytes, int count, TColumns shown) {
#ifdef QUINDLE_DUMP_VECTORS
  if (IsFullRow(count, shown) && HasSsse3()) {
    WriteFullHexArea(out, bytes);
    return out + kHexAreaWidth;
  }
#endif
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
#ifdef QUINDLE_DUMP_VECTORS
  if (dotNonPrintable && IsFullRow(count, shown) && HasSsse3()) {
    WriteFullDottedChrArea(out, bytes);
    return out + kChrAreaWidth;
  }
#endif
  for (int i = 0; i < kBytesPerRow; ++i) {
    if (i >= count || i < shown.First || i > shown.Last)
      out[i] = ' ';
    else
      out[i] = dotNonPrintable ? kDotted[bytes[i]] : static_cast<char>(bytes[i]);
  }
  return out + kChrAreaWidth;
}

char* WriteAddress(char* out, uint64_t offset) {
  if (offset <= 0xFFFFFFFFu) {  // the common case: eight digits, two at a time
    for (int k = 0; k < 4; ++k) std::memcpy(out + 2 * k, &kDigitPairs[2 * ((offset >> (24 - 8 * k)) & 0xFF)], 2);
    out[8] = ':';
    out[9] = ' ';
    return out + kAddressWidth;
  }
  int digits = 8;
  while (digits < 16 && (offset >> (4 * digits)) != 0) ++digits;
  for (int k = digits - 1; k >= 0; --k) *out++ = kDigits[(offset >> (4 * k)) & 15];
  *out++ = ':';
  *out++ = ' ';
  return out;
}

char* WriteLine(char* out, uint64_t rowOffset, const uint8_t* bytes, int count, bool withAddress, TColumns shown) {
  if (withAddress) out = WriteAddress(out, rowOffset);
#ifdef QUINDLE_DUMP_VECTORS
  if (IsFullRow(count, shown) && HasSsse3()) {
    WriteFullAreas(out, bytes);
    return out + kHexAreaWidth + kChrAreaWidth;
  }
#endif
  out = WriteHexArea(out, bytes, count, shown);
  return WriteChrArea(out, bytes, count, true, shown);
}

char* WriteLayoutLine(char* out, uint64_t address, const uint8_t* bytes, int count, const TLineLayout& layout,
                      TColumns shown) {
  const int perRow = layout.BytesPerRow;
  if (perRow == kBytesPerRow && layout.AddressDigits == 8 && layout.WithChars)
    return WriteLine(out, address, bytes, count, layout.WithAddress, shown);
  if (layout.WithAddress) {
    int digits = layout.AddressDigits;
    while (digits < 16 && (address >> (4 * digits)) != 0) ++digits;
    for (int k = digits - 1; k >= 0; --k) *out++ = kDigits[(address >> (4 * k)) & 15];
    *out++ = ':';
    *out++ = ' ';
  }
  const auto isShown = [&](int i) { return i < count && i >= shown.First && i <= shown.Last; };
  for (int i = 0; i < perRow; ++i, out += 3) {
    if (!isShown(i)) {
      std::memset(out, ' ', 3);
      continue;
    }
    std::memcpy(out, &kDigitPairs[2 * bytes[i]], 2);
    out[2] = i % 8 == 7 && i != perRow - 1 ? '-' : ' ';
  }
  if (!layout.WithChars) return out;
  for (int i = 0; i < perRow; ++i) *out++ = isShown(i) ? kDotted[bytes[i]] : ' ';
  return out;
}

}  // namespace QuindleDumpLine

}  // namespace quindle
