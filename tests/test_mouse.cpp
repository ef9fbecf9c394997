// SPDX-License-Identifier: MIT
// Mouse and wheel through the headless input delivery: the hit rules of a press, Shift and right
// presses, drag selection, automatic scrolling over the scripted pointer, buttons and clock, the
// wheel and the double click.
#include "tests/support/QuindleFixture.h"

#include "host/Backend.h"

#include <string>
#include <vector>

using namespace quindle;

namespace {

// The option sets of the tests; the two below each clear a single bit of it, so a test that
// compares them shows the effect of that one option.
constexpr TQuindleOptions kAll = AllQuindleOptions;
constexpr TQuindleOptions kNoAutoHide = kAll & ~OptionBit(hoAutoHideSelection);
constexpr TQuindleOptions kNoSelect = kAll & ~OptionBit(hoAllowSelect);

// Cells are 8 x 16 pixels; the hex area starts at 5 + 10 * 8 = 85, the character area at
// 85 + 48 * 8 = 469. The client is 88 pixels high: five whole rows and a partial one.
constexpr int kCellW = 8;
constexpr int kCellH = 16;
// Left edges in client pixels. A hex byte takes three cells of 8 pixels (two digits and a
// separator), so sixteen bytes take 48 cells, 384 pixels, and 85 + 384 = 469.
constexpr int kHexLeft = 85;
constexpr int kChrLeft = 469;
constexpr int kClientHeight = 88;

// Centre of one digit cell. For row 1, column 3, the first digit gives x = 85 + 72 + 4 = 161 and y
// = 16 + 8 = 24; the second digit lies one cell, 8 pixels, further right. The row counts from the
// top of the view, so the byte it names depends on the top row.
TPoint HexPoint(int screenRow, int col, bool high) {
  return {kHexLeft + 3 * kCellW * col + (high ? kCellW / 2 : kCellW + kCellW / 2), kCellH * screenRow + kCellH / 2};
}
// The character area has one cell per byte and no separators, so a column is 8 pixels wide here
// and not 24.
TPoint ChrPoint(int screenRow, int col) { return {kChrLeft + kCellW * col + kCellW / 2, kCellH * screenRow + kCellH / 2}; }

class MouseTest : public QuindleTest {
 protected:
  void SetUp() override {
    QuindleTest::SetUp();
    MakeControl(640, kClientHeight);
    events.Attach(*control);
    // Recorded in the same list as the control's own events, so the tests can check that the
    // host's handler runs before the caret moves.
    control->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { events.Add("mousedown"); };
  }

  // The pointer and the button state are set before the message goes out, because automatic
  // scrolling reads them from the backend and not from the message.
  void Press(TPoint p, TMouseButton button = mbLeft, TShiftState shift = 0) {
    backend().SetPointer(control->ClientToScreen(p));
    backend().SetButton(ButtonCode(button), true);
    DeliverMouseDown(*control, button, shift, p.X, p.Y, false);
  }
  void Release(TPoint p, TMouseButton button = mbLeft) {
    backend().SetPointer(control->ClientToScreen(p));
    backend().SetButton(ButtonCode(button), false);
    DeliverMouseUp(*control, button, 0, p.X, p.Y);
  }
  // Passes ssLeft even when the left button is up. A test that expects no drag therefore shows
  // that the control goes by its own dragging state and not by the shift state of the move.
  void Move(TPoint p) {
    backend().SetPointer(control->ClientToScreen(p));
    DeliverMouseMove(*control, ssLeft, p.X, p.Y);
  }
  // At the given time on the simulated clock, from now, the pointer goes to a client point.
  void PointerAt(uint32_t afterMs, TPoint p) {
    // Converted when the call is made, and captured by value for the later callback.
    const TPoint screen = control->ClientToScreen(p);
    // The time counts from the clock at this call, so it has to be scheduled before the Move that
    // starts a roll: that Move returns only when the roll is over.
    backend().Schedule(backend().Clock() + afterMs, [this, screen] { backend().SetPointer(screen); });
  }
  // At the given time from now the left button comes up (its message waits for the roll to end).
  void ButtonUpAt(uint32_t afterMs) {
    // Changes just the polled button state and delivers no mouse-up, so the control is still in
    // its drag afterwards until Release is called.
    backend().Schedule(backend().Clock() + afterMs, [this] { backend().SetButton(VK_LBUTTON, false); });
  }
  static int ButtonCode(TMouseButton button) {
    return button == mbLeft ? VK_LBUTTON : button == mbRight ? VK_RBUTTON : VK_MBUTTON;
  }

