// SPDX-License-Identifier: MIT
// The text of one hex-dump row: the address, the hex area and the character area, built from the
// row's bytes. The control's row texts, its text export and the quindle-dump program all write
// their rows with these functions, so they say the same.
#pragma once

#include <cstdint>

namespace quindle {

namespace QuindleDumpLine {

constexpr int kBytesPerRow = 16;
constexpr int kAddressWidth = 10;  // eight digits and ": "
constexpr int kHexAreaWidth = 48;  // per byte two digits and a separator
constexpr int kChrAreaWidth = 16;
// A line with the address; offsets from 2^32 on take more than eight digits.
constexpr int kMaxLineWidth = 16 + 2 + kHexAreaWidth + kChrAreaWidth;

// The byte columns of a row that are shown; the others read as blanks.
struct TColumns {
  int First = 0;
  int Last = kBytesPerRow - 1;
};

// The hex-area text of a row showing `count` bytes (0..16): two upper-case digits per byte, then
// "-" after column 7 and " " after every other one; three blanks for each byte missing at the end
// or outside the shown columns. Writes kHexAreaWidth characters and returns the end.
char* WriteHexArea(char* out, const uint8_t* bytes, int count, TColumns shown = {});

// The character-area text: each byte as it is, or with every byte below 32 or above 126 as "."
// when dotNonPrintable; a blank for each byte missing or not shown. Writes kChrAreaWidth
// characters and returns the end.
char* WriteChrArea(char* out, const uint8_t* bytes, int count, bool dotNonPrintable, TColumns shown = {});

// The offset as at least eight upper-case hex digits with leading zeros, then ": ".
char* WriteAddress(char* out, uint64_t offset);

// A whole dump line, as the text export writes it: the address (when asked), the hex area and
// the character area with dots. At most kMaxLineWidth characters; returns the end.
char* WriteLine(char* out, uint64_t rowOffset, const uint8_t* bytes, int count, bool withAddress,
                TColumns shown = {});

// A row layout of the control's: the bytes a row holds, the least number of address digits, and
// which parts a line has. A line is at most 16 + 2 + 4 * BytesPerRow characters.
struct TLineLayout {
  int BytesPerRow = kBytesPerRow;  // 1..256
  int AddressDigits = 8;           // 1..16; an address that needs more digits gets them
  bool WithAddress = true;
  bool WithChars = true;
};

// A whole dump line in a layout: the address (at least layout.AddressDigits digits, then ": "),
// the hex area with "-" between groups of eight bytes, and the character area with dots. The
// default layout writes WriteLine's line. Returns the end.
char* WriteLayoutLine(char* out, uint64_t address, const uint8_t* bytes, int count, const TLineLayout& layout,
                      TColumns shown);

}  // namespace QuindleDumpLine

}  // namespace quindle
