// SPDX-License-Identifier: MIT
// The Qt backend under the offscreen platform: font metrics and the pitch test, drawing into the
// backing image, the caret, the scroll bars both ways, keys, mouse and wheel, Sleep and the
// system clipboard.
#include "tests/qt/QtTestSupport.h"

#include "host/Clipbrd.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

using namespace quindle::host;

namespace {

// A control that records what reaches it, as "what detail" strings in arrival order.
class TRecordingControl : public TCustomControl {
 public:
  // The extra window style is only stored here and takes effect in CreateParams, so a test that
  // needs scroll bars must ask for them at construction, before the handle exists.
  explicit TRecordingControl(uint32_t style = 0) : TCustomControl(nullptr), FStyle(style) {
    SetControlStyle(ControlStyle() | csCaptureMouse | csDoubleClicks | csClickEvents);
    // The shift state is logged for key downs only. A shifted A therefore reads "down 65 shift"
    // and then "up 65", and expected lists have to follow that.
    OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { Log("down " + std::to_string(key) + Shift(shift)); };
    // The cast to uint8_t keeps characters above 127 positive where char is signed: 0xE9 is logged
    // as 233, not -23.
    OnKeyPress = [this](TObject*, char& key) { Log("char " + std::to_string(static_cast<uint8_t>(key))); };
    OnKeyUp = [this](TObject*, WORD& key, TShiftState) { Log("up " + std::to_string(key)); };
    OnMouseDown = [this](TObject*, TMouseButton, TShiftState shift, int x, int y) {
      Log("mouse down " + std::to_string(x) + "," + std::to_string(y) + ((shift & ssDouble) ? " double" : ""));
    };
    OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { Log("mouse up"); };
    OnDblClick = [this](TObject*) { Log("dblclick"); };
    // The comma puts both actions into one statement: the call is logged, then marked as handled.
    // Each call adds one entry, so the number of entries is the number of wheel calls.
    OnMouseWheelUp = [this](TObject*, TShiftState, TPoint, bool& handled) { Log("wheel up"), handled = true; };
    OnMouseWheelDown = [this](TObject*, TShiftState, TPoint, bool& handled) { Log("wheel down"), handled = true; };
  }

  // Nothing in the control empties this list. A test clears it right before the action it checks,
  // or relies on MakeControl having done so.
  std::vector<std::string> Events;
  std::function<void()> OnPaint;
  using TCustomControl::Canvas;

  // Scroll messages are logged before the base class sees them, and every message is still passed
  // on, so recording changes nothing about how the control behaves.
  void WndProc(TMessage& message) override {
    if (message.Msg == WM_VSCROLL || message.Msg == WM_HSCROLL) {
      TScrollInfo info;
      // The track position is asked for because a scroll message has only 16 bits of room for a
      // position. A drag to 150000 would be cut to 150000 - 2 * 65536 = 18928 there.
      info.fMask = SIF_TRACKPOS;
      GetScrollInfo(Handle(), message.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, info);
      const int code = static_cast<int>(message.WParam & 0xFFFF);
      std::string entry = (message.Msg == WM_VSCROLL ? "vscroll " : "hscroll ") + std::to_string(code);
      // Only the two thumb codes carry a position, as in "vscroll 5 at 150000". For the other
      // codes the entry ends with the number, as in "vscroll 8".
      if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) entry += " at " + std::to_string(info.nTrackPos);
      Log(entry);
    }
    TCustomControl::WndProc(message);
  }

 protected:
  void CreateParams(TCreateParams& params) override {
    // The base class fills in its parameters first. The extra bits are then added with OR, so none
    // of the styles it chose is lost.
    TCustomControl::CreateParams(params);
    params.Style |= FStyle;
  }
  void Paint() override {
    if (OnPaint) OnPaint();
  }

 private:
  // Each name starts with a space so that the result can be appended directly to an entry. The
  // order is fixed as shift, ctrl, alt, whatever order the keys went down in.
  static std::string Shift(TShiftState shift) {
    std::string s;
    if (shift & ssShift) s += " shift";
    if (shift & ssCtrl) s += " ctrl";
    if (shift & ssAlt) s += " alt";
    return s;
  }
  void Log(const std::string& entry) { Events.push_back(entry); }
  uint32_t FStyle;
};

class QtBackendBehaviour : public QtBackendTest {
 protected:
  void TearDown() override {
    // The controls go first, while the backend that holds their windows is still installed. The
    // base TearDown then runs the event loop, uninstalls the backend and destroys it.
    controls.clear();
    QtBackendTest::TearDown();
  }