  // The caret position in hex digits, counted from 1: byte b has 2 * b + 1 for its first digit and
  // 2 * b + 2 for its second. Byte 19 gives 39 and 40.
  int32_t DLen() { return control->GetDLen(); }
  int32_t Top() { return Q::TopRow(*control); }
  // Both ends are inclusive and in ascending order, whichever way the drag went: from byte 30 back
  // to byte 19 is 19..30.
  void ExpectSelection(int32_t first, int32_t last) {
    EXPECT_TRUE(Q::Selected(*control));
    EXPECT_EQ(Q::SelStart(*control), first);
    EXPECT_EQ(Q::SelEnd(*control), last);
  }
};

// ---- hit rules of a press ----------------------------------------------------------------------

struct HitCase {
  const char* name;
  TPoint point;
  bool hits;
  // Caret digit after the press. A miss leaves it at 1, where the load put it.
  int32_t dlen;
  // Area after the press. The misses expect true even for a point in the character area, since a
  // miss does not switch areas.
  bool inHexArea;
};

// 40 bytes: rows 0 and 1 full, row 2 holding bytes 32..39.
const HitCase kHitCases[] = {
    {"FirstDigitOfAHexGroup", HexPoint(1, 3, true), true, 39, true},
    {"SecondDigitOfAHexGroup", HexPoint(1, 3, false), true, 40, true},
    {"SeparatorAfterByte7GivesItsSecondDigit", {kHexLeft + 3 * kCellW * 7 + 2 * kCellW + 4, 8}, true, 16, true},
    {"CharacterCellGivesTheByte", ChrPoint(2, 5), true, 76, false},
    {"LastByteOfTheShortRow", HexPoint(2, 7, true), true, 79, true},
    {"AddressArea", {20, 8}, false, 1, true},
    {"LeftMargin", {2, 8}, false, 1, true},
    {"RightOfTheCharacterArea", {kChrLeft + 16 * kCellW + 6, 8}, false, 1, true},
    {"PartialRowAtTheBottom", {kHexLeft + 4, 84}, false, 1, true},
    {"PastTheDataInTheLastRow", HexPoint(2, 9, true), false, 1, true},
    {"PastTheDataInTheCharacterArea", ChrPoint(2, 8), false, 1, true},
};

// GoogleTest finds this through the argument's type and prints the case by name instead of dumping
// its bytes.
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class MouseHitTest : public MouseTest, public ::testing::WithParamInterface<HitCase> {};

// The expected digits follow from the byte hit: character column 5 of row 2 is byte 37, and a
// character press takes the second digit, 2 * 37 + 2 = 76. The separator after byte 7 gives 2 * 7
// + 2 = 16.
TEST_P(MouseHitTest, PressPlacesTheCaretOnlyOnAnExistingByte) {
  const HitCase& c = GetParam();
  LoadCounting(40);
  // Drops whatever the load recorded, so that the list holds the events of the press alone.
  events.Clear();
  Press(c.point);
  EXPECT_EQ(backend().GetFocus(), Window());
  EXPECT_EQ(DLen(), c.dlen);
  EXPECT_EQ(Q::InHexArea(*control), c.inHexArea);
  // A left press that hits a byte starts a drag at once, before any move.
  EXPECT_EQ(Q::MouseSelecting(*control), c.hits);
  if (c.hits)
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"mousedown", "caret"}));
  else
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"mousedown"}));
}

