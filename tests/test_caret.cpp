// SPDX-License-Identifier: MIT
// Tests of caret positioning: moves by digits and to positions with the view following, the
// Offset and TopRow properties, the pull-back after the data shrank, and the bookmarks.
#include "tests/support/QuindleFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace quindle;

// Moves the caret and the view of a control and checks the outcome against the internals reached
// through Q, the drawing log, the shown scroll bar and the recorded events. A caret position
// (DLen) is a hex digit counted from 1: byte n owns digits 2n+1 and 2n+2, and a row holds 16
// bytes, so digit 76 lies on byte 37 in row 2. SetUp loads 400 bytes, digits 1 to 800. The log and
// the event list keep collecting, so tests clear them just before the step they measure.
class CaretTest : public QuindleTest {
 protected:
  void SetUp() override {
    QuindleTest::SetUp();
    MakeControl(640, 80);
    events.Attach(*control);
    LoadCounting(400);  // 25 rows
    rows = Q::VisibleRows(*control);
    // Later tests put the caret in row 2 while row 1 is on top, which needs three visible rows. A
    // fatal failure here makes the framework skip the test body.
    ASSERT_GE(rows, 3);
    events.Clear();
  }

  const std::vector<THeadlessDrawOp>& Log() { return backend().DrawLog(Window()); }
  void ClearLog() { backend().ClearDrawLog(Window()); }
  // Whether the drawing since the last ClearLog redrew the rows (their addresses).
  bool RowsRedrawn() {
    // The address of the top row stands for all rows: with TopRow 1 the search is for "00000010".
    // TopRow is read at the time of the call, so this has to run after the move under test.
    for (const THeadlessDrawOp& op : Log())
      if (op.Op == THeadlessDrawOp::TextOut && op.Text.find(IntToHex(16 * Q::TopRow(*control), 8)) != std::string::npos)
        return true;
    return false;
  }
  int ScrollPos() { return backend().ShownScrollBar(Window(), SB_VERT).Pos; }

  int32_t rows = 0;
};

TEST_F(CaretTest, AMoveByNothingDoesNothingUnlessForced) {
  control->SetOffset(20);
  events.Clear();
  ClearLog();
  control->MoveCaret(0, false);
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(events.Take().empty());

  control->SetTopRow(1);  // the view moves, the thumb stays until the next move
  const int before = ScrollPos();
  // The target is the digit the caret is already on, 2 * 20 + 1 = 41, so only the force flag can
  // cause the drawing, the event and the thumb update checked below.
  control->MoveCaretTo(control->GetDLen(), true);
  EXPECT_FALSE(Log().empty());
  EXPECT_EQ(control->GetDLen(), 41);
  EXPECT_EQ(events.Take(), std::vector<std::string>{"caret"});
  EXPECT_EQ(ScrollPos(), 1);
  EXPECT_NE(before, 1);
}

TEST_F(CaretTest, MovesStopOnTheFirstAndTheLastDigitOfTheData) {
  struct TCase {
    const char* name;
    int32_t from;  // DLen
    int32_t delta;
    int32_t expected;
  };
  const int32_t last = 2 * 400;
  // Added to digit 790 this exceeds the int32_t range, as the minimum does when added to digit 5
  // in the other direction. The sum must therefore not wrap before it is limited to 1..800.
  const int32_t big = std::numeric_limits<int32_t>::max();
  const std::vector<TCase> cases = {
      {"one digit on", 7, 1, 8},
      {"one digit back", 7, -1, 6},
      {"past the end", 790, 50, last},
      {"far past the end", 790, big, last},
      {"before the start", 5, -9, 1},
      {"far before the start", 5, std::numeric_limits<int32_t>::min(), 1},
      {"onto the last digit", last - 1, 1, last},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    control->MoveCaretTo(c.from, false);
    // Asked before the real move because the answer depends on the current caret. For 790 + 50 the
    // digit is limited to 800, and (800 - 1) / 2 gives byte 399.
    EXPECT_EQ(control->GetOffsetByMove(c.delta), (c.expected - 1) / 2);
    EXPECT_EQ(control->GetDLen(), c.from) << "GetOffsetByMove moves nothing";
    control->MoveCaret(c.delta, false);
    EXPECT_EQ(control->GetDLen(), c.expected);
  }
  control->MoveCaretTo(-3, false);
  EXPECT_EQ(control->GetDLen(), 1);
  control->MoveCaretTo(big, false);
  EXPECT_EQ(control->GetDLen(), last);
  EXPECT_EQ(control->GetOffsetByMoveTo(-3), 0);
  EXPECT_EQ(control->GetOffsetByMoveTo(big), 399);
  EXPECT_EQ(control->GetOffsetByMoveTo(76), 37);
}

