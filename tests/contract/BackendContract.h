// SPDX-License-Identifier: MIT
// The contract every backend keeps, as one value-parameterized GoogleTest suite. A backend's
// test program includes this header once and instantiates the suite with a factory of its test
// adapter:
//
//   INSTANTIATE_TEST_SUITE_P(Headless, BackendContract,
//                            ::testing::Values(TBackendContractParam{"Headless", MakeAdapter}),
//                            BackendContractName);
//
// The adapter gives the backend and reads back what a window shows, so the tests stay the same
// for every backend.
#pragma once

#include "host/Backend.h"
#include "host/Clipbrd.h"
#include "host/CodePage.h"
#include "host/Controls.h"
#include "host/Graphics.h"
#include "host/Windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace quindle::host;

// Checks a backend from the outside, through windows, fonts, focus, clipboard and paint cycles,
// with expectations shared by all instantiations. For each test the fixture makes a new adapter,
// installs its backend as the current one and fixes the code page. Tests then make controls
// through MakeWindow, act on them, call Settle so that queued work can finish, and compare pixels,
// sizes or recorded events. The controls must be gone before the backend is uninstalled, which
// TearDown takes care of.
class TBackendTestAdapter {
 public:
  // The fixture deletes adapters through a pointer to this base.
  virtual ~TBackendTestAdapter() = default;
  // Has to return the same object for as long as the adapter lives: SetUp installs its address,
  // and the tests ask for it again.
  virtual THostBackend& Backend() = 0;
  // The colour a person sees at client pixel (x, y) of the window, 0x00BBGGRR: the text colour
  // where a character's ink lies, the background elsewhere.
  virtual TColor PixelColor(HWND window, int x, int y) = 0;
  // Lets the backend finish showing what was drawn (an event loop turn); nothing for most.
  virtual void Settle() {}
};

// Holds a factory rather than an adapter, so that state left by one test, such as focus or
// windows, does not reach the next through a shared adapter.
struct TBackendContractParam {
  std::string Name;
  std::function<std::unique_ptr<TBackendTestAdapter>()> Make;
};

// GoogleTest finds this by argument lookup; without it, a parameter would be printed as raw bytes.
inline void PrintTo(const TBackendContractParam& param, std::ostream* out) { *out << param.Name; }

// The name becomes part of the test's name, so it must be unique within an instantiation and hold
// just letters, digits and underscores.
inline std::string BackendContractName(const ::testing::TestParamInfo<TBackendContractParam>& info) {
  return info.param.Name;
}

// A control whose window styles the test chooses and that counts its paints.
class TContractControl : public TCustomControl {
 public:
  explicit TContractControl(uint32_t style = 0, uint32_t exStyle = 0)
      : TCustomControl(nullptr), FStyle(style), FExStyle(exStyle) {}
  int Paints = 0;
  using TCustomControl::Canvas;

 protected:
  // The base class fills in its parameters first; the test's bits are then added to them, so none
  // of the base's styles are lost.
  void CreateParams(TCreateParams& params) override {
    TCustomControl::CreateParams(params);
    params.Style |= FStyle;
    params.ExStyle |= FExStyle;
  }
  // Draws nothing, which leaves the control's background for the pixel tests to compare with.
  void Paint() override { ++Paints; }

 private:
  uint32_t FStyle;
  uint32_t FExStyle;
};

class BackendContract : public ::testing::TestWithParam<TBackendContractParam> {
 protected:
  void SetUp() override {
    adapter = GetParam().Make();
    SetBackend(&adapter->Backend());
    // The clipboard test depends on this page: there 0xE9 is é and 0x80 is the euro sign.
    SetSystemCodePage(CP_WINDOWS_1252);
  }
  void TearDown() override {
    // Destroys the windows while the backend that made them is still installed and the adapter
    // still exists.
    controls.clear();
    SetBackend(nullptr);
  }

