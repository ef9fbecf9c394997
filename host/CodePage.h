// SPDX-License-Identifier: MIT
// The system's 8-bit code page: conversions between its bytes and UTF-16.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quindle::host {

// Windows code page numbers of the code pages the layer knows itself; backends may know more.
constexpr int CP_WINDOWS_1252 = 1252;
constexpr int CP_LATIN1 = 28591;
constexpr int CP_SHIFT_JIS = 932;
constexpr int CP_GBK = 936;

// The code page in force for the process (Windows-1252 unless set otherwise).
int SystemCodePage();
// Raises EArgumentError for a code page that neither the layer nor the backend can convert.
void SetSystemCodePage(int codePage);
bool IsDoubleByteCodePage(int codePage);
// Bytes of the system code page to UTF-16 and back; unmappable characters become '?'.
std::u16string AnsiToUnicode(std::string_view bytes);
std::string UnicodeToAnsi(std::u16string_view text);
// The same for a given code page.
std::u16string AnsiToUnicode(std::string_view bytes, int codePage);
std::string UnicodeToAnsi(std::u16string_view text, int codePage);

}  // namespace quindle::host
