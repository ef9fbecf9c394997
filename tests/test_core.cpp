// SPDX-License-Identifier: MIT
// The control's core: construction defaults, class records, the conversions between offsets,
// rows, columns and digit positions, the row geometry, the hit test, the option rules, the
// notification events, the colour-set assignment and the modified flag.
#include "tests/support/QuindleFixture.h"

#include <string>
#include <vector>

using namespace quindle;

namespace {

// ---- construction ------------------------------------------------------------------------------

TEST(CoreConstructionTest, NewControlHasEveryDocumentedDefault) {
  TQuindle q(nullptr);
  EXPECT_EQ(q.Width(), 195);
  EXPECT_EQ(q.Height(), 90);
  EXPECT_EQ(q.Color(), clWindow);
  EXPECT_FALSE(q.ParentColor());
  EXPECT_FALSE(q.ParentFont());
  EXPECT_TRUE(q.TabStop());
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_EQ(q.GetDataSize(), 0);
  EXPECT_EQ(q.GetOptions(), AllQuindleOptions);
  EXPECT_EQ(q.GetDrawCharStyle(), dcDblByteChar);
  EXPECT_EQ(q.GetBorderStyle(), bsSingle);
  EXPECT_EQ(q.GetScrollBars(), ssBoth);
  EXPECT_EQ(q.GetTopRow(), 0);
  EXPECT_FALSE(q.GetModified());
  EXPECT_EQ(q.GetUndoLimit(), 10);
  EXPECT_FALSE(q.CanUndo());
  EXPECT_FALSE(q.CanRedo());

  // The left margin is already 5 at construction, while the cell size and row counts are still
  // zero; the geometry tests see an 8-pixel cell width only after MakeControl.
  EXPECT_EQ(Q::AddrAreaLeft(q), 5);
  EXPECT_EQ(Q::CharWidth(q), 0);
  EXPECT_EQ(Q::CharHeight(q), 0);
  EXPECT_EQ(Q::RowCount(q), 0);
  EXPECT_EQ(Q::VisibleRows(q), 0);
  EXPECT_EQ(Q::LeftCol(q), 0);
  EXPECT_FALSE(Q::Selected(q));
  EXPECT_FALSE(Q::Focused(q));
  EXPECT_FALSE(Q::CtrlKPending(q));
  EXPECT_FALSE(Q::CtrlQPending(q));
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(Q::Bookmarks(q)[i].Assigned) << "bookmark " << i;
  ASSERT_NE(Q::Colors(q), nullptr);
  ASSERT_NE(Q::ActsMgr(q), nullptr);
  ASSERT_NE(Q::Data(q), nullptr);
}

TEST(CoreConstructionTest, NeverLoadedControlKeepsItsCaretOnTheSecondDigitInTheCharacterArea) {
  // Digit positions count from 1, so row 0, column 0 with the high flag clear is position 2, the
  // second digit of byte 0.
  TQuindle q(nullptr);
  EXPECT_EQ(Q::CaretRow(q), 0);
  EXPECT_EQ(Q::CaretCol(q), 0);
  EXPECT_FALSE(Q::CaretHigh(q));
  EXPECT_FALSE(Q::InHexArea(q));
  EXPECT_EQ(q.GetDLen(), 2);
}

TEST(CoreConstructionTest, ControlStyleIsFramedOnlyWithoutNewStyleControls) {
  const TControlStyle base = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks | csFixedHeight;
  // NewStyleControls is a global that other tests in the process also see, so its value is kept
  // here and put back at the end. The checks are EXPECT, not ASSERT, so a failure still reaches
  // the line that restores it.
  const bool saved = NewStyleControls;
  NewStyleControls = true;
  {
    TQuindle q(nullptr);
    EXPECT_EQ(q.ControlStyle(), base);
  }
  NewStyleControls = false;
  {
    // A second control is built because the flag has to be set before construction for this check;
    // csFramed is the one style bit that differs from the control above.
    TQuindle q(nullptr);
    EXPECT_EQ(q.ControlStyle(), base | csFramed);
  }
  NewStyleControls = saved;
}

TEST(CoreConstructionTest, ColourSetBelongsToItsControl) {
  TQuindle q(nullptr);
  TQuindleColors* colors = q.GetColors();
  ASSERT_EQ(colors, Q::Colors(q));
  // Writing a colour repaints the owner: reaching the owner through the set must not crash and
  // must land in this control's set.
  colors->SetHexColor(0, clRed);
  EXPECT_EQ(q.GetColors()->GetHexColor(0), clRed);
}

TEST(CoreConstructionTest, ClassRecordsNameTheClassesAndCreateThePublishedOne) {
  EXPECT_STREQ(TQuindle::StaticClass().Name, "TQuindle");
  EXPECT_EQ(TQuindle::StaticClass().Parent, &TCustomQuindle::StaticClass());
  EXPECT_STREQ(TCustomQuindle::StaticClass().Name, "TCustomQuindle");
  EXPECT_EQ(TCustomQuindle::StaticClass().Parent, &TCustomControl::StaticClass());
  ASSERT_NE(TQuindle::StaticClass().Create, nullptr);

  // The component is created without an owner, so the unique_ptr is what frees it.
  std::unique_ptr<TComponent> made(TQuindle::StaticClass().Create(nullptr));
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->ClassName(), "TQuindle");
  EXPECT_TRUE(made->InheritsFrom(&TCustomControl::StaticClass()));
}