  // A shown top-level control window of the given outer size, painted once, exposed.
  TRecordingControl& MakeControl(int width = 200, int height = 120, uint32_t style = 0) {
    // The vector holds pointers, so the reference returned for one control stays valid when a
    // later call makes the vector grow.
    controls.push_back(std::make_unique<TRecordingControl>(style));
    TRecordingControl& control = *controls.back();
    control.SetColor(clWhite);
    control.SetBounds(0, 0, width, height);
    control.HandleNeeded();
    control.Update();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Window(control)));
    Settle();
    // Creating, painting and exposing the window may log entries of their own. Clearing comes
    // last, after the loop has settled, so a test starts from an empty list.
    control.Events.clear();
    return control;
  }
  // Sets the range, page and position of one of the control's bars and returns Qt's bar.
  QScrollBar* SetBar(TRecordingControl& control, int which, int max, UINT page, int pos) {
    TScrollInfo info;
    info.fMask = SIF_ALL;
    // The maximum is inclusive and the minimum keeps TScrollInfo's default. With max 99 and page
    // 10 the last position the bar can reach is 90, not 99.
    info.nMax = max, info.nPage = page, info.nPos = pos;
    SetScrollInfo(control.Handle(), which, info, true);
    return backend->ScrollBar(control.Handle(), which);
  }
  QWidget* Window(TRecordingControl& control) { return backend->Widget(control.Handle()); }
  QWidget* Client(TRecordingControl& control) { return backend->ClientWidget(control.Handle()); }
  const QImage& Surface(TRecordingControl& control) { return *backend->Surface(control.Handle()); }
  // What the client area shows on screen: the backing image with the caret over it.
  QImage Shown(TRecordingControl& control) { return Client(control)->grab().toImage(); }

  std::vector<std::unique_ptr<TRecordingControl>> controls;
};

// ---- fonts -------------------------------------------------------------------------------------

TEST_F(QtBackendBehaviour, FixedsysIsTheSystemFixedPitchFontAtTheSamePixelHeight) {
  for (int pixels : {12, 16, 24}) {
    // The expected font is built from Qt alone, without the backend, so the two sides are computed
    // independently. The negative height passed below asks for a font of that many pixels, the
    // same measure setPixelSize takes.
    QFont expected = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    expected.setPixelSize(pixels);
    const QFontMetrics metrics(expected);
    const TFontInfo info = backend->FontInfo(TFontSpec{"Fixedsys", -pixels});
    EXPECT_EQ(info.FaceName, QFontInfo(expected).family().toStdString()) << pixels;
    EXPECT_EQ(info.Height, metrics.height()) << pixels;
    EXPECT_EQ(info.Ascent, metrics.ascent()) << pixels;
    // The cell is what "H" measures.
    EXPECT_EQ(info.AveCharWidth, metrics.horizontalAdvance(QLatin1Char('H'))) << pixels;
    EXPECT_EQ(backend->TextExtent(TFontSpec{"Fixedsys", -pixels}, "H"), (TSize{info.AveCharWidth, info.Height}))
        << pixels;
  }
}

