// SPDX-License-Identifier: MIT
// libFuzzer harness for the form-file reader: the input is read as the form text of a control.
// An accepted form writes back stably (read, write, read the written text into a fresh control,
// write again: the two texts are equal); a refused one raises EReadError, and the control it was
// read into still paints, loads, moves its caret and takes typing.
#include "Quindle/Quindle.h"
#include "host/Backend.h"
#include "host/CodePage.h"
#include "host/TypInfo.h"
#include "host/headless/Headless.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

using namespace quindle;

namespace {

std::string Write(TComponent& c) {
  std::ostringstream out;
  WriteComponent(out, c);
  return out.str();
}

[[noreturn]] void Fail(const std::string& what, const std::string& form) {
  std::fprintf(stderr, "%s\n--- form ---\n%s\n", what.c_str(), form.c_str());
  std::abort();
}

// What a host does with a control after reading its form.
void UseControl(TQuindle& control) {
  control.SetClientSize(300, 90);
  control.HandleNeeded();
  control.SetVisible(true);
  Headless().ProcessPaints();
  const uint8_t bytes[40] = {1, 2, 3, 0x41, 0x42};
  control.LoadFromBuffer(bytes, sizeof bytes);
  control.SetFocus();
  DeliverKeyDown(control, VK_END, ssCtrl);
  DeliverKeyDown(control, VK_UP, ssCtrl);
  DeliverChar(control, '7');
  DeliverKeyDown(control, VK_TAB, 0);
  DeliverChar(control, 'x');
  control.SetClientSize(0, 0);
  control.SetClientSize(1, 1);
  control.SetClientSize(200, 50);
  Headless().ProcessPaints();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Headless().Reset();
  SetSystemCodePage(CP_WINDOWS_1252);
  const std::string form(reinterpret_cast<const char*>(data), size);
  std::string first;
  {
    TQuindle control(nullptr);
    std::istringstream in(form);
    try {
      ReadComponent(in, control);
    } catch (const EReadError&) {
      try {
        UseControl(control);
      } catch (const std::exception& e) {
        Fail(std::string("a control whose form was refused fails afterwards: ") + e.what(), form);
      }
      return 0;
    } catch (const std::exception& e) {
      Fail(std::string("the reader raised something else than EReadError: ") + e.what(), form);
    }
    first = Write(control);
    try {
      UseControl(control);
    } catch (const std::exception& e) {
      Fail(std::string("a control read from an accepted form fails afterwards: ") + e.what(), form);
    }
  }
  TQuindle again(nullptr);
  std::istringstream in(first);
  try {
    ReadComponent(in, again);
  } catch (const std::exception& e) {
    Fail(std::string("the written form is refused: ") + e.what() + "\n--- written ---\n" + first, form);
  }
  const std::string second = Write(again);
  if (second != first) Fail("the form does not write back stably:\n--- first ---\n" + first + "--- second ---\n" + second, form);
  return 0;
}
