// SPDX-License-Identifier: MIT
// The hex text forms of quindle-edit's clipboard: bytes written as "DE AD BE EF" for other
// programs, and hex text from them read back into bytes.
#pragma once

#include "Quindle/Quindle.h"

#include <QString>

// The bytes as upper-case hex pairs separated by single blanks.
QString FormatHexBytes(const quindle::AnsiString& bytes);

// Reads hex text: pairs of digits, in groups of any even length, separated by blanks, line
// breaks or the separators , ; : - and each group optionally led by 0x. False for anything else,
// with a message that says what is wrong; bytes is left alone then.
bool ParseHexBytes(const QString& text, quindle::AnsiString& bytes, QString& error);