  // A shown control with a window of the given outer size, painted once (white).
  TContractControl& MakeWindow(int width, int height, uint32_t style = 0, uint32_t exStyle = 0) {
    // The fixture owns the control. Holding it by pointer keeps earlier references valid when the
    // vector grows, as the focus test needs with its two windows.
    controls.push_back(std::make_unique<TContractControl>(style, exStyle));
    TContractControl& control = *controls.back();
    control.SetColor(clWhite);
    control.SetBounds(10, 10, width, height);
    control.HandleNeeded();
    // Gets the first paint out of the way, so that a test counts or sees just what it causes
    // itself.
    control.Update();
    adapter->Settle();
    return control;
  }

  // Scans the rectangle without its right and bottom edges and stops at the first exact match; an
  // empty rectangle gives false.
  bool AnyPixel(HWND window, const TRect& rect, TColor color) {
    for (int y = rect.Top; y < rect.Bottom; ++y)
      for (int x = rect.Left; x < rect.Right; ++x)
        if (adapter->PixelColor(window, x, y) == color) return true;
    return false;
  }

  THostBackend& backend() { return adapter->Backend(); }

  std::unique_ptr<TBackendTestAdapter> adapter;
  std::vector<std::unique_ptr<TContractControl>> controls;
};

TEST_P(BackendContract, ClientSizeIsTheBoundsLessBorderEdgeAndScrollBars) {
  struct Case {
    const char* name;
    uint32_t style, exStyle;
    TSize client;
  };
  // The outer size is 200 by 100. A border takes 1 pixel a side, so 200 - 2 = 198; a client edge
  // takes 2, so 200 - 4 = 196; a bar takes 16, so 200 - 16 = 184. With an edge and a vertical bar
  // the width is 200 - 4 - 16 = 180, while the height loses the edge alone: 96.
  const Case cases[] = {
      {"plain", 0, 0, {200, 100}},
      {"border", WS_BORDER, 0, {198, 98}},
      {"client edge", 0, WS_EX_CLIENTEDGE, {196, 96}},
      {"both bars", WS_VSCROLL | WS_HSCROLL, 0, {184, 84}},
      {"edge and vertical bar", WS_VSCROLL, WS_EX_CLIENTEDGE, {180, 96}},
  };
  for (const Case& c : cases) {
    TContractControl& control = MakeWindow(200, 100, c.style, c.exStyle);
    EXPECT_EQ(backend().ClientSize(control.Handle()), c.client) << c.name;
    // The control's own view of its width must agree with the backend's.
    EXPECT_EQ(control.ClientWidth(), c.client.cx) << c.name;
  }
}

TEST_P(BackendContract, ResizingAWindowChangesItsClientSize) {
  TContractControl& control = MakeWindow(200, 100, WS_BORDER);
  control.SetBounds(10, 10, 300, 50);
  adapter->Settle();
  // The border still counts after the resize: 300 - 2 = 298 and 50 - 2 = 48.
  EXPECT_EQ(backend().ClientSize(control.Handle()), (TSize{298, 48}));
}

TEST_P(BackendContract, FillRectColoursItsRectangleWithoutRightAndBottomEdges) {
  TContractControl& control = MakeWindow(100, 60);
  control.Canvas()->Brush().Color = clRed;
  control.Canvas()->FillRect(Rect(10, 10, 20, 20));
  adapter->Settle();
  const HWND w = control.Handle();
  // The fill covers 10 to 19 both ways, so (10, 10) and (19, 19) are its corners, and the points
  // at 20 and at 9 stay white.
  EXPECT_EQ(adapter->PixelColor(w, 10, 10), clRed);
  EXPECT_EQ(adapter->PixelColor(w, 19, 19), clRed);
  EXPECT_EQ(adapter->PixelColor(w, 20, 15), clWhite);
  EXPECT_EQ(adapter->PixelColor(w, 15, 20), clWhite);
  EXPECT_EQ(adapter->PixelColor(w, 9, 9), clWhite);
}

