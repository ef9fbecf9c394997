// SPDX-License-Identifier: MIT
// A program outside the project that uses the control as a library user would: a TQuindle on a
// window of the headless backend, a few bytes loaded, and the texts of its rows printed.
#include "Rows.h"

#include "Quindle/Quindle.h"
#include "host/Backend.h"
#include "host/headless/Headless.h"

#include <cstdio>
#include <cstring>

using namespace quindle;

int main() {
  if (std::strcmp(Backend().Name(), "headless") != 0) {
    std::fprintf(stderr, "the backend in force is %s, not the headless one\n", Backend().Name());
    return 1;
  }
  TQuindle hex(nullptr);
  hex.SetClientSize(640, 200);
  hex.HandleNeeded();
  static_cast<TComponent&>(hex).Loaded();
  LoadAndPrintRows(hex);
  Headless().ProcessPaints();
  return 0;
}