// ---- conversions --------------------------------------------------------------------------------

TEST(CoreConversionTest, RowCountCountsAPartialLastRow) {
  TQuindle q(nullptr);
  // A row holds 16 bytes and a started row counts whole: 16 bytes fill one row, 17 need a second,
  // and no data gives no rows.
  const struct {
    int32_t size, rows;
  } cases[] = {{0, 0}, {1, 1}, {15, 1}, {16, 1}, {17, 2}, {32, 2}, {33, 3}, {1600, 100}};
  for (const auto& c : cases) EXPECT_EQ(q.GetRowCount(c.size), c.rows) << "size " << c.size;
}

TEST(CoreConversionTest, DigitPositionsMapToOffsetsWithTruncatingDivision) {
  TQuindle q(nullptr);
  // Offset n owns positions 2n + 1 and 2n + 2, so 75 and 76 both give 37. Positions of zero or
  // below are simply halved toward zero: -1 gives 0, and -2 and -3 both give -1.
  const struct {
    int32_t dlen, offset;
  } cases[] = {{1, 0}, {2, 0}, {3, 1}, {4, 1}, {75, 37}, {76, 37}, {0, 0}, {-1, 0}, {-2, -1}, {-3, -1}};
  for (const auto& c : cases) EXPECT_EQ(q.DLenToOffset(c.dlen), c.offset) << "dlen " << c.dlen;
  // The way back yields the first digit of the byte: 37 * 2 + 1 = 75. A round trip from an even
  // position therefore lands one lower.
  EXPECT_EQ(q.OffsetToDLen(0), 1);
  EXPECT_EQ(q.OffsetToDLen(37), 75);
}

TEST(CoreConversionTest, DigitPositionsSplitIntoRowColumnAndDigit) {
  TQuindle q(nullptr);
  // Odd positions are first digits, with high set. Position 75 is offset 37, which is 2 * 16 + 5,
  // hence row 2, column 5. Positions are 64 bits wide because they run to twice the offset.
  const struct {
    int64_t dlen;
    int32_t row, col;
    bool high;
  } cases[] = {{1, 0, 0, true},     {2, 0, 0, false},   {33, 1, 0, true}, {75, 2, 5, true}, {76, 2, 5, false},
               {32, 0, 15, false},
               // the last byte of the largest data, offset 2147483646, past 32-bit digit positions
               {4294967293, 134217727, 14, true}, {4294967294, 134217727, 14, false}};
  for (const auto& c : cases) {
    // The outputs start with values that no case expects, and high starts as the opposite of the
    // expected one, so an output left unwritten fails the check.
    int32_t row = -7, col = -7;
    bool high = !c.high;
    q.DLenToPos(row, col, high, c.dlen);
    EXPECT_EQ(row, c.row) << "dlen " << c.dlen;
    EXPECT_EQ(col, c.col) << "dlen " << c.dlen;
    EXPECT_EQ(high, c.high) << "dlen " << c.dlen;

    // The reverse direction is checked through both forms, the one with an output parameter and
    // the one that returns the position.
    int64_t back = 0;
    q.PosToDLen(back, c.row, c.col, c.high);
    EXPECT_EQ(back, c.dlen);
    EXPECT_EQ(q.GetDLen(c.row, c.col, c.high), c.dlen);
  }
}