TEST_P(BackendContract, TextOutIsOpaqueAndInkedInTheFontColour) {
  TContractControl& control = MakeWindow(200, 60);
  TCanvas& canvas = *control.Canvas();
  canvas.Font().SetName("Fixedsys");
  canvas.Font().SetHeight(-16);
  canvas.Font().SetColor(clBlack);
  canvas.Brush().Color = clYellow;
  // Measured after the font is set, since the sample points below are computed from these sizes.
  const int width = canvas.TextWidth("  ");
  const int height = canvas.TextHeight("  ");
  canvas.TextOut(4, 4, "  ");
  canvas.Brush().Color = clAqua;
  canvas.TextOut(60, 4, "M ");
  adapter->Settle();
  const HWND w = control.Handle();
  // Spaces have no ink, so the middle of the text shows the brush colour, and a point just past
  // its measured width is still white.
  EXPECT_EQ(adapter->PixelColor(w, 4 + width / 2, 4 + height / 2), clYellow);
  EXPECT_EQ(adapter->PixelColor(w, 4 + width + 1, 4 + height / 2), clWhite);
  const int m = canvas.TextWidth("M");
  // Glyph shapes may differ between backends, so any black pixel in the cell of the M will do.
  EXPECT_TRUE(AnyPixel(w, Rect(60, 4, 60 + m, 4 + height), clBlack));
  // The middle of the space after the M; the pitch is fixed, so that cell is also m wide.
  EXPECT_EQ(adapter->PixelColor(w, 60 + m + m / 2, 4 + height / 2), clAqua);
}

TEST_P(BackendContract, FixedsysIsFixedPitchAndProportionalFontsAreNot) {
  const TFontInfo fixed = backend().FontInfo(TFontSpec{"Fixedsys", -16});
  EXPECT_TRUE(fixed.FixedPitch);
  const TSize narrow = backend().TextExtent(TFontSpec{"Fixedsys", -16}, "iiii");
  const TSize wide = backend().TextExtent(TFontSpec{"Fixedsys", -16}, "WWWW");
  EXPECT_EQ(narrow.cx, wide.cx);
  // Ties the two measurements together: four characters must take exactly four average widths,
  // with no extra spacing.
  EXPECT_EQ(narrow.cx, 4 * fixed.AveCharWidth);
  EXPECT_GT(fixed.AveCharWidth, 0);

  const TFontInfo arial = backend().FontInfo(TFontSpec{"Arial", -16});
  EXPECT_FALSE(arial.FixedPitch);
  EXPECT_LT(backend().TextExtent(TFontSpec{"Arial", -16}, "iiii").cx,
            backend().TextExtent(TFontSpec{"Arial", -16}, "WWWW").cx);
}