TEST_F(QtBackendBehaviour, ThePitchTestMeasuresTheAdvancesOfTheFontItself) {
  struct Case {
    const char* name;
    const char* family;
    bool fixed;
  };
  // The two missing families check the substitute: a family that is not installed has to be
  // replaced by one of the same pitch, since a hex view's columns depend on it.
  const Case cases[] = {
      {"a monospaced family", "DejaVu Sans Mono", true},
      {"a proportional family", "DejaVu Sans", false},
      {"the system's fixed font", "Fixedsys", true},
      {"a missing Windows fixed family", "Courier New", true},
      {"a missing proportional family", "Arial", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(backend->FontInfo(TFontSpec{c.family, -16}).FixedPitch, c.fixed) << c.name;
    // The same family is asked for a second time through the layer's TFont and text metrics, so
    // that the flag callers read there agrees with the backend's own answer.
    TFont font;
    font.SetName(c.family);
    font.SetHeight(-16);
    TTextMetric metric;
    ASSERT_TRUE(GetTextMetricsOfFont(font, metric)) << c.name;
    // The metrics flag is set for variable pitch.
    EXPECT_EQ((metric.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0, c.fixed) << c.name;
  }
}

TEST_F(QtBackendBehaviour, APositiveHeightIsTheCellHeightAndNoCellIsTaller) {
  for (int cell : {14, 17, 20}) {
    const TFontInfo info = backend->FontInfo(TFontSpec{"Fixedsys", cell});
    EXPECT_LE(info.Height, cell) << cell;
    // The lower bound keeps the upper one from being met by a tiny font. For cell 17 the integer
    // division gives 8, so the result must be at least as tall as the font of 8 pixels.
    EXPECT_GE(info.Height, backend->FontInfo(TFontSpec{"Fixedsys", -(cell / 2)}).Height) << cell;
  }
}

// ---- drawing -------------------------------------------------------------------------------------

TEST_F(QtBackendBehaviour, DrawingOutsideThePaintCycleLandsInTheBackingImageAtOnce) {
  TRecordingControl& control = MakeControl();
  control.Canvas()->Brush().Color = clRed;
  control.Canvas()->FillRect(Rect(5, 5, 15, 15));
  // No event loop turn yet: the image has it already.
  EXPECT_EQ(PixelOf(Surface(control), 10, 10), clRed);
  // The rectangle covers 5 to 14 in both directions, its right and bottom edges being exclusive,
  // so x = 20 must still show the control's own white.
  EXPECT_EQ(PixelOf(Surface(control), 20, 10), clWhite);
  Settle();
  EXPECT_EQ(PixelOf(Shown(control), 10, 10), clRed);
}

TEST_F(QtBackendBehaviour, ThePaintCycleFillsTheClientWithColorBeforePaint) {
  TRecordingControl& control = MakeControl(100, 60);
  // Black is neither the control's colour nor the brush's, so the check for yellow below can pass
  // only if OnPaint ran and found the client area already filled.
  TColor underPaint = clBlack;
  control.OnPaint = [&] {
    underPaint = PixelOf(Surface(control), 50, 30);
    control.Canvas()->Brush().Color = clBlue;
    control.Canvas()->FillRect(Rect(0, 0, 10, 10));
  };
  control.SetColor(clYellow);
  control.Invalidate();
  control.Update();
  EXPECT_EQ(underPaint, clYellow);
  EXPECT_EQ(PixelOf(Surface(control), 5, 5), clBlue);
  EXPECT_EQ(PixelOf(Surface(control), 50, 30), clYellow);
  // Here no Update follows the Invalidate, so the cycle has to come from the event loop. Settle
  // turns the loop three times, yet the count may rise by just one.
  const int before = backend->PaintCycles(control.Handle());
  control.Invalidate();
  Settle();
  // A due cycle also runs from the event loop when the widget is exposed.
  EXPECT_EQ(backend->PaintCycles(control.Handle()), before + 1);
}

TEST_F(QtBackendBehaviour, ACachedGlyphIsDrawnAnewInOtherColours) {
  TRecordingControl& control = MakeControl(200, 60);
  TCanvas& canvas = *control.Canvas();
  canvas.Font().SetName("Fixedsys");
  canvas.Font().SetHeight(-16);
  const int width = canvas.TextWidth("M"), height = canvas.TextHeight("M");
  auto draw = [&](int x, TColor fore, TColor back) {
    canvas.Font().SetColor(fore);
    canvas.Brush().Color = back;
    canvas.TextOut(x, 0, "M");
  };
  // Only exact colour matches count. A blended edge pixel would belong to neither colour, which is
  // why the counts of two cells are compared with each other and not with the cell's area.
  auto count = [&](int x, TColor color) {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int dx = 0; dx < width; ++dx) n += PixelOf(Surface(control), x + dx, y) == color;
    return n;
  };
  // The same glyph is drawn black, red and black again, 40 pixels apart. The third cell must equal
  // the first pixel for pixel, which shows that drawing in red left nothing behind in a cached
  // glyph.
  draw(0, clBlack, clWhite);
  draw(40, clRed, clYellow);
  draw(80, clBlack, clWhite);
  EXPECT_GT(count(0, clBlack), 0);
  EXPECT_EQ(count(40, clBlack), 0);
  EXPECT_EQ(count(40, clRed), count(0, clBlack));
  EXPECT_EQ(count(40, clYellow), count(0, clWhite));
  EXPECT_EQ(Surface(control).copy(0, 0, width, height), Surface(control).copy(80, 0, width, height));
}

TEST_F(QtBackendBehaviour, CodePointTextDrawsEachCharacterInOneCellWhateverTheCodePage) {
  TRecordingControl& control = MakeControl(200, 60);
  TCanvas& canvas = *control.Canvas();
  canvas.Font().SetName("Fixedsys");
  canvas.Font().SetHeight(-16);
  canvas.Font().SetColor(clBlack);
  canvas.Brush().Color = clWhite;
  const int width = canvas.TextWidth("M"), height = canvas.TextHeight("M");
  auto cell = [&](int x) { return Surface(control).copy(x, 0, width, height); };
  auto ink = [&](int x) {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int dx = 0; dx < width; ++dx) n += PixelOf(Surface(control), x + dx, y) != clWhite;
    return n;
  };
  // The code page matters only for the byte string, which is drawn into cells 0 and 1. It is
  // restored before the code point text goes into cells 4, 5 and 6, so that call gets no help from
  // it.
  const int saved = SystemCodePage();
  SetSystemCodePage(CP_WINDOWS_1252);
  canvas.TextOut(0, 0, "\xE9?");
  SetSystemCodePage(saved);
  canvas.TextOutChars(4 * width, 0, U"\u00E9\u65E5\u00B7");
  // The same glyph as the code page's byte for it; a character the code page lacks is its own
  // glyph, not the question mark, and stays inside its cell.
  EXPECT_EQ(cell(4 * width), cell(0));
  EXPECT_GT(ink(5 * width), 0);
  EXPECT_NE(cell(5 * width), cell(width));
  EXPECT_GT(ink(6 * width), 0);
  EXPECT_LT(ink(6 * width), ink(4 * width));
  // Cell 7 must stay blank. If the wide character in cell 5 advanced by two cells, the dot after
  // it would land here instead of in cell 6.
  EXPECT_EQ(ink(7 * width), 0);
}

