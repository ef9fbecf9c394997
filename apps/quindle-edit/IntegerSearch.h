// SPDX-License-Identifier: MIT
// Integer searches the control's integer types do not cover: unsigned 64-bit and big-endian
// numbers, turned into a search for their bytes as hex digits.
#pragma once

#include <QString>

#include <string>

// The integer types the find dialog offers: the control's seven, then unsigned 64-bit.
inline constexpr int UInt64TypeIndex = 7;

// The hex digits of the bytes value has as a number of the type (a dialog index) in the byte
// order; false when no number of that type is the typed value (text decides the sign, since
// value carries an unsigned 64-bit number as its bit pattern).
bool IntegerHexPattern(const QString& text, int64_t value, int typeIndex, bool bigEndian, std::string& digits);
