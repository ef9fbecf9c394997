// SPDX-License-Identifier: MIT
// What every consumer program does with its control: loads a few bytes and prints the hex and
// character texts of the rows, as app/expected-output.txt holds them.
#pragma once

#include "Quindle/Quindle.h"

#include <cstdint>
#include <cstdio>

inline void LoadAndPrintRows(quindle::TCustomQuindle& hex) {
  const uint8_t bytes[] = {'Q', 'u', 'i', 'n', 'd', 'l', 'e', ' ', 'c', 'o', 'n', 's', 'u', 'm', 'e', 'r',
                           0x00, 0x7F, 0x80, 0xFF};
  hex.LoadFromBuffer(bytes, static_cast<int32_t>(sizeof bytes));
  std::printf("[%s]\n", hex.GetHexAreaStr(0).c_str());
  std::printf("[%s]\n", hex.GetChrAreaStr(0).c_str());
  std::printf("[%s]\n", hex.GetHexAreaStr(1).c_str());
}