// The names become parts of the test names, so they must be unique and free of spaces, unlike the
// names that other tests pass to SCOPED_TRACE.
INSTANTIATE_TEST_SUITE_P(Points, MouseHitTest, ::testing::ValuesIn(kHitCases),
                         [](const ::testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

// With no data there is no byte to hit, so a point inside the hex area counts as a miss and the
// area flag stays false.
TEST_F(MouseTest, PressOnAnEmptyControlOnlyFocusesAndFiresOnMouseDown) {
  Press(HexPoint(0, 0, true));
  EXPECT_EQ(backend().GetFocus(), Window());
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"mousedown"}));
  EXPECT_FALSE(Q::MouseSelecting(*control));
  EXPECT_FALSE(Q::InHexArea(*control));
}

TEST_F(MouseTest, MissedPressesOfAnyButtonChangeNothingButTheFocus) {
  struct Case {
    const char* name;
    TPoint point;
    TMouseButton button;
    TShiftState shift;
  } cases[] = {
      {"left in the address area", {20, 8}, mbLeft, 0},
      {"shift-left in the partial row", {kHexLeft + 4, 84}, mbLeft, ssShift},
      {"right past the data", HexPoint(2, 9, true), mbRight, 0},
      {"middle right of the character area", {kChrLeft + 16 * kCellW + 6, 8}, mbMiddle, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadCounting(40);
    // Puts caret, area and anchor on values that differ from those after a load, so a missed press
    // that reset any of them would show. The right button starts no drag.
    Press(ChrPoint(0, 6), mbRight);  // character area, drag anchor on byte 6
    Release(ChrPoint(0, 6), mbRight);
    // The caret stays on byte 6: the check below still finds digit 14.
    control->SetSelection(3, 9, false);
    // Takes the focus away first; otherwise the focus check after the missed press would pass
    // without the press doing anything.
    backend().SetFocus(0);
    events.Clear();
    Press(c.point, c.button, c.shift);
    EXPECT_EQ(backend().GetFocus(), Window());
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"mousedown"}));
    EXPECT_EQ(DLen(), 14);  // a character press puts the caret on the byte's second digit
    EXPECT_FALSE(Q::InHexArea(*control));
    ExpectSelection(3, 9);
    EXPECT_EQ(Q::DragAnchor(*control), 6);
    EXPECT_FALSE(Q::MouseSelecting(*control));
    Release(c.point, c.button);
  }
}

TEST_F(MouseTest, PressCapturesTheMouseUntilTheRelease) {
  LoadCounting(40);
  Press(HexPoint(0, 2, true));
  EXPECT_EQ(backend().GetCapture(), Window());
  Release(HexPoint(0, 2, true));
  EXPECT_EQ(backend().GetCapture(), 0);
}

TEST_F(MouseTest, PressOnTheCurrentDigitStillRedrawsAndFiresOnCaretMove) {
  LoadCounting(40);
  events.Clear();
  // The load left the caret on digit 1, which is the digit pressed here, so the caret event does
  // not depend on a change of position.
  Press(HexPoint(0, 0, true));
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"mousedown", "caret"}));
}

// ---- Shift and plain presses -------------------------------------------------------------------

