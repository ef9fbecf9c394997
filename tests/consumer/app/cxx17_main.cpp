// SPDX-License-Identifier: MIT
// The consumer program compiled as C++17: every public header of the control and its platform
// layer must compile in the consumer's own standard, which the package leaves alone.
#include "Rows.h"

#include "Quindle/Quindle.h"
#include "QuindleReg/QuindleReg.h"
#include "host/Backend.h"
#include "host/Clipbrd.h"
#include "host/Dialogs.h"
#include "host/Resources.h"
#include "host/TypInfo.h"
#include "host/headless/Headless.h"

static_assert(__cplusplus == 201703L, "this consumer is meant to be compiled as C++17");

using namespace quindle;

int main() {
  TQuindle hex(nullptr);
  hex.SetClientSize(640, 200);
  hex.HandleNeeded();
  static_cast<TComponent&>(hex).Loaded();
  LoadAndPrintRows(hex);
  Headless().ProcessPaints();
  return 0;
}