TEST(CoreConversionTest, OffsetsOfRowsAndColumnsAndOfTheCaret) {
  TQuindle q(nullptr);
  EXPECT_EQ(q.GetOffset(2, 5), 37);
  EXPECT_EQ(q.GetOffset(0, 0), 0);
  // The caret fields are written directly, since no data is loaded for a caret to move through.
  // The offset is 3 * 16 + 9 = 57 and the position 57 * 2 + 1 = 115.
  Q::CaretRow(q) = 3;
  Q::CaretCol(q) = 9;
  Q::CaretHigh(q) = true;
  EXPECT_EQ(q.GetOffset(), 57);
  EXPECT_EQ(q.GetOffsetForProperty(), 57);
  EXPECT_EQ(q.GetDLen(), 115);
}

// ---- geometry and hit test -------------------------------------------------------------------

class CoreGeometryTest : public QuindleTest {};

TEST_F(CoreGeometryTest, AreaLeftsAndRowWidthFollowTheCell) {
  // With 8-pixel cells the hex area starts 80 pixels after the margin, 5 + 80 = 85. Sixteen bytes
  // of three cells take 384 pixels, giving 469, and sixteen characters take 128, giving 597; the
  // row total is 5 more.
  MakeControl();
  ASSERT_EQ(Q::CharWidth(*control), 8);
  EXPECT_EQ(control->GetAddrAreaLeft(), 5);
  EXPECT_EQ(control->GetHexAreaLeft(), 85);
  EXPECT_EQ(control->GetChrAreaLeft(), 469);
  EXPECT_EQ(control->GetRowTotalWidth(), 602);
}

TEST_F(CoreGeometryTest, RowPointersAddressTheBuffer) {
  MakeControl();
  // The loaded bytes count up from zero, so a byte's value is its own offset and row 2, column 3
  // must read 2 * 16 + 3 = 35.
  LoadCounting(40);
  auto* base = static_cast<uint8_t*>(control->GetDataAddr());
  EXPECT_EQ(control->GetDataAddr(), control->DataAddr());
  EXPECT_EQ(control->GetRowPointer(1), base + 16);
  EXPECT_EQ(control->GetRowColPointer(2, 3), base + 35);
  EXPECT_EQ(*control->GetRowColPointer(2, 3), 35);
}

TEST_F(CoreGeometryTest, HitTestOnAnEmptyControlFailsAndWritesNothing) {
  MakeControl();
  // These starting values are recognisable, so the checks below show that a failed hit test on an
  // empty control leaves all four outputs alone.
  int32_t row = 111, col = 222;
  bool hex = true, high = true;
  EXPECT_FALSE(control->XYToRowCol(row, col, hex, high, 100, 5));
  EXPECT_EQ(row, 111);
  EXPECT_EQ(col, 222);
  EXPECT_TRUE(hex);
  EXPECT_TRUE(high);
}

// One point and the answer expected for it. A row or col of -1 means the point lies outside the
// rows or the byte columns; hex and high are compared only when col is not negative.
struct HitCase {
  const char* name;
  int32_t x, y;
  bool hit;
  int32_t row, col;
  bool hex, high;
};