TEST_F(MouseTest, ShiftPressExtendsFromTheFarEndOfTheSelectionOrTheOldCaret) {
  struct Case {
    const char* name;
    TQuindleOptions options;
    // With 5..15 selected and the caret on byte 5, the far end 15 stays fixed and a press on byte
    // 20 gives 15..20. With the caret on byte 8, byte 5 stays fixed and the result is 5..20.
    bool selection;      // 5..15 selected first
    int32_t caretByte;   // caret before the press
    TPoint point;
    // Ordered bounds: a press on byte 2 with byte 5 fixed gives 2..5.
    int32_t first, last;
  } cases[] = {
      {"no selection: from the old caret byte", kAll, false, 10, HexPoint(1, 4, true), 10, 20},
      {"caret on the first selected byte: from the last", kAll, true, 5, HexPoint(1, 4, true), 15, 20},
      {"caret elsewhere: from the first selected byte", kAll, true, 8, HexPoint(1, 4, true), 5, 20},
      {"caret elsewhere, press before the selection", kAll, true, 15, HexPoint(0, 2, false), 2, 5},
      {"also without hoAllowSelect", kNoSelect, false, 10, HexPoint(1, 4, true), 10, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadCounting(64);
    control->CancelSelection(false);  // a load keeps a selection that still fits
    control->SetOptions(c.options);
    control->SetOffset(c.caretByte);
    if (c.selection) control->SetSelection(5, 15, false);
    Press(c.point, mbLeft, ssShift);
    Release(c.point);
    ExpectSelection(c.first, c.last);
    EXPECT_EQ(Q::DragAnchor(*control), control->GetOffset());  // a drag would start at the pressed byte
  }
}

TEST_F(MouseTest, DragAfterAShiftPressSelectsFromThePressedByte) {
  LoadCounting(64);
  control->SetOffset(10);
  Press(HexPoint(1, 4, true), mbLeft, ssShift);
  ExpectSelection(10, 20);
  // The Shift press moved the anchor to byte 20, so the drag replaces 10..20 with 20..22 instead
  // of extending it to 10..22.
  Move(HexPoint(1, 6, true));
  ExpectSelection(20, 22);
}

TEST_F(MouseTest, PlainPressCancelsTheSelectionOnlyUnderAutoHide) {
  for (TQuindleOptions options : {kAll, kNoAutoHide}) {
    LoadCounting(64);
    control->SetOptions(options);
    control->SetSelection(5, 15, false);
    // Byte 20 lies outside 5..15. The caret goes there under both option sets; just the fate of
    // the selection differs.
    Press(HexPoint(1, 4, true));
    EXPECT_EQ(Q::Selected(*control), options == kNoAutoHide);
    EXPECT_EQ(control->GetOffset(), 20);
  }
}

TEST_F(MouseTest, RightOrMiddlePressMovesTheCaretAndKeepsASelectionItLandsIn) {
  struct Case {
    const char* name;
    TMouseButton button;
    TQuindleOptions options;
    TPoint point;
    // The byte the press lands on, which is both the new caret byte and the new drag anchor,
    // although these buttons start no drag.
    int32_t offset;
    // A press inside 5..15 keeps the selection even under auto-hide; one outside keeps it only
    // when auto-hide is off.
    bool kept;
  } cases[] = {
      {"right inside", mbRight, kAll, HexPoint(0, 9, false), 9, true},
      {"right outside, auto-hide", mbRight, kAll, HexPoint(1, 4, true), 20, false},
      {"right outside, no auto-hide", mbRight, kNoAutoHide, HexPoint(1, 4, true), 20, true},
      {"middle inside, character area", mbMiddle, kAll, ChrPoint(0, 15), 15, true},
      {"middle outside, auto-hide", mbMiddle, kAll, ChrPoint(1, 0), 16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadCounting(64);
    control->SetOptions(c.options);
    control->SetSelection(5, 15, false);
    Press(c.point, c.button);
    EXPECT_EQ(control->GetOffset(), c.offset);
    EXPECT_EQ(Q::Selected(*control), c.kept);
    EXPECT_EQ(Q::DragAnchor(*control), c.offset);
    EXPECT_FALSE(Q::MouseSelecting(*control));
    Move(HexPoint(2, 0, true));  // no drag without the left button
    EXPECT_EQ(control->GetOffset(), c.offset);
    Release(c.point, c.button);
  }
}

// ---- drag selection ----------------------------------------------------------------------------

TEST_F(MouseTest, DragSelectsFromThePressedByteAndPutsTheCaretOnFirstDigits) {
  LoadCounting(64);
  // The second digit of byte 3, 2 * 3 + 2 = 8. The press may land on either digit, while the moves
  // below put the caret on first digits.
  Press(HexPoint(0, 3, false));
  EXPECT_EQ(DLen(), 8);
  events.Clear();
  Move(HexPoint(0, 3, true));  // within the pressed byte: nothing changes
  EXPECT_EQ(DLen(), 8);
  EXPECT_FALSE(Q::Selected(*control));
  EXPECT_TRUE(events.Take().empty());
  // Points at the second digit of byte 5, but the caret goes to the first: 2 * 5 + 1 = 11.
  Move(HexPoint(0, 5, false));
  EXPECT_EQ(DLen(), 11);
  ExpectSelection(3, 5);
  // The host hears of the caret before it hears of the selection.
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"caret", "selection"}));
  Move(ChrPoint(1, 1));  // over the other area: the caret keeps the pressed area
  // Character column 1 of row 1 is byte 17, and 2 * 17 + 1 = 35.
  EXPECT_EQ(DLen(), 35);
  EXPECT_TRUE(Q::InHexArea(*control));
  ExpectSelection(3, 17);
  Move(HexPoint(0, 3, false));  // back onto the pressed byte once moved: a one-byte selection
  ExpectSelection(3, 3);
  Release(HexPoint(0, 3, false));
  EXPECT_FALSE(Q::MouseSelecting(*control));
  // The release has ended the drag, so this move changes nothing although it carries ssLeft.
  Move(HexPoint(1, 8, true));
  ExpectSelection(3, 3);
}