TEST_F(CaretTest, AMoveKeepsTheAreaAndSetsRowColumnAndDigit) {
  // Set directly, without a move, so that the check below shows that moving the caret does not
  // switch back to the hex area.
  Q::InHexArea(*control) = false;
  control->MoveCaretTo(76, false);  // byte 37, second digit
  EXPECT_EQ(Q::CaretRow(*control), 2);
  EXPECT_EQ(Q::CaretCol(*control), 5);
  EXPECT_FALSE(Q::CaretHigh(*control));
  EXPECT_FALSE(Q::InHexArea(*control));
  EXPECT_EQ(events.Take(), std::vector<std::string>{"caret"});
}

TEST_F(CaretTest, TheViewFollowsTheCaretNoFurtherThanNeeded) {
  // Within the window: only the caret cells are drawn.
  ClearLog();
  // First digit of the last visible row: with five rows this is 2 * 16 * 4 + 1 = 129, byte 64, row
  // 4. One row further would have to scroll.
  control->MoveCaretTo(2 * 16 * (rows - 1) + 1, false);
  EXPECT_EQ(Q::TopRow(*control), 0);
  EXPECT_FALSE(RowsRedrawn());
  EXPECT_EQ(ScrollPos(), 0);
  EXPECT_TRUE(control->CheckCaretInWindow());

  // One row below the window: the view scrolls by one row.
  ClearLog();
  // 32 digits are 16 bytes, so the caret drops exactly one row and keeps its column.
  control->MoveCaret(32, false);
  EXPECT_EQ(Q::CaretRow(*control), rows);
  EXPECT_EQ(Q::TopRow(*control), 1);
  EXPECT_TRUE(RowsRedrawn());
  EXPECT_EQ(ScrollPos(), 1);

  // Far below: the caret row becomes the last row shown.
  control->SetOffset(16 * 20 + 3);
  // The least scrolling that shows row 20 puts it at the bottom: with five rows the top becomes 16
  // and rows 16 to 20 are visible.
  EXPECT_EQ(Q::TopRow(*control), 20 - rows + 1);
  EXPECT_EQ(ScrollPos(), 20 - rows + 1);

  // Far above: the caret row becomes the first row shown.
  ClearLog();
  control->SetOffset(16 * 2);
  EXPECT_EQ(Q::TopRow(*control), 2);
  EXPECT_TRUE(RowsRedrawn());
  EXPECT_EQ(ScrollPos(), 2);
  // One event for each of the four moves, whether or not the view had to scroll.
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"caret", "caret", "caret", "caret"}));
}

// Cells of the row layout in the fixture's 8 x 16 font.
constexpr int HexCell = 10;
// Each of the 16 bytes takes three cells in the hex area, and 10 + 16 * 3 = 58. Byte column c
// therefore starts at HexCell + 3 * c and at ChrCell + c.
constexpr int ChrCell = 58;

TEST_F(CaretTest, AMoveTakesTheCaretMarksOffTheOldByteAndPutsThemOnTheNewOne) {
  TQuindleColors& colors = *control->GetColors();
  const TCharAttr caret = Q::CaretColor(colors);
  const TCharAttr hex = Q::HexColor(colors);
  const TCharAttr chr = Q::CharColor(colors);
  // If the caret colours equalled the normal ones, the checks for removed marks would pass even
  // with the marks still in place.
  ASSERT_NE(caret, hex);
  ASSERT_NE(caret, chr);
  auto attrAt = [&](int column, int screenRow) {
    const THeadlessPixel p = CellAt(column, screenRow);
    return GetCharAttr(p.Fore, p.Back);
  };
  for (const bool focused : {false, true}) {
    SCOPED_TRACE(focused ? "focused" : "unfocused");
    if (focused) Focus();
    control->SetOffset(3);
    // A full drawing gives both passes a known start, with the marks on byte 3 as the present
    // focus state shows them.
    control->DrawAllRow();
    control->MoveCaretTo(2 * 20 + 1, false);  // byte 20: row 1, column 4
    EXPECT_EQ(attrAt(HexCell + 9, 0), hex) << "the old byte in the hex area";
    EXPECT_EQ(attrAt(ChrCell + 3, 0), chr) << "the old byte in the character area";
    EXPECT_EQ(attrAt(ChrCell + 4, 1), caret) << "the new byte in the character area";
    if (focused) {
      EXPECT_EQ(attrAt(HexCell + 12, 1), hex) << "the focused caret marks only the other area";
      EXPECT_TRUE(CaretState().Visible());
      // Byte column 4 starts 4 * 3 = 12 cells into the hex area, each 8 pixels wide. Row 1 begins
      // 16 pixels down.
      EXPECT_EQ(CaretState().X, control->GetHexAreaLeft() + 12 * 8);
      EXPECT_EQ(CaretState().Y, 16);
    } else {
      EXPECT_EQ(attrAt(HexCell + 12, 1), caret);
      EXPECT_EQ(attrAt(HexCell + 13, 1), caret);
    }
  }
}