// 8 x 16 cells: hex area from 85, character area from 469, character area ends at 597.
const HitCase HitCases[] = {
    {"first digit of byte 0", 86, 1, true, 0, 0, true, true},
    {"left edge of the hex area", 85, 1, true, 0, 0, true, true},
    {"edge between first and second digit", 93, 1, true, 0, 0, true, true},
    {"second digit of byte 0", 94, 1, true, 0, 0, true, false},
    {"separator after byte 0", 103, 1, true, 0, 0, true, false},
    {"edge between groups 0 and 1 is the left group", 109, 1, true, 0, 0, true, false},
    {"separator '-' after byte 7", 85 + 23 * 8 + 2, 1, true, 0, 7, true, false},
    {"character area left edge is character 0", 469, 1, true, 0, 0, false, false},
    {"character 15", 469 + 15 * 8 + 3, 1, true, 0, 15, false, false},
    {"line between rows 2 and 3 is row 3", 86, 48, true, 3, 0, true, true},
    {"bottom line of the last whole row", 86, 80, true, 4, 0, true, true},
    {"address area", 40, 1, false, 0, -1, false, false},
    {"left margin", 2, 1, false, 0, -1, false, false},
    {"right of the character area", 600, 1, false, 0, -1, false, false},
    {"partial row at the bottom", 86, 84, false, -1, 0, true, true},
    {"above the first row", 86, -1, false, -1, 0, true, true},
};

// Each entry of HitCases runs as a test of its own with a fresh control.
class CoreHitTest : public QuindleTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(CoreHitTest, PointMapsToTheCellUnderIt) {
  const HitCase& c = GetParam();
  MakeControl(640, 88);  // five whole rows and part of a sixth
  // The 160 bytes fill ten rows, more than the window shows, so a miss in these cases comes from
  // the geometry and not from the end of the data.
  LoadCounting(160);
  ASSERT_EQ(Q::VisibleRows(*control), 5);
  int32_t row = 99, col = 99;
  // Starting from the opposite of the expected flags makes the test fail if the call does not
  // write them.
  bool hex = !c.hex, high = !c.high;
  EXPECT_EQ(control->XYToRowCol(row, col, hex, high, c.x, c.y), c.hit);
  // Row 3 starts at y = 3 * 16 = 48 and owns that line. The line at y = 80 still belongs to row 4,
  // because the sixth row is only partly visible; y = 84 gives -1.
  EXPECT_EQ(row, c.row);
  EXPECT_EQ(col, c.col);
  if (c.col >= 0) {
    // A pixel on the edge between two digits counts for the left one: x = 93 is 8 pixels into the
    // area and still the first digit, x = 94 the second.
    EXPECT_EQ(hex, c.hex);
    EXPECT_EQ(high, c.high);
  }
}

// GoogleTest accepts only letters, digits and underscores in these names, so other characters
// become underscores; names must stay distinct after that. The cast matters because std::isalnum
// is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Cases, CoreHitTest, ::testing::ValuesIn(HitCases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

TEST_F(CoreGeometryTest, HitTestFailsOnACellPastTheEndOfTheData) {
  MakeControl();
  // Twenty bytes make one full row and four bytes of row 1, so columns 0 to 3 exist there. A byte
  // takes three cells, which puts byte 3 at cell 9 and byte 4 at cell 12.
  LoadCounting(20);
  int32_t row = 0, col = 0;
  bool hex = false, high = false;
  // Row 1, byte 3 is the last byte; byte 4 of that row does not exist.
  EXPECT_TRUE(control->XYToRowCol(row, col, hex, high, 85 + 9 * 8 + 1, 17));
  EXPECT_EQ(col, 3);
  EXPECT_FALSE(control->XYToRowCol(row, col, hex, high, 85 + 12 * 8 + 1, 17));
  // Unlike on an empty control, a miss past the end still reports the cell that was hit, so the
  // outputs cannot tell a caller whether a byte is there; the return value does.
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 4);
  // The same missing byte is tried in the character area, where each byte takes one cell.
  EXPECT_FALSE(control->XYToRowCol(row, col, hex, high, 469 + 4 * 8 + 1, 17));
  // Rows below the data do not hold bytes either.
  EXPECT_FALSE(control->XYToRowCol(row, col, hex, high, 86, 40));
}