TEST_F(MouseTest, DragWithoutAllowSelectMovesNothingAfterThePress) {
  LoadCounting(64);
  control->SetOptions(kNoSelect);
  Press(HexPoint(0, 3, true));
  Move(HexPoint(1, 5, true));
  Move(HexPoint(0, 3, true));
  // Still the first digit of byte 3 from the press, 2 * 3 + 1.
  EXPECT_EQ(DLen(), 7);
  EXPECT_FALSE(Q::Selected(*control));
}

TEST_F(MouseTest, ANewDragSelectsOnTheCellWhereTheLastDragEnded) {
  LoadCounting(64);
  Press(HexPoint(0, 2, true));
  Move(HexPoint(1, 3, true));
  ExpectSelection(2, 19);
  Release(HexPoint(1, 3, true));
  Press(HexPoint(1, 14, true));
  // The press resets the remembered cell to -1, so that a move onto row 1, column 3, where the
  // previous drag ended, counts as a new cell.
  EXPECT_EQ(Q::LastSelRow(*control), -1);
  EXPECT_EQ(Q::LastSelCol(*control), -1);
  Move(HexPoint(1, 3, true));  // the cell the previous drag last selected at
  // The anchor is byte 30 (16 + 14) and the pointer is on byte 19, so the selection runs backwards
  // from the press.
  ExpectSelection(19, 30);
  EXPECT_EQ(control->GetOffset(), 19);
}

TEST_F(MouseTest, RightPressDuringADragMovesTheAnchorAndTheDragGoesOn) {
  LoadCounting(64);
  Press(HexPoint(0, 2, true));
  Move(HexPoint(0, 5, true));
  ExpectSelection(2, 5);
  // The left drag stays in progress, but its anchor is now byte 20, so the next move selects
  // 20..22 and no longer starts at byte 2.
  Press(HexPoint(1, 4, true), mbRight);  // outside the selection: cancelled under auto-hide
  EXPECT_FALSE(Q::Selected(*control));
  EXPECT_TRUE(Q::MouseSelecting(*control));
  EXPECT_EQ(Q::DragAnchor(*control), 20);
  Move(HexPoint(1, 6, true));
  ExpectSelection(20, 22);
}

TEST_F(MouseTest, ReleasingAnyButtonEndsALeftDrag) {
  for (TMouseButton button : {mbLeft, mbRight, mbMiddle}) {
    LoadCounting(64);
    Press(HexPoint(0, 2, true));
    // Delivered without Release, so the backend still has the left button down: the mouse-up
    // message by itself ends the drag, whatever button and point it names.
    DeliverMouseUp(*control, button, 0, 0, 0);
    EXPECT_FALSE(Q::MouseSelecting(*control));
    Move(HexPoint(1, 3, true));
    EXPECT_EQ(control->GetOffset(), 2);
  }
}

// ---- automatic scrolling -----------------------------------------------------------------------

