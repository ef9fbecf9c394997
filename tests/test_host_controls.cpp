// SPDX-License-Identifier: MIT
// Controls of the platform layer: the font and its change message, the canvas font copy, the
// paint cycle, input delivered as the class library delivers it (keys, clicks, double clicks,
// capture, the wheel), window recreation, showing and client coordinates.
#include "host/Backend.h"
#include "host/Controls.h"
#include "tests/support/HostTest.h"

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace quindle::host;

namespace {

// A custom control that counts its font-change messages, remembers what the surface showed when
// Paint began, and writes every host event it hears into one log.
class TProbeControl : public TCustomControl {
 public:
  // The extra window style is only stored here and takes effect when CreateParams runs for a
  // window. The handlers share one log so that tests can check the order between different kinds
  // of event. They capture this, so the object must stay at its address.
  explicit TProbeControl(TControlStyle style = 0, uint32_t windowStyle = 0)
      : TCustomControl(nullptr), FWindowStyle(windowStyle) {
    SetControlStyle(style);
    OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
      // Of the shift state only ssDouble is logged, which gives entries such as "down left double
      // at 5,6".
      Log.push_back("down " + Button(b) + ((s & ssDouble) ? " double" : "") + At(x, y));
    };
    OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int x, int y) { Log.push_back("up " + Button(b) + At(x, y)); };
    OnClick = [this](TObject*) { Log.push_back("click"); };
    OnDblClick = [this](TObject*) { Log.push_back("dblclick"); };
    OnKeyDown = [this](TObject*, WORD& key, TShiftState) { Log.push_back("keydown " + std::to_string(key)); };
    // The cast to uint8_t keeps characters above 127 from being logged as negative numbers.
    OnKeyPress = [this](TObject*, char& key) { Log.push_back("keypress " + std::to_string(static_cast<uint8_t>(key))); };
    OnKeyUp = [this](TObject*, WORD& key, TShiftState) { Log.push_back("keyup " + std::to_string(key)); };
    // The wheel handlers leave the handled flag as they find it and only record the step.
    OnMouseWheelUp = [this](TObject*, TShiftState, TPoint, bool&) { Log.push_back("wheel up"); };
    OnMouseWheelDown = [this](TObject*, TShiftState, TPoint, bool&) { Log.push_back("wheel down"); };
  }

  std::vector<std::string> Log;
  int FontMessages = 0;
  std::function<void()> OnPaint;
  using TCustomControl::Canvas;

  // Counts the font message and then passes every message on, so the control still reacts as it
  // would without the probe.
  void WndProc(TMessage& message) override {
    if (message.Msg == CM_FONTCHANGED) ++FontMessages;
    TCustomControl::WndProc(message);
  }

 protected:
  // The base class fills in the parameters first, and the stored bits are then added to its style
  // without removing any.
  void CreateParams(TCreateParams& params) override {
    TCustomControl::CreateParams(params);
    params.Style |= FWindowStyle;
  }
  void Paint() override {
    // Calling an empty std::function would throw, and most tests set no OnPaint.
    if (OnPaint) OnPaint();
  }

 private:
  static std::string Button(TMouseButton b) { return b == mbLeft ? "left" : b == mbRight ? "right" : "middle"; }
  static std::string At(int x, int y) { return " at " + std::to_string(x) + "," + std::to_string(y); }
  uint32_t FWindowStyle;
};

class ControlsTest : public HostTest {
 protected:
  // Gives a control of 120 by 80 with its window already made. The pending paints are run here, so
  // the first paint does not mix with what the test goes on to observe.
  TProbeControl& Make(TControlStyle style = 0, uint32_t windowStyle = 0) {
    // The vector may move its elements when it grows, but the controls themselves stay where they
    // are. References from earlier calls therefore remain valid, as do the this pointers in the
    // handlers.
    controls.push_back(std::make_unique<TProbeControl>(style, windowStyle));
    TProbeControl& control = *controls.back();
    control.SetBounds(0, 0, 120, 80);
    control.HandleNeeded();
    backend().ProcessPaints();
    return control;
  }
  std::vector<std::unique_ptr<TProbeControl>> controls;
};

// ---- font --------------------------------------------------------------------------------------

