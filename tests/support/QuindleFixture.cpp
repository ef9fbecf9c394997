// SPDX-License-Identifier: MIT
// The control fixture: a fresh headless state per test, a control on its own measured window,
// readers of the screen model at the character cells, and the event recorder.
#include "tests/support/QuindleFixture.h"

#include "host/Faults.h"
#include "host/CodePage.h"

using namespace quindle;

void TEventRecorder::Attach(TCustomQuindle& control) {
  control.SetOnChange([this](TObject*) { FEvents.push_back("change"); });
  control.SetOnSelectionChange([this](TObject*) { FEvents.push_back("selection"); });
  control.SetOnCaretMove([this](TObject*) { FEvents.push_back("caret"); });
}

std::vector<std::string> TEventRecorder::Take() {
  std::vector<std::string> events;
  events.swap(FEvents);
  return events;
}

void QuindleTest::SetUp() {
  Headless().Reset();
  HostFaults().Reset();
  SetBackend(nullptr);
  SetSystemCodePage(CP_WINDOWS_1252);
}

void QuindleTest::TearDown() {
  control.reset();
  HostFaults().Reset();
}

void QuindleControlTest::SetUp() {
  QuindleTest::SetUp();
  MakeControl();
  events.Attach(*control);
}

void QuindleControlTest::TearDown() {
  HostFaults().Reset();
  QuindleTest::TearDown();
}

// Loaded is public on TComponent and protected on the control: it is called as the form reader
// calls it, which gives the default font and measures the cell.
void QuindleTest::MakeControl(int clientWidth, int clientHeight) {
  control = std::make_unique<TQuindle>(nullptr);
  control->SetClientSize(clientWidth, clientHeight);
  control->HandleNeeded();
  control->SetVisible(true);
  static_cast<TComponent*>(control.get())->Loaded();
  Headless().ProcessPaints();
  events.Attach(*control);
  events.Clear();
}

void QuindleTest::LoadCounting(int32_t count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i & 0xFF);
  LoadBytes(bytes);
}

void QuindleTest::LoadBytes(const std::vector<uint8_t>& bytes) {
  control->LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  Headless().ProcessPaints();
}

std::vector<uint8_t> QuindleTest::Bytes() const {
  const auto* data = static_cast<const uint8_t*>(control->GetDataAddr());
  return std::vector<uint8_t>(data, data + control->GetDataSize());
}

void QuindleTest::Focus() { control->SetFocus(); }

THeadlessPixel QuindleTest::CellAt(int column, int screenRow) const {
  TCustomQuindle& q = *control;
  const int w = Q::CharWidth(q);
  const int h = Q::CharHeight(q);
  const int x = Q::AddrAreaLeft(q) + column * w - Q::LeftCol(q) * w + w / 2;
  const int y = screenRow * h + h / 2;
  return Headless().Pixel(q.Handle(), x, y);
}

std::string QuindleTest::RowTextAt(int screenRow) const {
  std::string text;
  for (int column = 0; column < 74; ++column) {
    const THeadlessPixel pixel = CellAt(column, screenRow);
    text.push_back(pixel.HasChar ? static_cast<char>(pixel.Char) : ' ');
  }
  return text;
}