class MouseRollTest : public MouseTest {
 protected:
  void SetUp() override {
    MouseTest::SetUp();
    // Twenty rows with five visible make 15 the highest top row.
    LoadCounting(320);  // 20 rows, five visible
    // A roll that missed the release would loop until the pointer comes back: bring it back
    // late, so that such a fault fails the test instead of hanging it.
    PointerAt(60000, HexPoint(2, 3, true));
  }
  // Twenty pixels under the client area. The column fixes x, and the caret keeps to that column
  // while the rows roll.
  TPoint Below(int col = 3) { return {HexPoint(0, col, true).X, kClientHeight + 20}; }
  TPoint Above(int col = 3) { return {HexPoint(0, col, true).X, -10}; }
};

TEST_F(MouseRollTest, DragBelowTheRowsScrollsOneRowPerStepUntilTheButtonComesUp) {
  Press(HexPoint(1, 3, true));  // byte 19
  const uint32_t start = backend().Clock();
  const int sleepsBefore = backend().SleepCalls();
  // Scheduled ahead of the Move, which does not return before the roll ends.
  ButtonUpAt(95);
  Move(Below());
  // Steps at 0, 30, 60 and 90 ms; the pause that passes the release ends the roll.
  EXPECT_EQ(Top(), 4);
  // Top row 4 plus four rows is row 8, so the caret is on byte 131 and digit 263.
  EXPECT_EQ(DLen(), 2 * (8 * 16 + 3) + 1);  // first digit, caret column, bottom row of the view
  ExpectSelection(19, 8 * 16 + 3);
  EXPECT_EQ(backend().SleepCalls() - sleepsBefore, 4);
  // Four steps with a pause of 30 ms after each. The release at 95 ms falls into the fourth pause
  // and is noticed when that ends, at 120 ms.
  EXPECT_EQ(backend().Clock() - start, 120u);
  EXPECT_TRUE(Q::MouseSelecting(*control));  // the release still has to arrive
  Release(Below());
  EXPECT_FALSE(Q::MouseSelecting(*control));
  // The scroll bar has followed the roll to the same row.
  EXPECT_EQ(backend().ShownScrollBar(Window(), SB_VERT).Pos, 4);
}

TEST_F(MouseRollTest, DragAboveTheRowsScrollsUpAndTheCaretTakesTheTopRow) {
  control->SetTopRow(10);
  Press(HexPoint(1, 3, true));  // row 11: byte 179
  ButtonUpAt(95);
  Move(Above());
  // Four steps up from row 10, at 0, 30, 60 and 90 ms. The caret takes the top row, byte 99, and
  // the anchor 179 becomes the end of the selection.
  EXPECT_EQ(Top(), 6);
  EXPECT_EQ(control->GetOffset(), 6 * 16 + 3);
  ExpectSelection(6 * 16 + 3, 179);
}

TEST_F(MouseRollTest, ScrollingStopsAtTheLastRowAndWaitsForTheRelease) {
  LoadCounting(316);  // row 19 holds 12 bytes
  Press(HexPoint(1, 13, true));  // byte 29
  const uint32_t start = backend().Clock();
  ButtonUpAt(1000);
  Move(Below());
  EXPECT_EQ(Top(), 15);
  // Byte 19 * 16 + 13 = 317 does not exist, so the caret falls back to the second digit of the
  // last byte: 2 * 315 + 2 = 632.
  EXPECT_EQ(DLen(), 632);  // column 13 of row 19 lies past the data: the last digit
  ExpectSelection(29, 315);
  // The top row is reached well before the release, yet the roll goes on pausing until the button
  // is up.
  EXPECT_GE(backend().Clock() - start, 1000u);
}

TEST_F(MouseRollTest, ScrollingStopsAtTheFirstRowAndWaitsForTheRelease) {
  control->SetTopRow(2);
  Press(HexPoint(1, 3, true));  // row 3: byte 51
  const uint32_t start = backend().Clock();
  ButtonUpAt(200);
  Move(Above());
  EXPECT_EQ(Top(), 0);
  // The caret is in the top row at the pressed column, so the selection reaches from byte 3 to the
  // anchor 51.
  EXPECT_EQ(control->GetOffset(), 3);
  ExpectSelection(3, 51);
  EXPECT_GE(backend().Clock() - start, 200u);
}