TEST_F(ControlsTest, EveryChangeOfTheFontReachesTheControlAsOneFontChangedMessage) {
  TFont other;
  other.SetName("Courier New");
  // Each change must differ from what a new control's font holds, since setting an equal value
  // sends no message.
  const struct Case {
    const char* name;
    std::function<void(TFont&)> change;
  } cases[] = {
      {"name", [](TFont& f) { f.SetName("Arial"); }},
      {"size", [](TFont& f) { f.SetSize(20); }},
      {"height", [](TFont& f) { f.SetHeight(-30); }},
      {"pitch", [](TFont& f) { f.SetPitch(fpFixed); }},
      {"style", [](TFont& f) { f.SetStyle(1u << fsBold); }},
      {"charset", [](TFont& f) { f.SetCharset(ANSI_CHARSET); }},
      {"colour", [](TFont& f) { f.SetColor(clRed); }},
      {"assignment of a different font", [&](TFont& f) { f.Assign(other); }},
  };
  for (const Case& c : cases) {
    // A new control for each row starts with a count of zero and with ParentFont still on.
    TProbeControl& control = Make();
    c.change(*control.Font());
    EXPECT_EQ(control.FontMessages, 1) << c.name;
    // Changing the control's own font also ends its following of the parent's font.
    EXPECT_FALSE(control.ParentFont()) << c.name;
  }
}

TEST_F(ControlsTest, SettingAFontToWhatItHoldsSendsNoMessage) {
  TProbeControl& control = Make();
  TFont& font = *control.Font();
  TFont same;
  // The copy is a separate object with equal values, so the Assign below shows that contents are
  // compared and not addresses.
  same.Assign(font);
  font.SetName(font.Name());
  font.SetHeight(font.Height());
  font.SetSize(font.Size());
  font.SetColor(font.Color());
  font.SetName("");
  font.Assign(same);
  EXPECT_EQ(control.FontMessages, 0);
  // Writing back the same values must not detach the control from its parent's font either.
  EXPECT_TRUE(control.ParentFont());
}

TEST_F(ControlsTest, FontSizeAndHeightAreTwoViewsOfOneValue) {
  // A size in points becomes a negative height times 4/3: 12 gives -16, and 8 gives -10.67,
  // rounded to -11. Backwards, -13 is 9.75 points and reads as 10. A positive height means the
  // cell height and reads as a negative size, so 16 gives -12.
  const struct Case {
    const char* name;
    bool bySize;
    int value;
    int size, height;
  } cases[] = {
      {"8 points", true, 8, 8, -11},
      {"12 points", true, 12, 12, -16},
      {"9 points", true, 9, 9, -12},
      {"character height 16", false, -16, 12, -16},
      {"character height 13 rounds to 10 points", false, -13, 10, -13},
      {"cell height 16 gives a negative size", false, 16, -12, 16},
  };
  for (const Case& c : cases) {
    TFont font;
    if (c.bySize)
      font.SetSize(c.value);
    else
      font.SetHeight(c.value);
    EXPECT_EQ(font.Size(), c.size) << c.name;
    EXPECT_EQ(font.Height(), c.height) << c.name;
  }
}

TEST_F(ControlsTest, FontSizesBeyondTheIntegerHeightsGiveTheNearestHeight) {
  // Size 1610612736 times 4/3 is 2^31, one more than an int holds, so the height stops at 2^31-1
  // in magnitude. Three quarters of that is 1610612735.25, which is why the size reads back as
  // 1610612735 and not as the value set.
  const struct Case {
    const char* name;
    int size, height, sizeRead;
  } cases[] = {
      {"largest size", std::numeric_limits<int>::max(), -std::numeric_limits<int>::max(), 1610612735},
      {"size of height 2^31", 1610612736, -std::numeric_limits<int>::max(), 1610612735},
      {"smallest size", std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), -1610612735},
  };
  for (const Case& c : cases) {
    TFont font;
    font.SetSize(c.size);
    EXPECT_EQ(font.Height(), c.height) << c.name;
    EXPECT_EQ(font.Size(), c.sizeRead) << c.name;
  }
}