TEST_F(CoreGeometryTest, HitTestUnderAHorizontalScrollFindsTheByteDrawnThere) {
  MakeControl(300, 80);
  LoadCounting(64);
  // The scroll position is set straight in the fields, so the test depends on the hit test alone
  // and not on the scrolling code.
  Q::LeftCol(*control) = 3;
  Q::TopRow(*control) = 1;
  int32_t row = 0, col = 0;
  bool hex = false, high = false;
  // Byte 2 of a row is drawn from hex-area cell 6, shifted left by three cells.
  ASSERT_TRUE(control->XYToRowCol(row, col, hex, high, 85 + (6 - 3) * 8 + 1, 20));
  EXPECT_EQ(row, 1);  // the screen row; the caller adds the top row
  EXPECT_EQ(col, 2);
  EXPECT_TRUE(hex);
  EXPECT_TRUE(high);
  // The address area's first cells have scrolled out: x = 5 is now inside it at cell 3.
  EXPECT_FALSE(control->XYToRowCol(row, col, hex, high, 5, 20));
}

// ---- options ---------------------------------------------------------------------------------------

TEST(CoreOptionsTest, EditingAndCaretAreCoupled) {
  const TQuindleOptions E = OptionBit(hoEditing), C = OptionBit(hoShowCaret), H = OptionBit(hoAutoHideSelection),
                        S = OptionBit(hoAllowSelect);
  // Editing needs the caret. If a request drops the caret, editing goes too, even when the same
  // request asks for it: from all options, requesting E alone ends at 0. If the caret was not set
  // before, requesting E brings C along.
  const struct {
    const char* name;
    TQuindleOptions before, request, after;
  } cases[] = {
      {"all set, editing alone requested", AllQuindleOptions, E, 0},
      {"none set, editing requested", 0, E, static_cast<TQuindleOptions>(E | C)},
      {"removing only editing keeps the caret", AllQuindleOptions, static_cast<TQuindleOptions>(C | H | S),
       static_cast<TQuindleOptions>(C | H | S)},
      {"removing the caret removes editing", AllQuindleOptions, static_cast<TQuindleOptions>(E | H | S),
       static_cast<TQuindleOptions>(H | S)},
      {"editing on and caret off at once ends with both off", static_cast<TQuindleOptions>(C), E, 0},
      {"caret alone switched on", 0, C, C},
      {"equal set changes nothing", static_cast<TQuindleOptions>(H), H, H},
      {"selection options pass", static_cast<TQuindleOptions>(E | C), static_cast<TQuindleOptions>(E | C | S | H),
       AllQuindleOptions},
  };
  for (const auto& c : cases) {
    TQuindle q(nullptr);
    // The starting set goes directly into the field, because SetOptions would apply the coupling
    // rule to it, and the result depends on what was set before.
    Q::Options(q) = c.before;
    q.SetOptions(c.request);
    EXPECT_EQ(q.GetOptions(), c.after) << c.name;
  }
}

TEST_F(CoreGeometryTest, SetOptionsNeitherRepaintsNorTouchesCaretOrSelection) {
  MakeControl();
  LoadCounting(32);
  control->SetSelection(2, 5, false);
  // Clearing the log after loading and selecting leaves only what SetOptions itself might draw.
  backend().ClearDrawLog(Window());
  const int32_t dlen = control->GetDLen();
  // This takes away even the caret and selection options, yet the caret position and the existing
  // selection must remain.
  control->SetOptions(0);
  EXPECT_TRUE(backend().DrawLog(Window()).empty());
  EXPECT_EQ(control->GetDLen(), dlen);
  EXPECT_TRUE(Q::Selected(*control));
}

// ---- events -----------------------------------------------------------------------------------------

TEST(CoreEventsTest, NotificationsWithoutHandlersDoNothing) {
  // No handler has been set, so each notification has to notice that and return.
  TQuindle q(nullptr);
  EXPECT_NO_THROW(q.DoOnChange());
  EXPECT_NO_THROW(q.DoOnSelectionChange());
  EXPECT_NO_THROW(q.DoOnCaretMove());
}

TEST(CoreEventsTest, EachNotificationCallsItsOwnHandlerWithTheControlAsSender) {
  TQuindle q(nullptr);
  // Names and senders are recorded in call order. The notifications fire in a different order from
  // the one in which the handlers were set, so a mixed-up handler shows in the list.
  std::vector<std::pair<std::string, TObject*>> calls;
  q.SetOnChange([&](TObject* s) { calls.emplace_back("change", s); });
  q.SetOnSelectionChange([&](TObject* s) { calls.emplace_back("selection", s); });
  q.SetOnCaretMove([&](TObject* s) { calls.emplace_back("caret", s); });
  q.DoOnCaretMove();
  q.DoOnChange();
  q.DoOnSelectionChange();
  const std::vector<std::pair<std::string, TObject*>> expected = {
      {"caret", &q}, {"change", &q}, {"selection", &q}};
  EXPECT_EQ(calls, expected);
  EXPECT_TRUE(static_cast<bool>(q.GetOnChange()));
}

