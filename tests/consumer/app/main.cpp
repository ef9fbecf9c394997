// A program outside the project that uses the control as a library user would: a TQuindle on a
// window of the headless backend, a few bytes loaded, and the texts of its rows printed.
#include "Quindle/Quindle.h"
#include "host/Backend.h"
#include "host/headless/Headless.h"

#include <cstdint>
#include <cstdio>

int main() {
  TQuindle hex(nullptr);
  hex.SetClientSize(640, 200);
  hex.HandleNeeded();
  static_cast<TComponent&>(hex).Loaded();
  const uint8_t bytes[] = {'Q', 'u', 'i', 'n', 'd', 'l', 'e', ' ', 'c', 'o', 'n', 's', 'u', 'm', 'e', 'r',
                           0x00, 0x7F, 0x80, 0xFF};
  hex.LoadFromBuffer(bytes, static_cast<int32_t>(sizeof bytes));
  Headless().ProcessPaints();
  std::printf("%s\n", Backend().Name());
  std::printf("[%s]\n", hex.GetHexAreaStr(0).c_str());
  std::printf("[%s]\n", hex.GetChrAreaStr(0).c_str());
  std::printf("[%s]\n", hex.GetHexAreaStr(1).c_str());
  return 0;
}