TEST_F(ControlsTest, CanvasFontIsACopyThatLaterChangesOfTheSourceDoNotReach) {
  TProbeControl& control = Make();
  TFont source;
  source.SetName("Courier New");
  source.SetColor(clBlue);
  control.Canvas()->Font().Assign(source);
  // These changes come after the Assign, so a canvas font that shared data with its source would
  // show red and Arial below.
  source.SetColor(clRed);
  source.SetName("Arial");
  EXPECT_EQ(control.Canvas()->Font().Name(), "Courier New");
  EXPECT_EQ(control.Canvas()->Font().Color(), clBlue);
  EXPECT_EQ(control.FontMessages, 0) << "the canvas font is not the control's font";
}

// ---- paint cycle -------------------------------------------------------------------------------

TEST_F(ControlsTest, PaintCycleFillsTheWholeClientAreaWithTheColourBeforePaint) {
  // The second row checks that a system colour is resolved to a real one, here white, by the time
  // it reaches the pixels.
  const struct Case {
    const char* name;
    TColor color, shown;
  } cases[] = {{"plain colour", clYellow, clYellow}, {"system colour of the window", clWindow, clWhite}};
  for (const Case& c : cases) {
    TProbeControl& control = Make(0, WS_BORDER);
    const HWND w = control.Handle();
    control.Canvas()->Brush().Color = clRed;
    // Red is painted beyond the edges of the control first, so a pixel that the background fill
    // missed would still show red.
    control.Canvas()->FillRect(Rect(0, 0, 200, 200));
    control.SetColor(c.color);
    // Clearing the log after the red fill and the colour change leaves only the drawing of the
    // paint cycle to be counted.
    backend().ClearDrawLog(w);
    std::vector<TColor> seen;
    // The pixels are read while Paint runs, at two opposite corners of the client area. Reading
    // them after Update could not tell whether the background came before Paint.
    control.OnPaint = [&] {
      const TSize client = backend().ClientSize(w);
      seen = {backend().Pixel(w, 0, 0).Back, backend().Pixel(w, client.cx - 1, client.cy - 1).Back};
    };
    control.Invalidate();
    control.Update();
    EXPECT_EQ(seen, (std::vector<TColor>{c.shown, c.shown})) << c.name;
    // An ASSERT, because the next checks index the first entry and must not run on an empty log.
    ASSERT_EQ(backend().DrawLog(w).size(), 1u) << c.name;
    EXPECT_EQ(backend().DrawLog(w)[0].Op, THeadlessDrawOp::FillRect) << c.name;
    // The border takes one pixel on each side, so 120 by 80 leaves a client area of 118 by 78.
    EXPECT_EQ(backend().DrawLog(w)[0].Rect, Rect(0, 0, 118, 78)) << c.name;
  }
}

TEST_F(ControlsTest, DrawingOnAClientAreaWithoutWidthOrHeightTouchesNoPixel) {
  const struct Case {
    const char* name;
    int width, height;
  } cases[] = {{"no width", 0, 50}, {"no height", 50, 0}, {"neither", 0, 0}};
  for (const Case& c : cases) {
    TProbeControl& control = Make();
    control.SetBounds(0, 0, c.width, c.height);
    const HWND w = control.Handle();
    // The case only means something if the client area really has no width or no height, so the
    // test stops here otherwise.
    ASSERT_EQ(backend().ClientSize(w), (TSize{c.width, c.height})) << c.name;
    backend().ClearDrawLog(w);
    control.Canvas()->Brush().Color = clRed;
    control.Canvas()->FillRect(Rect(10, 10, 40, 40));
    control.Canvas()->TextOut(10, 10, "text");
    // Both calls are still logged although no pixel lies inside the area. The log records
    // operations, not their visible result.
    EXPECT_EQ(backend().DrawLog(w).size(), 2u) << c.name << ": drawn, with nothing to show";
  }
}

// ---- keys ----------------------------------------------------------------------------------------

TEST_F(ControlsTest, KeyIsDeliveredAsKeyDownThenItsCharacterThenKeyUp) {
  TProbeControl& control = Make();
  backend().TypeKey(control, 'K', ssCtrl);
  backend().TypeKey(control, VK_LEFT);
  // 'K' is 75 and Ctrl turns it into character 11, its place in the alphabet. The left arrow, key
  // 37, makes no character and so has no keypress between down and up.
  EXPECT_EQ(control.Log, (std::vector<std::string>{"keydown 75", "keypress 11", "keyup 75", "keydown 37", "keyup 37"}));
}