TEST_F(CaretTest, EveryMoveSetsTheScrollBarEvenWhenTheViewStays) {
  control->SetTopRow(1);  // the view moves, the thumb does not
  ASSERT_EQ(ScrollPos(), 0);
  // Digit 65 is byte 32 in row 2, visible while row 1 is on top. No scrolling is needed, so the
  // thumb can only catch up because the move itself sets it.
  control->MoveCaretTo(2 * 16 * 2 + 1, false);  // row 2, inside the window
  EXPECT_EQ(Q::TopRow(*control), 1);
  EXPECT_EQ(ScrollPos(), 1);
}

TEST_F(CaretTest, TheOffsetPropertyMovesToTheFirstDigitOfAnExistingByteOnly) {
  control->SetOffset(399);
  EXPECT_EQ(control->GetDLen(), 799);
  EXPECT_EQ(control->GetOffsetForProperty(), 399);
  events.Clear();
  // Offsets outside the data are ignored, not limited as in MoveCaretTo. Starting on digit 799
  // tells the two apart, because limiting 400 would end on digit 800.
  for (const int32_t outside : {400, -1, 100000}) {
    control->SetOffset(outside);
    EXPECT_EQ(control->GetDLen(), 799);
  }
  EXPECT_TRUE(events.Take().empty());
}

TEST_F(CaretTest, TheTopRowPropertyAcceptsEveryRowOfTheDataAndNothingElse) {
  ClearLog();
  // Row 24 is the last of the 25 rows and is accepted although nothing follows it to fill the
  // window.
  control->SetTopRow(24);
  EXPECT_EQ(Q::TopRow(*control), 24);
  EXPECT_TRUE(RowsRedrawn());
  EXPECT_EQ(control->GetOffset(), 0) << "the caret stays";
  EXPECT_EQ(ScrollPos(), 0) << "the thumb stays";
  EXPECT_FALSE(control->CheckCaretInWindow());

  // 25 is one past the last row and -1 lies before the first. 24 is the row already on top, so
  // setting it again draws nothing.
  for (const int32_t refused : {25, -1, 24}) {
    SCOPED_TRACE(refused);
    ClearLog();
    control->SetTopRow(refused);
    EXPECT_EQ(Q::TopRow(*control), 24);
    EXPECT_TRUE(Log().empty());
  }
  EXPECT_TRUE(events.Take().empty());
}

TEST_F(CaretTest, CheckCaretInWindowCoversExactlyTheRowsShown) {
  control->SetTopRow(3);
  struct TCase {
    int32_t row;
    bool inside;
  };
  for (const TCase& c : {TCase{2, false}, TCase{3, true}, TCase{3 + rows - 1, true}, TCase{3 + rows, false}}) {
    SCOPED_TRACE(c.row);
    // Written directly because a real move would scroll the view to the caret and no row could
    // then be outside. With five rows, 3 to 7 are inside and 8 is not.
    Q::CaretRow(*control) = c.row;
    EXPECT_EQ(control->CheckCaretInWindow(), c.inside);
  }
}

TEST_F(CaretTest, RestrictCaretPutsTheCaretOnTheLastByteKeepingItsDigitSide) {
  for (const bool high : {true, false}) {
    SCOPED_TRACE(high);
    LoadCounting(400);
    control->MoveCaretTo(2 * 300 + (high ? 1 : 2), false);
    // The 50 remaining bytes fill only four rows, so row 7 lies past the end. RestrictCaret still
    // leaves it alone: it corrects the caret and neither scrolls, draws nor raises an event.
    Q::TopRow(*control) = 7;
    Q::Data(*control)->SetSize(50);  // shrunk behind the control's back
    events.Clear();
    ClearLog();
    control->RestrictCaret();
    EXPECT_EQ(control->GetOffset(), 49);
    // Byte 49 owns digits 99 and 100. A caret that was on a first digit ends on 99, one on a
    // second digit on 100.
    EXPECT_EQ(Q::CaretHigh(*control), high);
    EXPECT_EQ(Q::TopRow(*control), 7);
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(events.Take().empty());
    control->RestrictCaret();
    EXPECT_EQ(control->GetOffset(), 49) << "a caret inside the data stays";
  }
}