// ---- caret ---------------------------------------------------------------------------------------

TEST_F(QtBackendBehaviour, TheCaretShowsAsAnInvertedCellOnlyWhenEveryHideIsMatched) {
  TRecordingControl& control = MakeControl(100, 60);
  // With blinking on, what a grab shows would depend on the moment it is taken.
  backend->SetCaretBlinking(false);
  const HWND h = control.Handle();
  ASSERT_TRUE(CreateCaret(h, nullptr, 8, 16));
  // The caret covers x 10 to 17 and y 20 to 35. The point 14,28 probed below lies inside it, and
  // 19,28 lies just to its right.
  SetCaretPos(10, 20);
  struct Step {
    const char* name;
    BOOL (*action)(HWND);
    bool shown;
  };
  // Hides are counted. The count starts at 1 for a new caret and goes 0, 1, 2, 1, 0 through the
  // steps, and the caret is visible only at 0. That is why the first show after two hides changes
  // nothing.
  const Step steps[] = {
      {"a new caret is hidden", nullptr, false},
      {"the first show shows it", ShowCaret, true},
      {"one hide hides it", HideCaret, false},
      {"a second hide", HideCaret, false},
      {"one show of two", ShowCaret, false},
      {"the matching show", ShowCaret, true},
  };
  for (const Step& step : steps) {
    if (step.action) step.action(h);
    Settle();
    const QImage shown = Shown(control);
    EXPECT_EQ(PixelOf(shown, 14, 28), step.shown ? clBlack : clWhite) << step.name;
    EXPECT_EQ(PixelOf(shown, 19, 28), clWhite) << step.name;  // beside the cell
    EXPECT_EQ(PixelOf(Surface(control), 14, 28), clWhite) << step.name;  // never in the image
  }
  DestroyCaret();
  Settle();
  EXPECT_EQ(PixelOf(Shown(control), 14, 28), clWhite);
}

TEST_F(QtBackendBehaviour, TheCaretBlinksAtTheSystemRate) {
  TRecordingControl& control = MakeControl(100, 60);
  QStyleHints* hints = QGuiApplication::styleHints();
  // The flash time belongs to the application, which all tests of the run share, so the old value
  // is put back at the end.
  const int saved = hints->cursorFlashTime();
  hints->setCursorFlashTime(800);
  ASSERT_TRUE(CreateCaret(control.Handle(), nullptr, 8, 16));
  ShowCaret(control.Handle());
  // Qt's flash time is a whole cycle of on and off, while the blink interval is the time between
  // two changes, so 800 gives 400.
  EXPECT_EQ(backend->CaretBlinkInterval(), 400);
  hints->setCursorFlashTime(0);
  SetCaretPos(1, 1);
  // No blinking: shown steadily.
  EXPECT_EQ(backend->CaretBlinkInterval(), 0);
  EXPECT_TRUE(backend->CaretShownNow());
  DestroyCaret();
  hints->setCursorFlashTime(saved);
}