TEST_F(ControlsTest, KeysMakeTheCharactersOfTheKeyboardLayout) {
  // Letter keys carry the code of the capital, so 'A' without Shift gives 'a'. Ctrl with a letter
  // gives its place in the alphabet, with or without Shift: Z is 26. A result of 0 means that the
  // key makes no character.
  const struct Case {
    const char* name;
    WORD key;
    TShiftState shift;
    char character;
  } cases[] = {
      {"Ctrl+K", 'K', ssCtrl, 11},         {"Ctrl+Q", 'Q', ssCtrl, 17},
      {"Ctrl+A", 'A', ssCtrl, 1},          {"Ctrl+Shift+Z", 'Z', ssCtrl | ssShift, 26},
      {"a", 'A', 0, 'a'},                  {"Shift+A", 'A', ssShift, 'A'},
      {"digit", '7', 0, '7'},              {"Shift+digit", '1', ssShift, '!'},
      {"Tab", VK_TAB, 0, 9},               {"arrow", VK_RIGHT, 0, 0},
      {"Alt with a letter", 'K', ssAlt, 0}, {"Ctrl with a digit", '5', ssCtrl, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CharacterOfKey(c.key, c.shift), c.character) << c.name;
}

// ---- mouse ---------------------------------------------------------------------------------------

constexpr TControlStyle kClickStyle = csCaptureMouse | csClickEvents | csDoubleClicks;

TEST_F(ControlsTest, SecondPressOfADoubleClickGivesDblClickBeforeItsMouseDown) {
  TProbeControl& control = Make(kClickStyle);
  backend().DoubleClick(control, 5, 6);
  // A click is logged before the mouse-up of the same release. The second press reports dblclick
  // first and then a down marked double, and its release makes no second click.
  EXPECT_EQ(control.Log, (std::vector<std::string>{"down left at 5,6", "click", "up left at 5,6", "dblclick",
                                                   "down left double at 5,6", "up left at 5,6"}));
}

TEST_F(ControlsTest, WindowWithoutDoubleClicksSeesTwoPlainClicks) {
  // Without csDoubleClicks the second press is an ordinary one: it has no double mark and its
  // release clicks again.
  TProbeControl& control = Make(csCaptureMouse | csClickEvents);
  backend().DoubleClick(control, 5, 6);
  EXPECT_EQ(control.Log, (std::vector<std::string>{"down left at 5,6", "click", "up left at 5,6", "down left at 5,6",
                                                   "click", "up left at 5,6"}));
}

TEST_F(ControlsTest, MouseIsCapturedWhileAButtonIsHeldAndAReleaseOutsideDoesNotClick) {
  TProbeControl& control = Make(kClickStyle);
  DeliverMouseDown(control, mbLeft, 0, 10, 10, false);
  EXPECT_EQ(backend().GetCapture(), control.Handle());
  EXPECT_TRUE(IsMouseButtonDown(VK_LBUTTON));
  DeliverMouseMove(control, ssLeft, -40, 300);
  // The point -40,300 lies outside the control of 120 by 80 in both directions. The mouse-up still
  // arrives, but no click comes with it.
  DeliverMouseUp(control, mbLeft, 0, -40, 300);
  EXPECT_EQ(backend().GetCapture(), 0u);
  EXPECT_FALSE(IsMouseButtonDown(VK_LBUTTON));
  EXPECT_EQ(control.Log, (std::vector<std::string>{"down left at 10,10", "up left at -40,300"}));
}

TEST_F(ControlsTest, ControlWithoutCaptureStyleDoesNotCaptureTheMouse) {
  TProbeControl& control = Make(csClickEvents);
  DeliverMouseDown(control, mbLeft, 0, 10, 10, false);
  EXPECT_EQ(backend().GetCapture(), 0u);
  // The release is delivered so that the button does not count as held once the test is over.
  DeliverMouseUp(control, mbLeft, 0, 10, 10);
}

TEST_F(ControlsTest, WheelMovementGivesOneStepPerWheelDelta) {
  // One step is made for each 120 units, upwards when positive. A delta of 180 makes one step and
  // keeps 60, and the next 60 completes a second; 119 alone makes none.
  const struct Case {
    const char* name;
    std::vector<int> deltas;
    std::vector<std::string> steps;
  } cases[] = {
      {"one notch towards the user", {-120}, {"wheel down"}},
      {"three notches away from the user", {360}, {"wheel up", "wheel up", "wheel up"}},
      {"half notches add up", {60, 60}, {"wheel up"}},
      {"less than a notch", {119}, {}},
      {"a remainder is kept", {180, 60}, {"wheel up", "wheel up"}},
  };
  for (const Case& c : cases) {
    TProbeControl& control = Make();
    for (int delta : c.deltas) DeliverMouseWheel(control, 0, delta, TPoint{3, 4});
    EXPECT_EQ(control.Log, c.steps) << c.name;
  }
}

TEST_F(ControlsTest, WheelHandledByTheHostMakesNoSteps) {
  TProbeControl& control = Make();
  // Without the handled flag a delta of 240 would give two steps up.
  control.OnMouseWheel = [](TObject*, TShiftState, int, TPoint, bool& handled) { handled = true; };
  DeliverMouseWheel(control, 0, 240, TPoint{3, 4});
  EXPECT_TRUE(control.Log.empty());
}

// ---- windows -------------------------------------------------------------------------------------

TEST_F(ControlsTest, RecreateWndMakesANewWindowWithTheCurrentParametersAndKeepsTheFocus) {
  TProbeControl& control = Make();
  control.SetFocus();
  const HWND before = control.Handle();
  // Checked before the tab stop is set, so that the bit found after the recreation is known to
  // come from the new parameters.
  EXPECT_EQ(control.WindowParams().Style & WS_TABSTOP, 0u);
  control.SetTabStop(true);
  control.RecreateWnd();
  EXPECT_TRUE(control.HandleAllocated());
  EXPECT_NE(control.Handle(), before);
  EXPECT_NE(control.WindowParams().Style & WS_TABSTOP, 0u);
  // The focus belonged to the old window, which is gone, so it has to be given to the new one.
  EXPECT_TRUE(control.Focused());

  TProbeControl windowless;
  windowless.RecreateWnd();
  EXPECT_FALSE(windowless.HandleAllocated()) << "no window is made where there was none";
}

TEST_F(ControlsTest, ControlIsShowingOnlyWithAWindowWhileItAndItsParentsAreVisible) {
  // The parent is declared first and so is destroyed last, after the child that refers to it.
  TProbeControl parent;
  TProbeControl child;
  child.SetParent(&parent);
  EXPECT_FALSE(child.Showing()) << "no window yet";
  child.HandleNeeded();
  EXPECT_TRUE(parent.HandleAllocated()) << "a child's window needs its parent's";
  EXPECT_TRUE(child.Showing());
  // Only the parent is hidden here. The child's own visible flag is unchanged, yet it no longer
  // shows.
  parent.SetVisible(false);
  EXPECT_FALSE(child.Showing());
  // The parent is made visible again so that the last check depends on the child's own flag alone.
  parent.SetVisible(true);
  child.SetVisible(false);
  EXPECT_FALSE(child.Showing());
}

TEST_F(ControlsTest, ScreenToClientSubtractsTheClientOriginOfTheWindow) {
  TProbeControl parent(0, WS_BORDER);
  parent.SetBounds(100, 50, 300, 200);
  TProbeControl child(0, WS_BORDER);
  child.SetParent(&parent);
  child.SetBounds(10, 20, 50, 50);
  parent.HandleNeeded();
  child.HandleNeeded();
  // The client origin is the position plus the one-pixel border: 100+1 and 50+1.
  EXPECT_EQ(parent.ScreenToClient(TPoint{101, 51}), (TPoint{0, 0}));
  // Origins add up through the parents: 101+10+1 is 112 and 51+20+1 is 72.
  EXPECT_EQ(child.ScreenToClient(TPoint{112, 72}), (TPoint{0, 0}));
  // The reverse adds the origin, 112+5 and 72-5, and accepts points outside the client area.
  EXPECT_EQ(child.ClientToScreen(TPoint{5, -5}), (TPoint{117, 67}));
}

}  // namespace