TEST_F(MouseRollTest, AboveTheRowsAtTheTopNothingChangesWhileTheRollWaits) {
  Press(HexPoint(1, 3, true));
  ButtonUpAt(100);
  Move(Above());
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(control->GetOffset(), 19);
  EXPECT_FALSE(Q::Selected(*control));
  // The roll still pauses with nothing to scroll: the release at 100 ms is seen after the fourth
  // pause, at 120 ms.
  EXPECT_EQ(backend().SleepCalls(), 4);
}

TEST_F(MouseRollTest, PointerComingBackIntoTheRowsEndsTheRoll) {
  Press(HexPoint(1, 3, true));
  PointerAt(65, HexPoint(2, 3, true));
  Move(Below());
  // Steps at 0, 30 and 60 ms; the pointer returns at 65 ms and is seen after the third pause.
  EXPECT_EQ(Top(), 3);
  EXPECT_EQ(backend().SleepCalls(), 3);
  EXPECT_TRUE(Q::MouseSelecting(*control));
  Move(HexPoint(2, 3, true));  // the next move goes on with the drag
  // The view now starts at row 3, so screen row 2 is data row 5 and the pointer is on byte 83.
  ExpectSelection(19, (3 + 2) * 16 + 3);
}

TEST_F(MouseRollTest, PointerJumpingAboveDuringTheDownwardPhaseEndsTheRoll) {
  Press(HexPoint(1, 3, true));
  // Comes after the steps at 0 and 30 ms. The roll stops at top row 2 instead of turning round,
  // and scrolling up needs a move of its own.
  PointerAt(45, Above());
  Move(Below());
  EXPECT_EQ(Top(), 2);
  EXPECT_EQ(backend().SleepCalls(), 2);
  ButtonUpAt(95);
  Move(Above());  // the next move starts the upward phase
  EXPECT_EQ(Top(), 0);
}

TEST_F(MouseRollTest, PointerOnTheBottomEdgeDoesNotScroll) {
  Press(HexPoint(1, 3, true));
  // The y of 88 equals the client height; a roll downwards needs a pointer beyond it.
  Move({HexPoint(0, 3, true).X, kClientHeight});
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(backend().SleepCalls(), 0);
}

TEST_F(MouseRollTest, FailedHitInsideTheClientHeightReturnsAtOnce) {
  Press(HexPoint(1, 3, true));
  // The address area, the space right of the characters and the partial row: no byte is hit, but y
  // stays within the client height, so there is neither a step nor a pause.
  for (TPoint p : {TPoint{20, 40}, TPoint{kChrLeft + 16 * kCellW + 6, 40}, TPoint{kHexLeft + 4, 84}}) {
    Move(p);
    EXPECT_EQ(Top(), 0);
    EXPECT_EQ(control->GetOffset(), 19);
  }
  EXPECT_EQ(backend().SleepCalls(), 0);
}

TEST_F(MouseRollTest, ButtonAlreadyUpWhenThePointerLeavesMakesNoStep) {
  Press(HexPoint(1, 3, true));
  backend().SetButton(VK_LBUTTON, false);  // released; its message is still on its way
  Move(Below());
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(backend().SleepCalls(), 0);
}

TEST_F(MouseRollTest, OneRowWindowRollsDownAndUpWithinTheData) {
  // Twenty pixels hold one whole row of 16, so the top row and the caret row of the view are the
  // same and the last top row is row 2.
  MakeControl(640, 20);
  ASSERT_EQ(Q::VisibleRows(*control), 1);
  control->OnMouseDown = nullptr;
  LoadCounting(40);  // rows 0, 1 and a last row of 8 bytes
  Press(HexPoint(0, 12, true));
  ButtonUpAt(200);
  Move({HexPoint(0, 12, true).X, 40});
  EXPECT_EQ(Top(), 2);
  EXPECT_EQ(DLen(), 80);  // column 12 of the short last row lies past the data: the last digit
  ExpectSelection(12, 39);
  Release({HexPoint(0, 12, true).X, 40});

  // The view still starts at row 2, which makes the first screen row's column 3 byte 2 * 16 + 3 =
  // 35.
  Press(HexPoint(0, 3, true));  // byte 35
  ButtonUpAt(200);
  Move(Above());
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(control->GetOffset(), 3);
  ExpectSelection(3, 35);
}