// ---- scroll bars ---------------------------------------------------------------------------------

TEST_F(QtBackendBehaviour, TheLayersBarStateIsShownOnTheQtBar) {
  struct Case {
    const char* name;
    int min, max, page, pos;
    int qtMax, qtPage;
    bool enabled;
  };
  // Qt's maximum is the last reachable position, max - page + 1: 99 - 10 + 1 = 90, and 199999 -
  // 1000 + 1 = 199000. In the last row the page of 10 exceeds the six units 0 to 5, so the page
  // becomes 6 and the maximum 0.
  const Case cases[] = {
      {"a long range", 0, 99, 10, 5, 90, 10, true},
      {"a position past the last page is clamped", 0, 99, 10, 95, 90, 10, true},
      {"a range beyond 16 bits", 0, 199999, 1000, 150000, 199000, 1000, true},
      {"a needless bar stays shown, disabled, its page the whole range", 0, 5, 10, 0, 0, 6, false},
  };
  TRecordingControl& control = MakeControl(200, 120, WS_VSCROLL);
  QScrollBar* bar = backend->ScrollBar(control.Handle(), SB_VERT);
  ASSERT_NE(bar, nullptr);
  for (const Case& c : cases) {
    TScrollInfo info;
    // Without SIF_DISABLENOSCROLL a bar with nothing to scroll would be hidden instead of
    // disabled, and the last row expects it to stay visible.
    info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    info.nMin = c.min, info.nMax = c.max, info.nPage = static_cast<UINT>(c.page), info.nPos = c.pos;
    SetScrollInfo(control.Handle(), SB_VERT, info, true);
    EXPECT_EQ(bar->minimum(), c.min) << c.name;
    EXPECT_EQ(bar->maximum(), c.qtMax) << c.name;
    EXPECT_EQ(bar->pageStep(), c.qtPage) << c.name;
    EXPECT_EQ(bar->value(), std::min(c.pos, c.qtMax)) << c.name;
    EXPECT_EQ(bar->isEnabled(), c.enabled) << c.name;
    EXPECT_TRUE(bar->isVisibleTo(Window(control))) << c.name;
  }
}

TEST_F(QtBackendBehaviour, UserActionsOnABarArriveAsScrollCodes) {
  struct Case {
    const char* name;
    QAbstractSlider::SliderAction action;
    int code;
  };
  const Case cases[] = {
      {"line down", QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN},
      {"line up", QAbstractSlider::SliderSingleStepSub, SB_LINEUP},
      {"page down", QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN},
      {"page up", QAbstractSlider::SliderPageStepSub, SB_PAGEUP},
      {"top", QAbstractSlider::SliderToMinimum, SB_TOP},
      {"bottom", QAbstractSlider::SliderToMaximum, SB_BOTTOM},
  };
  TRecordingControl& control = MakeControl(200, 120, WS_VSCROLL | WS_HSCROLL);
  for (int which : {SB_VERT, SB_HORZ}) {
    // Position 40 lies well inside 0 to 90, so every action in the table would move the bar if
    // Qt's step were kept: to 41 or 39, 50 or 30, 0 or 90.
    QScrollBar* bar = SetBar(control, which, 99, 10, 40);
    const std::string prefix = which == SB_VERT ? "vscroll " : "hscroll ";
    for (const Case& c : cases) {
      control.Events.clear();
      bar->triggerAction(c.action);
      Settle();
      EXPECT_EQ(control.Events, std::vector<std::string>{prefix + std::to_string(c.code)}) << c.name;
      // The control did not move: the bar shows the control's position, not Qt's step.
      EXPECT_EQ(bar->value(), 40) << c.name;
    }
  }
}

TEST_F(QtBackendBehaviour, AThumbDragCarriesTheFullTrackPositionAndEndsTheScroll) {
  TRecordingControl& control = MakeControl(200, 120, WS_VSCROLL);
  QScrollBar* bar = SetBar(control, SB_VERT, 199999, 1000, 0);
  // These three calls act out a drag. Moving the held slider gives the track code 5, letting go
  // gives the final position 4 and then the end of scroll 8, and the order is part of the check.
  bar->setSliderDown(true);
  bar->setSliderPosition(150000);
  bar->setSliderDown(false);
  Settle();
  EXPECT_EQ(control.Events, (std::vector<std::string>{"vscroll 5 at 150000", "vscroll 4 at 150000", "vscroll 8"}));
}