TEST_F(CoreGeometryTest, HandlerMayCallBackIntoTheControl) {
  MakeControl();
  LoadCounting(32);
  // The start value of -1 cannot be a data size, so 32 proves that the handler ran and could query
  // its sender during the notification.
  int32_t seenSize = -1;
  control->SetOnChange([&](TObject* s) { seenSize = As<TCustomQuindle>(s)->GetDataSize(); });
  control->DoOnChange();
  EXPECT_EQ(seenSize, 32);
}

// ---- colours and the modified flag ------------------------------------------------------------------

TEST_F(CoreGeometryTest, AssigningAColourSetCopiesItsValuesIntoTheControlsOwnSet) {
  MakeControl();
  LoadCounting(16);
  // The pointer is kept to show that SetColors fills the existing set and does not replace it;
  // code holding the result of GetColors stays valid across an assignment.
  TQuindleColors* own = control->GetColors();
  // This set has no owning control, so changing its colours involves no window.
  auto other = std::make_unique<TQuindleColors>(nullptr);
  other->SetHexColor(0, clYellow);
  other->SetSelectionColor(1, clRed);
  // Painting caused by the load is dropped, so a non-empty log afterwards comes from SetColors.
  backend().ClearDrawLog(Window());

  control->SetColors(other.get());

  EXPECT_EQ(control->GetColors(), own);
  EXPECT_EQ(own->GetHexColor(0), clYellow);
  EXPECT_EQ(own->GetSelectionColor(1), clRed);
  EXPECT_FALSE(backend().DrawLog(Window()).empty()) << "the new colours are painted";
  EXPECT_EQ(CellAt(13, 0).Back, clYellow);

  // The given set stays the caller's: changing or freeing it leaves the control alone.
  other->SetHexColor(0, clGreen);
  other.reset();
  EXPECT_EQ(own->GetHexColor(0), clYellow);

  // Passing null or the control's own set must leave both the set and its colours as they are.
  control->SetColors(nullptr);
  control->SetColors(own);
  EXPECT_EQ(control->GetColors(), own);
  EXPECT_EQ(own->GetHexColor(0), clYellow);
}

TEST_F(CoreGeometryTest, ModifiedFlagIsReadAndClearedByTheHost) {
  MakeControl();
  LoadCounting(16);
  EXPECT_FALSE(control->GetModified());
  const uint8_t byte = 0x55;
  control->ModifyData(3, &byte, 1, true);
  EXPECT_TRUE(control->GetModified());
  // Clearing the flag does not take the edit back: the byte at offset 3 still reads 0x55
  // afterwards.
  control->ClearModified();
  EXPECT_FALSE(control->GetModified());
  EXPECT_EQ(Bytes()[3], 0x55);
}

// ---- messages -------------------------------------------------------------------------------------

TEST_F(CoreGeometryTest, MessagesReachTheirHandlers) {
  MakeControl();
  EXPECT_EQ(control->Perform(WM_GETDLGCODE), 131);
  // A message the control does not handle goes to the base and answers like the base.
  TQuindle plain(nullptr);
  EXPECT_EQ(control->Perform(WM_NULL), plain.Perform(WM_NULL));
}

TEST_F(CoreGeometryTest, EnterAndExitFireTheHostsEvents) {
  MakeControl();
  // The vector keeps order and repeats, so the final check also fails if an event fires twice or
  // the exit comes first.
  std::vector<std::string> seen;
  control->OnEnter = [&](TObject*) { seen.push_back("enter"); };
  control->OnExit = [&](TObject*) { seen.push_back("exit"); };
  Focus();
  backend().SetFocus(0);
  DeliverFocus(0, Window());
  EXPECT_EQ(seen, (std::vector<std::string>{"enter", "exit"}));
}

}  // namespace
