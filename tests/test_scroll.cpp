// SPDX-License-Identifier: MIT
// Scroll bars, resizing and the window style: bar ranges and pages, the scroll actions, the
// horizontal position after a size change, the window and class styles and the dialog code.
#include "tests/support/QuindleFixture.h"

#include <string>

using namespace quindle;

namespace {

constexpr int W = 8;
// Client heights are written as multiples of H so that the row count can be read off: 10 * H is
// 160 pixels and ten rows, and 12 * H + 5 still counts as twelve.
constexpr int H = 16;

class ScrollTest : public QuindleTest {
 protected:
  // The state is looked up through the current window handle on each call, so it follows a control
  // that was replaced or whose window was recreated. The result is a reference; a test that needs
  // the old values has to copy them first.
  const TScrollBarState& Vert() { return ScrollBarState(Window(), SB_VERT); }
  const TScrollBarState& Horz() { return ScrollBarState(Window(), SB_HORZ); }

  // trackPos matters for the thumb codes; the line, page, top and bottom codes work from the
  // current position.
  void Scroll(int bar, int code, int trackPos = 0) { DeliverScroll(*control, bar, code, trackPos); }

  // Resizes the client area through the platform, as a user would.
  void ResizeClient(int width, int height) {
    control->SetClientSize(width, height);
    // Runs the paints that the size change left pending, so that a test reads the state after
    // them.
    backend().ProcessPaints();
  }
};

// ---- vertical bar -------------------------------------------------------------------------------

TEST_F(ScrollTest, HundredRowsInTenVisibleRowsGiveRangeAndPage) {
  MakeControl(640, 10 * H);
  LoadCounting(100 * 16);
  ASSERT_EQ(Q::VisibleRows(*control), 10);
  EXPECT_EQ(Vert().Min, 0);
  // The range ends at rows - 2 and the page is visible rows - 1. A Windows scroll bar stops at Max
  // - Page + 1, here 98 - 9 + 1 = 90, which is the top row that shows rows 90 to 99 as the last
  // whole page.
  EXPECT_EQ(Vert().Max, 98);
  EXPECT_EQ(Vert().Page, 9);
}

TEST_F(ScrollTest, VerticalActionsMoveTheTopRowWithinTheLastWholePage) {
  const struct {
    const char* name;
    // A page is nine rows, so one row stays in view: 0 goes to 9. Targets beyond the ends are
    // clamped: 85 + 9 = 94 becomes 90, and 5 - 9 = -4 becomes 0.
    int from, code, track, to;
  } cases[] = {
      {"bottom", 0, SB_BOTTOM, 0, 90},         {"page down from the top", 0, SB_PAGEDOWN, 0, 9},
      {"line down at the end", 90, SB_LINEDOWN, 0, 90}, {"line down", 10, SB_LINEDOWN, 0, 11},
      {"line up at the top", 0, SB_LINEUP, 0, 0},      {"line up", 10, SB_LINEUP, 0, 9},
      {"page up near the top", 5, SB_PAGEUP, 0, 0},    {"page down near the end", 85, SB_PAGEDOWN, 0, 90},
      {"top", 50, SB_TOP, 0, 0},                       {"thumb track", 0, SB_THUMBTRACK, 42, 42},
      {"thumb position", 0, SB_THUMBPOSITION, 77, 77}, {"end of scroll", 33, SB_ENDSCROLL, 0, 33},
      {"unknown code", 33, 99, 0, 33},
  };
  for (const auto& c : cases) {
    MakeControl(640, 10 * H);
    LoadCounting(100 * 16);
    // The thumb brings a fresh control to the start row, and the assertion behind it keeps a wrong
    // start from being taken for a wrong action.
    Scroll(SB_VERT, SB_THUMBPOSITION, c.from);
    ASSERT_EQ(control->GetTopRow(), c.from) << c.name;
    Scroll(SB_VERT, c.code, c.track);
    EXPECT_EQ(control->GetTopRow(), c.to) << c.name;
    EXPECT_EQ(Vert().Pos, c.to) << c.name;
  }
}

TEST_F(ScrollTest, ScrollingRedrawsTheRowsOnlyWhenThePositionChanges) {
  MakeControl(640, 10 * H);
  LoadCounting(100 * 16);
  Scroll(SB_VERT, SB_BOTTOM);
  ASSERT_EQ(control->GetTopRow(), 90);
  // The jump from row 0 to 90 has drawn already; without clearing the log its entries would hide
  // whether the next action draws.
  backend().ClearDrawLog(Window());
  Scroll(SB_VERT, SB_LINEDOWN);
  EXPECT_TRUE(backend().DrawLog(Window()).empty());
  Scroll(SB_VERT, SB_LINEUP);
  EXPECT_EQ(control->GetTopRow(), 89);
  // Row 89 starts at byte 89 * 16 = 1424, which is 590 in hex.
  EXPECT_EQ(RowTextAt(0).substr(0, 10), "00000590: ");
}

TEST_F(ScrollTest, ThumbTrackBeyondSixteenBitsReachesItsRow) {
  MakeControl(640, 10 * H);
  LoadCounting(70100 * 16);
  // A scroll message carries its position in 16 bits, where 70000 would arrive as 70000 - 65536 =
  // 4464. The full value has to come from the bar's track position. Row 70000 starts at byte
  // 1120000, hex 111700.
  Scroll(SB_VERT, SB_THUMBTRACK, 70000);
  EXPECT_EQ(control->GetTopRow(), 70000);
  EXPECT_EQ(RowTextAt(0).substr(0, 10), "00111700: ");
}

TEST_F(ScrollTest, SmallDataKeepsARangeOfAtLeastOne) {
  const struct {
    int32_t size;
    int max;
  } cases[] = {{32, 1}, {16, 1}, {48, 1}, {64, 2}};
  // The range is rows - 2 but never below 1: four rows give 2, while three, two and one row all
  // give 1.
  for (const auto& c : cases) {
    MakeControl(640, 10 * H);
    LoadCounting(c.size);
    EXPECT_EQ(Vert().Max, c.max) << "size " << c.size;
  }
  MakeControl(640, 10 * H);
  // Nothing was loaded here, so the bar is updated by a direct call.
  control->UpdateVertScrollBar();
  EXPECT_EQ(Vert().Max, 1) << "empty";
}

TEST_F(ScrollTest, ClientLowerThanOneRowHasNoVisibleRowsAndPageOne) {
  MakeControl(640, 10);
  LoadCounting(1600);
  // Ten pixels hold no whole row of 16. The page would come out as -1 and is raised to 1.
  EXPECT_EQ(Q::VisibleRows(*control), 0);
  EXPECT_EQ(Vert().Page, 1);
}

TEST_F(ScrollTest, PageLargerThanTheRangeKeepsThePositionAtTheMinimum) {
  MakeControl(640, 10 * H);
  LoadCounting(48);  // three rows: range 0..1, page 9
  // Max - Page + 1 is 1 - 9 + 1 = -7 here, so the bottom position has to be held at the minimum or
  // the top row would turn negative.
  Scroll(SB_VERT, SB_BOTTOM);
  EXPECT_EQ(control->GetTopRow(), 0);
  Scroll(SB_VERT, SB_PAGEDOWN);
  EXPECT_EQ(control->GetTopRow(), 0);
}

// ---- horizontal bar ------------------------------------------------------------------------------

TEST_F(ScrollTest, RowWiderThanTheClientGivesAHorizontalRangeInCells) {
  MakeControl(400, 5 * H);
  LoadCounting(64);
  ASSERT_EQ(control->GetRowTotalWidth(), 602);
  EXPECT_EQ(Horz().Max, 74);
  EXPECT_EQ(Horz().Page, 49);
  Scroll(SB_HORZ, SB_BOTTOM);
  // Shifting by 26 cells hides 208 pixels and leaves 602 - 208 = 394, which fits into 400; 25
  // cells would leave 402. The bar arrives at the same limit: 74 - 49 + 1 = 26.
  EXPECT_EQ(Q::LeftCol(*control), 26);
  EXPECT_EQ(Horz().Pos, 26);
  // The first 26 cells have scrolled out to the left; the rest shows up to the row's end.
  const std::string row = std::string("00000000: ") + control->GetHexAreaStr(0) + control->GetChrAreaStr(0);
  EXPECT_EQ(RowTextAt(0).substr(26), row.substr(26));
  EXPECT_EQ(CellAt(26, 0).Char, row[26]);

  // The row of 602 pixels fits into 610, and the horizontal range drops to 0, unlike the vertical
  // one with its floor of 1.
  MakeControl(610, 5 * H);
  LoadCounting(64);
  EXPECT_EQ(Horz().Max, 0);
}

TEST_F(ScrollTest, WideningMovesTheShiftedRowBackToTheRightEdge) {
  // The expected columns are the overhang in whole cells: (602 - 500) / 8 gives 12 and (602 - 401)
  // / 8 gives 25. At 700 nothing overhangs. At 380 the limit would be 27, but the shift is only
  // ever reduced, so 26 stays.
  const struct {
    int width, leftCol;
  } cases[] = {{500, 12}, {700, 0}, {401, 25}, {380, 26}};
  for (const auto& c : cases) {
    MakeControl(400, 5 * H);
    LoadCounting(64);
    Scroll(SB_HORZ, SB_BOTTOM);
    ASSERT_EQ(Q::LeftCol(*control), 26);
    ResizeClient(c.width, 5 * H);
    EXPECT_EQ(Q::LeftCol(*control), c.leftCol) << "width " << c.width;
  }
}

TEST_F(ScrollTest, ResizingKeepsTheTopRowAndRecountsTheVisibleRows) {
  MakeControl(640, 5 * H);
  LoadCounting(1600);
  // With twelve visible rows out of 100 the last top row is 88, so 40 remains valid and must not
  // move.
  control->SetTopRow(40);
  ResizeClient(640, 12 * H + 5);
  EXPECT_EQ(Q::VisibleRows(*control), 12);
  EXPECT_EQ(control->GetTopRow(), 40);
  EXPECT_EQ(Vert().Page, 11);
}

TEST_F(ScrollTest, UnmeasuredCellLeavesTheLayoutAlone) {
  MakeControl(640, 5 * H);
  LoadCounting(64);
  Q::CharHeight(*control) = 0;
  // Three differs from the five rows that really fit, so a recount would show. With a cell height
  // of zero the row count cannot be divided out, and DoResize has to leave the value as it is.
  Q::VisibleRows(*control) = 3;
  control->DoResize();
  EXPECT_EQ(Q::VisibleRows(*control), 3);
  const int max = Horz().Max;
  // The height is restored so that the zero width alone is what the horizontal update meets.
  Q::CharHeight(*control) = H;
  Q::CharWidth(*control) = 0;
  control->UpdateHorzScrollBar();
  EXPECT_EQ(Horz().Max, max);
}

TEST_F(ScrollTest, DesignTimeBarsShowTheFixedRange) {
  MakeControl(400, 5 * H);
  LoadCounting(1600);
  control->SetDesigning(true);
  // Recomputes the bars under the design flag. At run time this data and width would give ranges
  // far above 1 and pages above 0.
  control->DoResize();
  EXPECT_EQ(Vert().Max, 1);
  EXPECT_EQ(Vert().Page, 0);
  EXPECT_EQ(Horz().Max, 1);
  EXPECT_EQ(Horz().Page, 0);
}

TEST_F(ScrollTest, UpdatesClampNegativeValues) {
  MakeControl(640, 5 * H);
  LoadCounting(1600);
  control->UpdateScrollMax(skVertical, -5);
  EXPECT_EQ(Vert().Max, 0);
  // The range is 0 after the step before; it is widened so that position 7 further down lies
  // inside it.
  control->UpdateScrollMax(skVertical, 50);
  control->UpdateScrollPage(skVertical, -3);
  EXPECT_EQ(Vert().Page, 0);
  control->UpdateScrollPos(skVertical, -9);
  EXPECT_EQ(Vert().Pos, 0);
  control->UpdateScrollPos(skVertical, 7);
  EXPECT_EQ(Vert().Pos, 7);
}

// ---- window style ---------------------------------------------------------------------------------

TEST_F(ScrollTest, WindowStyleFollowsBarsAndBorder) {
  // NewStyleControls is global and would leak into other tests. The checks in the loop are
  // EXPECTs, which do not leave the function, so a failed one does not skip the restore at the
  // end.
  const bool saved = NewStyleControls;
  const struct {
    const char* name;
    TScrollStyle bars;
    TBorderStyle border;
    bool newStyle, ctl3D;
    uint32_t style, exStyle;  // the bits of interest that must be set
    uint32_t absent;          // the bits that must be clear
  } cases[] = {
      {"both bars, sunken edge", ssBoth, bsSingle, true, true, WS_TABSTOP | WS_VSCROLL | WS_HSCROLL, WS_EX_CLIENTEDGE,
       WS_BORDER},
      {"plain border without Ctl3D", ssBoth, bsSingle, true, false, WS_TABSTOP | WS_BORDER, 0, 0},
      {"plain border on the old look", ssBoth, bsSingle, false, true, WS_TABSTOP | WS_BORDER, 0, 0},
      {"no border", ssVertical, bsNone, true, true, WS_TABSTOP | WS_VSCROLL, 0, WS_BORDER | WS_HSCROLL},
      {"no bars", ssNone, bsSingle, true, true, WS_TABSTOP, WS_EX_CLIENTEDGE, WS_VSCROLL | WS_HSCROLL},
      {"horizontal bar only", ssHorizontal, bsSingle, true, true, WS_HSCROLL, WS_EX_CLIENTEDGE, WS_VSCROLL},
  };
  for (const auto& c : cases) {
    NewStyleControls = c.newStyle;
    MakeControl();
    control->Ctl3D = c.ctl3D;
    control->SetBorderStyle(c.border);
    control->SetScrollBars(c.bars);
    // Setters given the value already in place do not recreate the window, so this call is what
    // brings a changed Ctl3D or NewStyleControls into the parameters.
    control->RecreateWnd();
    const TCreateParams& params = control->WindowParams();
    EXPECT_EQ(params.Style & c.style, c.style) << c.name;
    EXPECT_EQ(params.ExStyle & c.exStyle, c.exStyle) << c.name;
    EXPECT_EQ(params.Style & c.absent, 0u) << c.name;
    // Masking with 0 makes the comparison above true for any style, so the missing sunken edge
    // needs a check of its own.
    if (c.exStyle == 0) {
      EXPECT_EQ(params.ExStyle & WS_EX_CLIENTEDGE, 0u) << c.name;
    }
    // The comparison is exact, so a redraw-on-resize class style would fail it too.
    EXPECT_EQ(params.WindowClassStyle, CS_DBLCLKS) << c.name;
  }
  NewStyleControls = saved;
}

TEST_F(ScrollTest, BarsOfTheWindowFollowTheScrollBarsProperty) {
  MakeControl(400, 5 * H);
  LoadCounting(1600);
  control->SetScrollBars(ssHorizontal);
  EXPECT_FALSE(Vert().Shown);
  EXPECT_TRUE(Horz().Shown);
  EXPECT_EQ(Horz().Max, 74);
  // This must be a copy: Vert() returns a reference, and comparing through it would compare the
  // state with itself.
  const TScrollBarState vertBefore = Vert();
  control->UpdateVertScrollBar();
  EXPECT_EQ(Vert().Max, vertBefore.Max) << "the missing bar is not touched";

  control->SetScrollBars(ssNone);
  EXPECT_FALSE(Vert().Shown);
  EXPECT_FALSE(Horz().Shown);
  EXPECT_EQ(control->WindowParams().Style & (WS_VSCROLL | WS_HSCROLL), 0u);
}

TEST_F(ScrollTest, SettingAStyleToItsValueDoesNotRecreateTheWindow) {
  MakeControl(640, 5 * H);
  LoadCounting(64);
  const HWND before = Window();
  backend().ClearDrawLog(before);
  control->SetScrollBars(ssBoth);
  control->SetBorderStyle(bsSingle);
  EXPECT_EQ(control->Handle(), before);
  EXPECT_TRUE(backend().DrawLog(before).empty()) << "no resize, no repaint";

  // A real change takes effect without RecreateWnd being called by the test.
  control->SetBorderStyle(bsNone);
  EXPECT_EQ(control->GetBorderStyle(), bsNone);
  EXPECT_EQ(control->WindowParams().ExStyle & WS_EX_CLIENTEDGE, 0u);
}

TEST_F(ScrollTest, DialogCodeClaimsArrowsTabAndCharacters) {
  MakeControl();
  EXPECT_EQ(control->Perform(WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS);
  // The literal pins the numeric values of the flags as well: 1 + 2 + 128.
  EXPECT_EQ(control->Perform(WM_GETDLGCODE), 131);
}

}  // namespace