TEST_F(QtBackendBehaviour, AClickOnAnArrowStepsOnceAndEndsTheScroll) {
  TRecordingControl& control = MakeControl(200, 120, WS_VSCROLL);
  QScrollBar* bar = SetBar(control, SB_VERT, 99, 10, 40);
  // The point is three pixels above the lower end of the bar, where the down arrow lies. Press and
  // release follow each other at once, so auto-repeat gets no time to add a second step.
  const QPoint downArrow(bar->width() / 2, bar->height() - 3);
  QTest::mouseClick(bar, Qt::LeftButton, {}, downArrow);
  Settle();
  EXPECT_EQ(control.Events, (std::vector<std::string>{"vscroll 1", "vscroll 8"}));
}

// ---- keys ------------------------------------------------------------------------------------------

TEST(QtKeyMapping, QtKeysBecomeVirtualKeyCodes) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode;
    WORD vk;
  };
  // A shifted digit reaches Qt as its symbol. With a scan code the digit comes from the physical
  // key, so 14 gives '5' whatever the symbol is. With scan code 0 only the symbol is left, and '!'
  // gives '1'. An unknown key gives 0.
  const Case cases[] = {
      {"a letter", Qt::Key_Q, {}, 0, 'Q'},
      {"a shifted letter", Qt::Key_Q, Qt::ShiftModifier, 0, 'Q'},
      {"a digit", Qt::Key_7, {}, 0, '7'},
      {"a shifted digit by its keycode", Qt::Key_Percent, Qt::ShiftModifier, 14, '5'},
      {"a shifted digit without keycode", Qt::Key_Exclam, Qt::ShiftModifier, 0, '1'},
      {"a keypad digit", Qt::Key_7, Qt::KeypadModifier, 0, VK_NUMPAD0 + 7},
      {"a function key", Qt::Key_F5, {}, 0, VK_F1 + 4},
      {"page down", Qt::Key_PageDown, {}, 0, VK_NEXT},
      {"delete", Qt::Key_Delete, {}, 0, VK_DELETE},
      {"tab", Qt::Key_Tab, {}, 0, VK_TAB},
      {"back tab", Qt::Key_Backtab, Qt::ShiftModifier, 0, VK_TAB},
      {"enter", Qt::Key_Enter, Qt::KeypadModifier, 0, VK_RETURN},
      {"a comma", Qt::Key_Comma, {}, 0, 188},
      {"control itself", Qt::Key_Control, Qt::ControlModifier, 0, VK_CONTROL},
      {"a key the layer has no code for", Qt::Key_LaunchMail, {}, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyOfQtKey(c.key, c.modifiers, c.scanCode), c.vk) << c.name;
}

TEST(QtKeyMapping, KeysMakeEightBitCharactersOfTheSystemCodePage) {
  SetSystemCodePage(CP_WINDOWS_1252);
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    std::string chars;
  };
  // An empty result means that the key types nothing, even when Qt supplies text for it, as with
  // Delete, Alt and X, or Ctrl and 5. A character the code page lacks still types something,
  // namely '?'.
  const Case cases[] = {
      {"a letter", Qt::Key_A, {}, "a", "a"},
      {"Ctrl with the first letter", Qt::Key_A, Qt::ControlModifier, "\x01", "\x01"},
      {"Ctrl with the last letter", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a", "\x1a"},
      {"Ctrl with a digit", Qt::Key_5, Qt::ControlModifier, "5", ""},
      {"an accented letter", Qt::Key_Eacute, {}, QString(QChar(0xE9)), "\xE9"},
      {"the euro sign", Qt::Key_unknown, {}, QString(QChar(0x20AC)), "\x80"},
      {"a letter outside the code page", Qt::Key_unknown, {}, QString(QChar(0x0416)), "?"},
      {"Alt with a letter", Qt::Key_X, Qt::AltModifier, "x", ""},
      {"return", Qt::Key_Return, {}, "\r", "\r"},
      {"backspace", Qt::Key_Backspace, {}, "\b", "\b"},
      {"delete", Qt::Key_Delete, {}, "\x7f", ""},
      {"an arrow", Qt::Key_Left, {}, "", ""},
  };
  for (const Case& c : cases) {
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
    EXPECT_EQ(CharactersOfKeyEvent(event), c.chars) << c.name;
  }
}