TEST_F(CaretTest, ABookmarkBringsBackTheDigitAndTheArea) {
  Q::InHexArea(*control) = false;
  control->MoveCaretTo(2 * 100 + 2, false);
  control->SetBookmark(3);
  EXPECT_TRUE(control->BookmarkExists(3));
  EXPECT_FALSE(control->BookmarkExists(4));

  Q::InHexArea(*control) = true;
  // The two moves take the caret from digit 202 to 165 and then 170, so both the digit and the
  // area differ from what the bookmark holds.
  control->MoveCaret(-37, false);
  control->MoveCaret(5, false);
  events.Clear();
  control->GotoBookmark(3);
  EXPECT_EQ(control->GetDLen(), 202);
  EXPECT_FALSE(Q::InHexArea(*control));
  EXPECT_EQ(events.Take(), std::vector<std::string>{"caret"});

  // The key commands reach the same bookmarks by digit character.
  control->SetOffset(7);
  control->DoCtrlKNumKey('9');
  control->SetOffset(0);
  control->DoCtrlQNumKey('9');
  EXPECT_EQ(control->GetOffset(), 7);
  EXPECT_TRUE(control->BookmarkExists(9));
}

TEST_F(CaretTest, UnsetBookmarksAndIndexesOrCodesOutsideTheTenDoNothing) {
  control->SetOffset(12);
  events.Clear();
  control->GotoBookmark(2);
  control->SetBookmark(10);
  control->SetBookmark(-1);
  control->GotoBookmark(-1);
  control->GotoBookmark(10);
  // '/' and ':' are the characters just before '0' and just after '9', the nearest codes that must
  // be refused.
  control->DoCtrlKNumKey('/');
  control->DoCtrlKNumKey(':');
  control->DoCtrlKNumKey('0' + 300);
  EXPECT_FALSE(control->BookmarkExists(10));
  EXPECT_FALSE(control->BookmarkExists(-1));
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(control->BookmarkExists(i)) << i;
  EXPECT_EQ(control->GetOffset(), 12);
  EXPECT_TRUE(events.Take().empty());

  control->SetBookmark(0);
  control->SetOffset(30);
  // Cut down to eight bits this code would be '0' and reach bookmark 0, which was just set at byte
  // 12. The caret staying on byte 30 shows that the whole code is compared.
  control->DoCtrlQNumKey('0' + 256);
  control->DoCtrlQNumKey(':');
  EXPECT_EQ(control->GetOffset(), 30);
}

TEST_F(CaretTest, ABookmarkPastTheEndOfShrunkenDataGoesToTheLastDigit) {
  control->SetOffset(399);
  control->SetBookmark(1);
  control->SetDataSize(100);
  control->SetOffset(0);
  // The bookmark holds digit 799 and 100 bytes end at digit 200, so the jump is limited like any
  // other move. The caret lands on a second digit although the bookmark was on a first, unlike
  // RestrictCaret, which keeps the side.
  control->GotoBookmark(1);
  EXPECT_EQ(control->GetDLen(), 200);
  EXPECT_EQ(control->GetOffset(), 99);
  EXPECT_FALSE(Q::CaretHigh(*control));
}

TEST_F(CaretTest, GoingToABookmarkOnTheCaretChangesOnlyTheArea) {
  control->SetOffset(40);
  control->SetBookmark(5);
  Q::InHexArea(*control) = false;
  events.Clear();
  ClearLog();
  // The digit is the current one, so this is an unforced move by nothing: no drawing and no event,
  // even though the area changes.
  control->GotoBookmark(5);
  EXPECT_TRUE(Q::InHexArea(*control));
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(events.Take().empty());
}

TEST_F(CaretTest, BookmarksSurviveALoad) {
  control->SetOffset(44);
  control->SetBookmark(6);
  LoadCounting(10);
  ASSERT_TRUE(control->BookmarkExists(6));
  control->GotoBookmark(6);
  // The bookmark still holds digit 89. Ten bytes end at digit 20, which belongs to byte 9.
  EXPECT_EQ(control->GetOffset(), 9);
}
