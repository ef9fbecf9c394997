// SPDX-License-Identifier: MIT
// The fixture every control test starts from: a fresh headless backend state and a fresh
// TQuindle on its own headless window, measured in the 8 x 16 "Fixedsys" cell, plus an event
// recorder that lists the notifications in the order they fired.
#pragma once

#include "Quindle/Quindle.h"
#include "host/headless/Headless.h"
#include "tests/support/QuindleTestAccess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quindle;

using Q = TQuindleTestAccess;

// Records OnChange ("change"), OnSelectionChange ("selection") and OnCaretMove ("caret") of a
// control, and any label a test adds, in firing order.
class TEventRecorder {
 public:
  void Attach(TCustomQuindle& control);
  void Add(const std::string& label) { FEvents.push_back(label); }
  // The events so far, and forgets them.
  std::vector<std::string> Take();
  const std::vector<std::string>& Events() const { return FEvents; }
  void Clear() { FEvents.clear(); }

 private:
  std::vector<std::string> FEvents;
};

class QuindleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the window with the given client size, loads the font (Loaded) and measures; the
  // control starts unfocused and empty.
  void MakeControl(int clientWidth = 640, int clientHeight = 80);
  // Loads the bytes 0, 1, 2, ... (modulo 256) of the given count.
  void LoadCounting(int32_t count);
  void LoadBytes(const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> Bytes() const;
  void Focus();  // gives the control the focus through the backend
  HWND Window() { return control->Handle(); }
  THeadlessBackend& backend() { return Headless(); }

  // The screen model at character cell (column, screenRow) of the row layout (column 0 is the
  // first address cell, shifted by the control's FLeftCol as painting shifts it).
  THeadlessPixel CellAt(int column, int screenRow) const;
  // The characters of one screen row as drawn, 74 cells from the address area on.
  std::string RowTextAt(int screenRow) const;

  std::unique_ptr<TQuindle> control;
  TEventRecorder events;
};

// A control on the default window with its events recorded from the start. Faults a test left
// armed are cleared before the control goes, so that its destruction never meets one.
class QuindleControlTest : public QuindleTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};