TEST_F(QtBackendBehaviour, AKeyArrivesAsKeyDownThenItsCharacterThenKeyUp) {
  struct Case {
    const char* name;
    Qt::Key key;
    char text;  // what the key types, for the keys that type
    Qt::KeyboardModifiers modifiers;
    std::vector<std::string> events;
  };
  // The modifier keys come as keys of their own around the key they modify.
  const Case cases[] = {
      {"a shifted letter", Qt::Key_A, 'A', Qt::ShiftModifier,
       {"down 16 shift", "down 65 shift", "char 65", "up 65", "up 16"}},
      {"Ctrl with a letter", Qt::Key_B, 'b', Qt::ControlModifier,
       {"down 17 ctrl", "down 66 ctrl", "char 2", "up 66", "up 17"}},
      {"an arrow", Qt::Key_Right, 0, {}, {"down 39", "up 39"}},
  };
  TRecordingControl& control = MakeControl();
  control.SetFocus();
  Settle();
  for (const Case& c : cases) {
    control.Events.clear();
    // The overload taking a character is used for keys that type, so the event carries text. Ctrl
    // with 'b' must still arrive as character 2, the control code, and not as the letter.
    if (c.text)
      QTest::keyClick(Window(control), c.text, c.modifiers);
    else
      QTest::keyClick(Window(control), c.key, c.modifiers);
    Settle();
    EXPECT_EQ(control.Events, c.events) << c.name;
  }
}

// ---- mouse -----------------------------------------------------------------------------------------

TEST_F(QtBackendBehaviour, APressedButtonCapturesTheMouseAndIsReadLiveUntilReleased) {
  TRecordingControl& control = MakeControl();
  QWindow* window = Window(control)->windowHandle();
  // The events go to the native window, so the point has to be in window coordinates. The control
  // must nevertheless report 30,20, which shows that the offset of the client area is taken off
  // again.
  const QPoint inClient = Client(control)->mapTo(Window(control), QPoint(30, 20));
  QTest::mousePress(window, Qt::LeftButton, {}, inClient);
  Settle();
  EXPECT_EQ(backend->GetCapture(), control.Handle());
  EXPECT_TRUE(backend->ButtonDown(VK_LBUTTON));
  EXPECT_TRUE(IsMouseButtonDown(VK_LBUTTON));
  QTest::mouseRelease(window, Qt::LeftButton, {}, inClient);
  Settle();
  EXPECT_EQ(backend->GetCapture(), 0u);
  EXPECT_FALSE(backend->ButtonDown(VK_LBUTTON));
  EXPECT_EQ(control.Events, (std::vector<std::string>{"mouse down 30,20", "mouse up"}));
}

TEST_F(QtBackendBehaviour, ADoubleClickGivesDblClickBeforeTheMouseDownOfTheSecondPress) {
  TRecordingControl& control = MakeControl();
  const QPoint inClient = Client(control)->mapTo(Window(control), QPoint(12, 8));
  QTest::mouseDClick(Window(control)->windowHandle(), Qt::LeftButton, {}, inClient);
  Settle();
  EXPECT_EQ(control.Events, (std::vector<std::string>{"mouse down 12,8", "mouse up", "dblclick",
                                                      "mouse down 12,8 double", "mouse up"}));
}

TEST_F(QtBackendBehaviour, EachWheelStepIsOneWheelCall) {
  struct Case {
    const char* name;
    int delta;
    std::vector<std::string> events;
  };
  // One wheel step is 120 units, so -240 must give two separate calls and not one call for a
  // double step.
  const Case cases[] = {
      {"one step away", 120, {"wheel up"}},
      {"two steps towards", -240, {"wheel down", "wheel down"}},
  };
  TRecordingControl& control = MakeControl();
  for (const Case& c : cases) {
    control.Events.clear();
    const QPointF at(20, 20);
    QWheelEvent wheel(at, Client(control)->mapToGlobal(at), QPoint(), QPoint(0, c.delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Client(control), &wheel);
    Settle();
    EXPECT_EQ(control.Events, c.events) << c.name;
  }
}

// ---- Sleep -----------------------------------------------------------------------------------------

TEST_F(QtBackendBehaviour, SleepKeepsTheEventLoopRunningAndHoldsInputUntilItReturns) {
  TRecordingControl& control = MakeControl();
  bool timerRan = false;
  // The two items queued here must fare differently during Sleep: the timer has to fire, which
  // shows that the loop ran, while the key has to wait. Only the turn of the loop after Sleep
  // delivers it.
  QTimer::singleShot(0, [&] { timerRan = true; });
  QCoreApplication::postEvent(Window(control), new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier));
  ::Sleep(20);
  EXPECT_TRUE(timerRan);
  EXPECT_TRUE(control.Events.empty());
  Settle();
  EXPECT_EQ(control.Events, std::vector<std::string>{"down 39"});
}

