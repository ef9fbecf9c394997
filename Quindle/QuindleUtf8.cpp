// SPDX-License-Identifier: MIT
// How bytes read as UTF-8 for the UTF-8 character style: which byte starts a character, which
// continue one, which belong to none (stray continuation bytes, overlong forms, surrogates, code
// points past U+10FFFF, sequences cut off by the end of the data).
#include "Quindle/Quindle.h"

namespace quindle {

namespace {

constexpr bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed sequence at data[start] and its character, or 0 when the bytes
// there start none. The ranges of the second byte rule out overlong forms, surrogates and code
// points past U+10FFFF.
int32_t SequenceAt(const uint8_t* data, int32_t size, int32_t start, char32_t& ch) {
  const uint8_t b = data[start];
  if (b < 0x80) {
    ch = b;
    return 1;
  }
  int32_t length = 0;
  uint8_t low = 0x80, high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (size - start < length) return 0;
  const uint8_t second = data[start + 1];
  if (second < low || second > high) return 0;
  char32_t value = b & (0xFF >> (length + 1));
  for (int32_t i = 1; i < length; ++i) {
    const uint8_t next = data[start + i];
    if (!IsContinuation(next)) return 0;
    value = value << 6 | (next & 0x3F);
  }
  ch = value;
  return length;
}

}  // namespace

TUtf8Cell Utf8CellAt(const uint8_t* data, int32_t size, int32_t offset) {
  if (data == nullptr || offset < 0 || offset >= size) return {};
  // The sequence holding the byte starts at it or at one of the three bytes before it; only
  // continuation bytes may lie between.
  for (int32_t back = 0; back <= 3 && offset - back >= 0; ++back) {
    const int32_t start = offset - back;
    if (IsContinuation(data[start])) continue;
    char32_t ch = 0;
    const int32_t length = SequenceAt(data, size, start, ch);
    if (length <= back) return {};
    if (back > 0) return {ukContinuation, 0};
    return {ukChar, ch};
  }
  return {};
}

char32_t Utf8CellGlyph(const TUtf8Cell& cell) {
  switch (cell.Kind) {
    case ukContinuation: return Utf8ContinuationMark;
    case ukInvalid: return U'.';
    case ukChar: break;
  }
  const char32_t ch = cell.Char;
  if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) return U'.';
  return ch;
}

}  // namespace quindle
