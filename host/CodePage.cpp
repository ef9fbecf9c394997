// SPDX-License-Identifier: MIT
// The system code page: Windows-1252 and Latin-1 are converted here, any other code page by the
// backend.
#include "host/CodePage.h"

#include "host/Backend.h"
#include "host/System.h"

#include <array>
#include <unordered_map>

namespace quindle::host {

namespace {

// Windows-1252 bytes 0x80..0x9F; the five bytes the code page leaves undefined map to the
// control characters of the same value, as the system converts them.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Holds the code page in force. Both SystemCodePage and SetSystemCodePage go through this
// reference, so there is a single value for the process.
int& CurrentCodePage() {
  static int codePage = CP_WINDOWS_1252;
  return codePage;
}

bool IsBuiltIn(int codePage) { return codePage == CP_WINDOWS_1252 || codePage == CP_LATIN1; }

// Latin-1 bytes, and Windows-1252 bytes outside 0x80..0x9F, equal their Unicode values: 0xE9 stays
// 0x00E9, while 0x80 in Windows-1252 becomes 0x20AC.
char16_t ByteToUnicode(uint8_t byte, int codePage) {
  if (codePage == CP_WINDOWS_1252 && byte >= 0x80 && byte <= 0x9F) return kWindows1252High[byte - 0x80];
  return byte;
}

// Built on first use by running all 256 bytes through ByteToUnicode, so the two directions cannot
// disagree. The 256 results are distinct, hence no entry overwrites another and every byte
// survives a round trip.
const std::unordered_map<char16_t, uint8_t>& Windows1252Reverse() {
  static const std::unordered_map<char16_t, uint8_t> reverse = [] {
    std::unordered_map<char16_t, uint8_t> map;
    for (int b = 0; b < 256; ++b) map[ByteToUnicode(static_cast<uint8_t>(b), CP_WINDOWS_1252)] = static_cast<uint8_t>(b);
    return map;
  }();
  return reverse;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

[[noreturn]] void Unsupported(int codePage) {
  throw EArgumentError("Code page " + std::to_string(codePage) + " is not supported");
}

}  // namespace

int SystemCodePage() { return CurrentCodePage(); }

void SetSystemCodePage(int codePage) {
  // The probe runs before the assignment: when the backend refuses the code page, the exception
  // leaves the previous one in force.
  if (!IsBuiltIn(codePage)) {
    std::u16string probe;
    if (!Backend().ToUnicode(codePage, "A", probe)) Unsupported(codePage);
  }
  CurrentCodePage() = codePage;
}

// Tests the number alone and does not ask the backend, so true does not mean that the code page
// can be converted.
bool IsDoubleByteCodePage(int codePage) {
  return codePage == CP_SHIFT_JIS || codePage == CP_GBK || codePage == 949 || codePage == 950;
}

std::u16string AnsiToUnicode(std::string_view bytes) { return AnsiToUnicode(bytes, SystemCodePage()); }

std::string UnicodeToAnsi(std::u16string_view text) { return UnicodeToAnsi(text, SystemCodePage()); }

std::u16string AnsiToUnicode(std::string_view bytes, int codePage) {
  std::u16string out;
  if (!IsBuiltIn(codePage)) {
    if (!Backend().ToUnicode(codePage, bytes, out)) Unsupported(codePage);
    return out;
  }
  out.reserve(bytes.size());
  for (char c : bytes) out.push_back(ByteToUnicode(static_cast<uint8_t>(c), codePage));
  return out;
}

// A character the code page lacks becomes '?'; a surrogate pair is one character.
std::string UnicodeToAnsi(std::u16string_view text, int codePage) {
  std::string out;
  if (!IsBuiltIn(codePage)) {
    if (!Backend().FromUnicode(codePage, text, out)) Unsupported(codePage);
    return out;
  }
  // Each UTF-16 unit gives at most one byte, so this reservation is enough.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsHighSurrogate(c)) {
      // Skipping the low half makes a pair yield a single '?'. A high surrogate without its
      // partner also yields one, and the unit after it is converted on its own.
      if (i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
      out.push_back('?');
      continue;
    }
    if (codePage == CP_LATIN1) {
      out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
      continue;
    }
    const auto& reverse = Windows1252Reverse();
    // 0x20AC is found as byte 0x80. 0x0080 has no entry, because no Windows-1252 byte maps to it,
    // and becomes '?'. A lone low surrogate misses in the same way.
    auto it = reverse.find(c);
    out.push_back(it == reverse.end() ? '?' : static_cast<char>(it->second));
  }
  return out;
}

}  // namespace quindle::host