// ---- clipboard -------------------------------------------------------------------------------------

TEST_F(QtBackendBehaviour, APrivateFormatTravelsUnderItsSharedMimeTypeBesideTheText) {
  const UINT format = RegisterClipboardFormatA("Quindle Clipboard Format");
  // The length is given explicitly because the first byte is zero. Built from the literal alone,
  // the string would be empty.
  const std::string bytes("\x00\x7F\xFF\x00\x10", 5);
  ASSERT_TRUE(backend->ClipboardOpen());
  backend->ClipboardEmpty();
  ASSERT_TRUE(backend->ClipboardSet(format, GetClipboardFormatName(format), bytes));
  // These are the UTF-16 units '0', '7' and a terminating zero, low byte first; the terminator
  // must not show up in the text. The 7 is written as \x37 because a plain 7 after \0 would be
  // read as part of an octal escape.
  ASSERT_TRUE(backend->ClipboardSet(CF_UNICODETEXT, "", std::string("0\0\x37\0\0\0", 6)));
  backend->ClipboardClose();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  const QString mime = "application/x-qt-windows-mime;value=\"Quindle Clipboard Format\"";
  EXPECT_EQ(data->data(mime), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  EXPECT_EQ(data->text(), "07");
}

TEST_F(QtBackendBehaviour, WhatAnotherProgramPutOnTheClipboardIsRead) {
  const UINT format = RegisterClipboardFormatA("Quindle Clipboard Format");
  QGuiApplication::clipboard()->setText(QString::fromUtf8("Gr\u00FC\u00DFe \u20AC"));
  // The literal is split after \xDF because the letter e is also a hex digit and would be taken
  // into the escape. The euro sign comes back as 0x80, its byte in Windows-1252.
  EXPECT_EQ(Clipboard().GetAsText(), "Gr\xFC\xDF" "e \x80");
  EXPECT_FALSE(Clipboard().HasFormat(format));

  auto* data = new QMimeData;
  data->setData("application/x-qt-windows-mime;value=\"Quindle Clipboard Format\"", QByteArray("\x01\x02", 2));
  // The clipboard takes ownership of the object here, so the test must not delete it.
  QGuiApplication::clipboard()->setMimeData(data);
  ASSERT_TRUE(backend->ClipboardOpen());
  EXPECT_EQ(backend->ClipboardGet(format, GetClipboardFormatName(format)), std::string("\x01\x02", 2));
  EXPECT_FALSE(backend->ClipboardHas(CF_TEXT, ""));
  backend->ClipboardClose();
}

}  // namespace

namespace {

// ---- lifetime --------------------------------------------------------------------------------------

TEST(QtBackendLifetime, ABackendDestroyedBeforeTheEventLoopTurnsLeavesNoWorkThatReachesIt) {
  // This test does without the fixture because the order of destruction is its subject: control,
  // installation, backend, with no turn of the event loop in between.
  auto backend = std::make_unique<TQtBackend>();
  SetBackend(backend.get());
  auto control = std::make_unique<TRecordingControl>();
  control->SetBounds(0, 0, 80, 40);
  control->HandleNeeded();
  const HWND window = control->Handle();
  // QPointer turns null when the widget is deleted, so it can be asked about the widget even after
  // the backend is gone.
  QPointer<QWidget> widget = backend->Widget(window);
  control->Canvas()->Brush().Color = clRed;
  control->Canvas()->FillRect(Rect(0, 0, 10, 10));  // an update of the screen is queued
  control.reset();                                   // the window goes, its widget later
  SetBackend(nullptr);
  backend.reset();
  // The loop has not turned yet, so a deferred delete cannot have run by itself. The widget must
  // have been destroyed by the time the backend's destructor returned.
  EXPECT_TRUE(widget.isNull());
  Settle();  // what was queued for the window finds nothing
}

}  // namespace
