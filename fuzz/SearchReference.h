// SPDX-License-Identifier: MIT
// A literal, position-by-position form of the control's search rules: the byte pattern each kind
// of search builds and the first match in a range, with no shortcut of any kind. The fuzzers and
// the operation model compare the control and its scanners with it.
#pragma once

#include "Quindle/Quindle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quindle::fuzz {

// What a search sees of the control.
struct TSearchState {
  const uint8_t* Data = nullptr;
  int64_t Size = 0;
  int32_t Caret = 0;  // the caret's byte offset
  bool Selected = false;
  int32_t SelStart = 0;
  int32_t SelEnd = 0;
};

// The inclusive byte range a search looks in.
void ReferenceRange(const TSearchState& s, bool inSelection, bool findNext, int64_t& first, int64_t& last);

// The bytes of a hex text: pairs from the left after a "0" in front of an odd text's last
// character; a pair that is not two hex digits is 0x00.
std::string ReferenceHexTextToBytes(const std::string& text);

// The first match from the left, or -1.
int64_t ReferenceSearchText(const TSearchState& s, const std::string& pattern, const TTextSearchOptions& o,
                            bool findNext);
int64_t ReferenceSearchHex(const TSearchState& s, const std::string& text, const THexSearchOptions& o,
                           bool findNext);
int64_t ReferenceSearchInt(const TSearchState& s, int64_t value, const TIntSearchOptions& o, bool findNext);
int64_t ReferenceSearchFloat(const TSearchState& s, long double value, const TFloatSearchOptions& o,
                             bool findNext);

// A stored number of the given format as an 80-bit extended.
long double ReferenceReadFloat(const uint8_t* p, TFloatType type);

}  // namespace quindle::fuzz