// ---- wheel -------------------------------------------------------------------------------------

TEST_F(MouseTest, WheelScrollsOneRowPerStepAndNeverMovesTheCaret) {
  LoadCounting(320);
  const TPoint screen = control->ClientToScreen({100, 20});
  std::vector<int32_t> seenTop;
  control->OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& handled) {
    seenTop.push_back(Top());
    // The control scrolls its row even though the handler reports the step as handled.
    handled = true;
  };
  events.Clear();
  DeliverMouseWheel(*control, 0, -WHEEL_DELTA, screen);
  EXPECT_EQ(Top(), 1);
  DeliverMouseWheel(*control, 0, -3 * WHEEL_DELTA, screen);
  EXPECT_EQ(Top(), 4);
  // A message of three wheel steps calls the handler three times, each before its own row is
  // scrolled: it sees 1, 2 and 3 and not the final 4.
  EXPECT_EQ(seenTop, (std::vector<int32_t>{0, 1, 2, 3}));  // the host's handler runs first
  for (int i = 0; i < 20; ++i) DeliverMouseWheel(*control, 0, -WHEEL_DELTA, screen);
  // The steps beyond the end are dropped: 20 rows less the five visible ones leave 15.
  EXPECT_EQ(Top(), 15);
  DeliverMouseWheel(*control, 0, 2 * WHEEL_DELTA, screen);
  EXPECT_EQ(Top(), 13);
  for (int i = 0; i < 20; ++i) DeliverMouseWheel(*control, 0, WHEEL_DELTA, screen);
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(DLen(), 1);
  EXPECT_TRUE(events.Take().empty());
}

TEST_F(MouseTest, WheelAtEitherEndDrawsNothing) {
  LoadCounting(320);
  const TPoint screen = control->ClientToScreen({100, 20});
  backend().ClearDrawLog(Window());
  DeliverMouseWheel(*control, 0, WHEEL_DELTA, screen);
  EXPECT_TRUE(backend().DrawLog(Window()).empty());
  control->SetTopRow(15);
  // Cleared again after the jump to row 15, so that drawing caused by SetTopRow is not taken for
  // the wheel's.
  backend().ClearDrawLog(Window());
  DeliverMouseWheel(*control, 0, -WHEEL_DELTA, screen);
  EXPECT_TRUE(backend().DrawLog(Window()).empty());
  EXPECT_EQ(Top(), 15);
}

// ---- double click ------------------------------------------------------------------------------

TEST_F(MouseTest, SecondPressOfADoubleClickOnlyFocusesAndFiresItsEvents) {
  LoadCounting(64);
  control->OnDblClick = [this](TObject*) { events.Add("dblclick"); };
  Press(HexPoint(0, 2, true));
  Release(HexPoint(0, 2, true));
  events.Clear();
  const TPoint second = HexPoint(1, 9, true);
  // Written out because Press passes false as the last argument, and the second press of a double
  // click needs true.
  backend().SetPointer(control->ClientToScreen(second));
  DeliverMouseDown(*control, mbLeft, 0, second.X, second.Y, true);
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"dblclick", "mousedown"}));
  EXPECT_EQ(control->GetOffset(), 2);
  EXPECT_FALSE(Q::MouseSelecting(*control));
  // The flag must be down again after the double click, or it would carry over to the next
  // ordinary press.
  EXPECT_FALSE(Q::SkipMouseDown(*control));
  Move(HexPoint(1, 12, true));
  EXPECT_FALSE(Q::Selected(*control));
  Release(second);
  Press(second);  // the next press works as usual
  // Byte 25 is row 1, column 9: the same point that left the caret on byte 2 during the double
  // click.
  EXPECT_EQ(control->GetOffset(), 25);
}

}  // namespace