TEST_P(BackendContract, FontMetricsFollowTheHeight) {
  const TFontInfo small = backend().FontInfo(TFontSpec{"Courier New", -12});
  const TFontInfo large = backend().FontInfo(TFontSpec{"Courier New", -24});
  EXPECT_TRUE(small.FixedPitch);
  EXPECT_GT(large.Height, small.Height);
  EXPECT_GT(large.AveCharWidth, small.AveCharWidth);
  // The height of a text extent is the height of the font, not that of the glyph's ink.
  EXPECT_EQ(backend().TextExtent(TFontSpec{"Courier New", -24}, "H").cy, large.Height);

  TFont font;
  font.SetName("Fixedsys");
  TTextMetric metric;
  ASSERT_TRUE(GetTextMetricsOfFont(font, metric));
  // The Windows flag reads backwards: TMPF_FIXED_PITCH is set for a variable-pitch font and clear
  // for a fixed one.
  EXPECT_EQ(metric.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  font.SetName("Arial");
  ASSERT_TRUE(GetTextMetricsOfFont(font, metric));
  EXPECT_NE(metric.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
}

TEST_P(BackendContract, FocusMovesBetweenWindowsWithKillBeforeSet) {
  TContractControl& a = MakeWindow(50, 50);
  TContractControl& b = MakeWindow(50, 50);
  std::vector<std::string> order;
  a.OnEnter = [&](TObject*) { order.push_back("enter a"); };
  a.OnExit = [&](TObject*) { order.push_back("exit a"); };
  b.OnEnter = [&](TObject*) { order.push_back("enter b"); };
  a.SetFocus();
  adapter->Settle();
  EXPECT_EQ(backend().GetFocus(), a.Handle());
  EXPECT_TRUE(a.Focused());
  b.SetFocus();
  adapter->Settle();
  EXPECT_EQ(backend().GetFocus(), b.Handle());
  EXPECT_FALSE(a.Focused());
  // The exit from a must come before the entry into b, and each event must occur once.
  EXPECT_EQ(order, (std::vector<std::string>{"enter a", "exit a", "enter b"}));
}

TEST_P(BackendContract, DestroyingTheFocusedWindowTellsItThatItLostTheFocus) {
  TContractControl& control = MakeWindow(50, 50);
  int exits = 0;
  control.OnExit = [&](TObject*) { ++exits; };
  control.SetFocus();
  adapter->Settle();
  control.DestroyHandle();
  adapter->Settle();
  // Exactly one exit: destroying the window must neither skip the notice nor repeat it.
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(backend().GetFocus(), 0u);
  EXPECT_FALSE(control.Focused());
}

TEST_P(BackendContract, ClipboardStoreKeepsEveryFormatSetInOneOpen) {
  const UINT custom = RegisterClipboardFormatA("Backend Contract Format");
  ASSERT_NE(custom, 0u);
  const std::string name = GetClipboardFormatName(custom);
  // The explicit lengths keep the embedded zero bytes, which would otherwise end the strings
  // early. The text is "hi" in little-endian UTF-16 with a two-byte terminator, 6 bytes in all.
  const std::string binary("\x00\x01\xFF\x00z", 5);
  const std::string text("h\0i\0\0\0", 6);

  ASSERT_TRUE(backend().ClipboardOpen());
  backend().ClipboardEmpty();
  EXPECT_TRUE(backend().ClipboardSet(CF_UNICODETEXT, "", text));
  EXPECT_TRUE(backend().ClipboardSet(custom, name, binary));
  backend().ClipboardClose();

  // Opened a second time to show that both formats outlive the close that followed their setting.
  ASSERT_TRUE(backend().ClipboardOpen());
  EXPECT_TRUE(backend().ClipboardHas(custom, name));
  EXPECT_TRUE(backend().ClipboardHas(CF_UNICODETEXT, ""));
  EXPECT_EQ(backend().ClipboardGet(custom, name), binary);
  EXPECT_EQ(backend().ClipboardGet(CF_UNICODETEXT, ""), text);
  backend().ClipboardEmpty();
  EXPECT_FALSE(backend().ClipboardHas(custom, name));
  // A missing format gives no value at all, which differs from an empty string.
  EXPECT_EQ(backend().ClipboardGet(custom, name), std::nullopt);
  backend().ClipboardClose();
}

TEST_P(BackendContract, ClipboardTextRoundTripsThroughTheCodePage) {
  Clipboard().SetAsText("A\xE9");
  adapter->Settle();
  EXPECT_EQ(Clipboard().GetAsText(), "A\xE9");
  ASSERT_TRUE(backend().ClipboardOpen());
  // The store holds UTF-16 with its terminator: 41 00, E9 00, 00 00.
  EXPECT_EQ(backend().ClipboardGet(CF_UNICODETEXT, ""), std::string("A\0\xE9\0\0\0", 6));
  backend().ClipboardClose();
  EXPECT_EQ(AnsiToUnicode("A\xE9"), u"A\u00E9");
  EXPECT_EQ(UnicodeToAnsi(u"A\u00E9\u20AC"), "A\xE9\x80");
}

TEST_P(BackendContract, UpdateRunsADuePaintCycleAtOnce) {
  TContractControl& control = MakeWindow(80, 40);
  // Taken as a base because MakeWindow has already painted the control.
  const int before = control.Paints;
  control.Invalidate();
  control.Update();
  EXPECT_EQ(control.Paints, before + 1);
  control.Update();  // nothing is due any more
  EXPECT_EQ(control.Paints, before + 1);
}

TEST_P(BackendContract, SystemColoursOfTheWindowAreWhiteAndBlack) {
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
  // A plain colour passes through unchanged; just the system colours are looked up.
  EXPECT_EQ(ColorToRGB(clRed), clRed);
}
