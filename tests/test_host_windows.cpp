// SPDX-License-Identifier: MIT
// The system services: the caret's hide counting, the scroll-bar model, text metrics, pointer
// and clock, movable global memory and clipboard format registration.
#include "host/Controls.h"
#include "host/Windows.h"
#include "tests/support/HostTest.h"

#include <cstdint>
#include <cstring>
#include <memory>

using namespace quindle::host;

namespace {

// A window with the styles a test asks for.
class TStyledControl : public TWinControl {
 public:
  explicit TStyledControl(uint32_t style) : TWinControl(nullptr), FStyle(style) {}

 protected:
  void CreateParams(TCreateParams& params) override {
    TWinControl::CreateParams(params);
    // The base class fills in the parameters first; the bits are then added with OR, so the style
    // it chose is kept.
    params.Style |= FStyle;
  }

 private:
  uint32_t FStyle;
};

class WindowsServicesTest : public HostTest {
 protected:
  // Creates the control, gives it a size and forces its window into being by asking for the
  // handle. The fixture keeps the control, and the newest one is at the back of the list.
  HWND MakeWindow(uint32_t style = WS_VSCROLL | WS_HSCROLL) {
    controls.push_back(std::make_unique<TStyledControl>(style));
    controls.back()->SetBounds(0, 0, 200, 100);
    return controls.back()->Handle();
  }
  // Held through pointers so that a control keeps its address when a second MakeWindow makes the
  // vector grow.
  std::vector<std::unique_ptr<TStyledControl>> controls;
};

// ---- caret ---------------------------------------------------------------------------------------

TEST_F(WindowsServicesTest, CaretStartsHiddenAndShowsOnlyWhenEveryHideIsMatched) {
  const HWND w = MakeWindow();
  ASSERT_TRUE(CreateCaret(w, nullptr, 8, 16));
  EXPECT_FALSE(CaretState().Visible());
  // A new caret starts with one hide. From here the count runs 1, 2 after HideCaret, 1 after the
  // first ShowCaret and 0 after the second, when the caret becomes visible.
  EXPECT_EQ(CaretState().HideCount, 1);
  EXPECT_TRUE(HideCaret(w));
  EXPECT_TRUE(ShowCaret(w));
  EXPECT_FALSE(CaretState().Visible()) << "one hide is still unmatched";
  EXPECT_TRUE(ShowCaret(w));
  EXPECT_TRUE(CaretState().Visible());
  EXPECT_TRUE(ShowCaret(w));
  EXPECT_EQ(CaretState().HideCount, 0) << "never below zero";
  EXPECT_TRUE(HideCaret(w));
  EXPECT_FALSE(CaretState().Visible()) << "an extra show does not bank against the next hide";
  // The third show succeeded and is counted although the hide count was already 0. The hide that
  // comes with creation is not among the two counted hides.
  EXPECT_EQ(CaretState().Shows, 3);
  EXPECT_EQ(CaretState().Hides, 2);
}

TEST_F(WindowsServicesTest, CaretIgnoresOtherWindowsAndIsReplacedByTheNextCreate) {
  const HWND a = MakeWindow();
  const HWND b = MakeWindow();
  ASSERT_TRUE(CreateCaret(a, nullptr, 8, 16));
  // The caret belongs to the first window, so calls that name another one are refused and leave
  // the hide count alone.
  EXPECT_FALSE(ShowCaret(b));
  EXPECT_FALSE(HideCaret(b));
  EXPECT_EQ(CaretState().HideCount, 1);
  EXPECT_TRUE(SetCaretPos(40, 32));
  EXPECT_EQ(backend().ShownCaret().X, 40) << "the backend is told every change";
  EXPECT_EQ(backend().ShownCaret().Y, 32);

  ASSERT_TRUE(CreateCaret(b, nullptr, 2, 10));
  EXPECT_EQ(CaretState().Window, b);
  // The new caret takes over nothing: the position set to 40 above is back at 0, and the hide
  // count starts again at 1.
  EXPECT_EQ(CaretState().X, 0);
  EXPECT_EQ(CaretState().HideCount, 1);
  EXPECT_FALSE(ShowCaret(a));
  EXPECT_TRUE(DestroyCaret());
  EXPECT_FALSE(CaretState().Created);
  EXPECT_FALSE(backend().ShownCaret().Created);
  // With no caret left, destroying, showing and moving all answer false.
  EXPECT_FALSE(DestroyCaret());
  EXPECT_FALSE(ShowCaret(b));
  EXPECT_FALSE(SetCaretPos(1, 1));
}

TEST_F(WindowsServicesTest, DestroyingTheCaretsWindowDestroysTheCaret) {
  const HWND w = MakeWindow();
  CreateCaret(w, nullptr, 8, 16);
  // The back of the list is the control just made, so this destroys the very window that owns the
  // caret. No DestroyCaret call is made.
  controls.back()->DestroyHandle();
  EXPECT_FALSE(CaretState().Created);
}

// ---- scroll bars ---------------------------------------------------------------------------------

TScrollInfo InfoOf(HWND w, int bar) {
  TScrollInfo info;
  // The mask selects which fields are filled in, so all of them are asked for here.
  info.fMask = SIF_ALL;
  EXPECT_TRUE(GetScrollInfo(w, bar, info));
  return info;
}

TEST_F(WindowsServicesTest, ScrollPositionIsClampedToTheLastWholePage) {
  const HWND w = MakeWindow();
  // The highest position is max - page + 1, with a page of at least 1: 100 - 10 + 1 = 91, so 95
  // becomes 91. A page of 50 over 0 to 10 is cut to the 11 positions there are, leaving only 0. In
  // the widest range the number of positions does not fit in 32 bits, so the calculation needs a
  // wider type. A maximum below the minimum leaves the minimum as the sole position.
  struct Case {
    const char* name;
    int min, max, page, pos, expected;
  } cases[] = {
      {"inside", 0, 100, 10, 50, 50},
      {"past the last page", 0, 100, 10, 95, 91},
      {"exactly the last page", 0, 100, 10, 91, 91},
      {"below the minimum", 5, 100, 10, -3, 5},
      {"page 0 counts as 1", 0, 100, 0, 500, 100},
      {"page 1", 0, 100, 1, 500, 100},
      {"page larger than the range", 0, 10, 50, 7, 0},
      {"the widest range", INT32_MIN, INT32_MAX, 0, INT32_MAX, INT32_MAX},
      {"a maximum below the minimum", 10, INT32_MIN, 1, 50, 10},
  };
  for (const Case& c : cases) {
    TScrollInfo info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = c.min;
    info.nMax = c.max;
    info.nPage = static_cast<UINT>(c.page);
    info.nPos = c.pos;
    // SetScrollInfo answers the position after clamping, unlike SetScrollPos, which answers the
    // one before the change.
    EXPECT_EQ(SetScrollInfo(w, SB_VERT, info, true), c.expected) << c.name;
    EXPECT_EQ(InfoOf(w, SB_VERT).nPos, c.expected) << c.name;
    EXPECT_EQ(InfoOf(w, SB_VERT).nTrackPos, c.expected) << c.name;
  }
}

TEST_F(WindowsServicesTest, ShrinkingTheRangeOrGrowingThePageMovesThePositionBack) {
  const HWND w = MakeWindow();
  SetScrollRange(w, SB_HORZ, 0, 100, true);
  EXPECT_EQ(SetScrollPos(w, SB_HORZ, 80, true), 0) << "answers the previous position";
  SetScrollRange(w, SB_HORZ, 0, 50, true);
  EXPECT_EQ(InfoOf(w, SB_HORZ).nPos, 50);
  TScrollInfo page;
  // Only the page is selected, so the range 0 to 50 stays. The last valid position becomes 50 - 20
  // + 1 = 31, and the position 50 moves back to it.
  page.fMask = SIF_PAGE;
  page.nPage = 20;
  SetScrollInfo(w, SB_HORZ, page, true);
  EXPECT_EQ(InfoOf(w, SB_HORZ).nPos, 31);
  EXPECT_EQ(InfoOf(w, SB_HORZ).nPage, 20u);
}

TEST_F(WindowsServicesTest, NeedlessBarStaysShownButDisabled) {
  const HWND w = MakeWindow(WS_VSCROLL);
  const TSize clientBefore = backend().ClientSize(w);
  TScrollInfo info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  info.nMax = 9;
  // A page of 10 covers all ten positions from 0 to 9, so there is nothing to scroll. The flag in
  // the mask asks for a disabled bar in that case instead of a removed one.
  info.nPage = 10;
  SetScrollInfo(w, SB_VERT, info, true);
  const TScrollBarState shown = backend().ShownScrollBar(w, SB_VERT);
  EXPECT_TRUE(shown.Shown);
  EXPECT_FALSE(shown.Enabled);
  EXPECT_EQ(backend().ClientSize(w), clientBefore) << "the bar keeps its place";

  // With a page of 9 the last position is 9 - 9 + 1 = 1. One step of scrolling is possible again
  // and the bar is enabled.
  info.nPage = 9;
  SetScrollInfo(w, SB_VERT, info, true);
  EXPECT_TRUE(backend().ShownScrollBar(w, SB_VERT).Enabled);
  // A range from 0 to 0 has a single position, so the bar is disabled once more, this time by the
  // range and not by the page.
  SetScrollRange(w, SB_VERT, 0, 0, true);
  EXPECT_FALSE(backend().ShownScrollBar(w, SB_VERT).Enabled);
  EXPECT_FALSE(backend().ShownScrollBar(w, SB_HORZ).Shown) << "not in the style";
}

TEST_F(WindowsServicesTest, PageIsLimitedToTheRange) {
  const HWND w = MakeWindow();
  SetScrollRange(w, SB_VERT, 0, 4, true);
  TScrollInfo info;
  info.fMask = SIF_PAGE;
  info.nPage = 100;
  SetScrollInfo(w, SB_VERT, info, true);
  // The range 0 to 4 has five positions, and the page of 100 is cut to that number.
  EXPECT_EQ(InfoOf(w, SB_VERT).nPage, 5u);
}

// The control being scrolled records what its scroll messages carried and what the bar held then.
class TScrollWatcher : public TWinControl {
 public:
  TScrollWatcher() : TWinControl(nullptr) {}
  struct Seen {
    UINT msg;
    int code, pos16, trackPos;
  };
  std::vector<Seen> seen;
  void WndProc(TMessage& message) override {
    if (message.Msg == WM_VSCROLL || message.Msg == WM_HSCROLL) {
      const int bar = message.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
      TScrollInfo info;
      info.fMask = SIF_TRACKPOS;
      // The bar is asked during the message, as a real handler would do, because the message
      // itself has room for just 16 bits of the position.
      GetScrollInfo(Handle(), bar, info);
      // The low word carries the scroll code and the high word the shortened position.
      seen.push_back({message.Msg, static_cast<int>(message.WParam & 0xFFFF),
                      static_cast<int>((message.WParam >> 16) & 0xFFFF), info.nTrackPos});
      // Returns without the base class, so nothing but the delivery itself can change the bar's
      // state.
      return;
    }
    TWinControl::WndProc(message);
  }

 protected:
  void CreateParams(TCreateParams& params) override {
    TWinControl::CreateParams(params);
    params.Style |= WS_VSCROLL | WS_HSCROLL;
  }
};

TEST_F(WindowsServicesTest, ThumbTrackingGivesThe32BitTrackPositionAndA16BitMessagePosition) {
  TScrollWatcher control;
  control.SetBounds(0, 0, 100, 100);
  const HWND w = control.Handle();
  SetScrollRange(w, SB_VERT, 0, 200000, true);

  DeliverScroll(control, SB_VERT, SB_THUMBTRACK, 70000);
  ASSERT_EQ(control.seen.size(), 1u);
  EXPECT_EQ(control.seen[0].msg, WM_VSCROLL);
  EXPECT_EQ(control.seen[0].code, SB_THUMBTRACK);
  EXPECT_EQ(control.seen[0].trackPos, 70000);
  // 70000 - 65536 = 4464 is what the message can carry. A handler that trusted it would jump far
  // back in a long document, hence the query for the track position.
  EXPECT_EQ(control.seen[0].pos16, 70000 & 0xFFFF);
  EXPECT_TRUE(ScrollBarState(w, SB_VERT).Tracking);
  // The watcher does not store a new position, so the bar's own one stays at 0 while the thumb is
  // dragged.
  EXPECT_EQ(ScrollBarState(w, SB_VERT).Pos, 0) << "tracking moves only the thumb";

  DeliverScroll(control, SB_VERT, SB_THUMBPOSITION, 300000);
  EXPECT_EQ(control.seen[1].trackPos, 200000) << "clamped like a position";
  EXPECT_FALSE(ScrollBarState(w, SB_VERT).Tracking);

  DeliverScroll(control, SB_HORZ, SB_LINEDOWN, 0);
  EXPECT_EQ(control.seen[2].msg, WM_HSCROLL);
  EXPECT_EQ(control.seen[2].code, SB_LINEDOWN);
  EXPECT_EQ(control.seen[2].pos16, 0);
}

TEST_F(WindowsServicesTest, ScrollCallsOnAnUnknownWindowFail) {
  TScrollInfo info;
  info.fMask = SIF_ALL;
  // 12345 is a number that was not obtained from any control. The last check uses a real window
  // but a bar number that is neither SB_VERT nor SB_HORZ.
  EXPECT_FALSE(GetScrollInfo(12345, SB_VERT, info));
  EXPECT_FALSE(SetScrollRange(12345, SB_VERT, 0, 10, true));
  const HWND w = MakeWindow();
  EXPECT_FALSE(GetScrollInfo(w, 7, info));
}

// ---- text metrics, pointer, time -----------------------------------------------------------------

TEST_F(WindowsServicesTest, PitchBitIsSetForVariablePitchFontsOnly) {
  struct Case {
    const char* name;
    bool variable;
  } cases[] = {{"Fixedsys", false}, {"Courier New", false}, {"Arial", true},
               {"Times New Roman", true}, {"MS Sans Serif", true}, {"No Such Font", true}};
  for (const Case& c : cases) {
    TFont font;
    font.SetName(c.name);
    font.SetHeight(-16);
    TTextMetric metric;
    ASSERT_TRUE(GetTextMetricsOfFont(font, metric)) << c.name;
    // The bit means the opposite of its name: in the Windows interface TMPF_FIXED_PITCH is set for
    // fonts of variable pitch. A name that is not known counts as variable.
    EXPECT_EQ((metric.tmPitchAndFamily & TMPF_FIXED_PITCH) != 0, c.variable) << c.name;
    EXPECT_EQ(metric.tmHeight, 16) << c.name;
  }
  TFont fixedsys;
  fixedsys.SetName("Fixedsys");
  fixedsys.SetHeight(-16);
  TTextMetric metric;
  GetTextMetricsOfFont(fixedsys, metric);
  EXPECT_EQ(metric.tmAveCharWidth, 8);
  EXPECT_EQ(metric.tmMaxCharWidth, 8);
}

TEST_F(WindowsServicesTest, HeadlessFontCellsFollowTheRequestedSizeOrHeight) {
  // Points become pixels at 4/3, so 12 points give 16, 18 give 24 and 9 give 12. A Fixedsys cell
  // is half as wide as it is high; the Courier New cell is 0.6 of its height, rounded: 20 gives
  // 12, and 12 gives 7.
  const struct Case {
    const char* name;
    const char* font;
    int points;  // 0: the height is given
    int height;
    int cellWidth, cellHeight;
  } cases[] = {
      {"Fixedsys at height -16", "Fixedsys", 0, -16, 8, 16},
      {"Fixedsys at 12 points", "Fixedsys", 12, 0, 8, 16},
      {"Fixedsys at 18 points", "Fixedsys", 18, 0, 12, 24},
      {"Fixedsys by cell height", "Fixedsys", 0, 20, 10, 20},
      {"Courier New at height -20", "Courier New", 0, -20, 12, 20},
      {"Courier New at 9 points", "Courier New", 9, 0, 7, 12},
  };
  for (const Case& c : cases) {
    TFont font;
    font.SetName(c.font);
    if (c.points != 0)
      font.SetSize(c.points);
    else
      font.SetHeight(c.height);
    TTextMetric metric;
    ASSERT_TRUE(GetTextMetricsOfFont(font, metric)) << c.name;
    EXPECT_EQ(metric.tmAveCharWidth, c.cellWidth) << c.name;
    EXPECT_EQ(metric.tmHeight, c.cellHeight) << c.name;
    // Text measured by the backend must agree with the metrics, or columns computed from one would
    // not match what the other draws.
    EXPECT_EQ(backend().TextExtent(FontSpecOf(font), "H"), (TSize{c.cellWidth, c.cellHeight})) << c.name;
  }
}

TEST_F(WindowsServicesTest, SleepAdvancesTheClockAndRunsDueActionsInOrder) {
  std::vector<std::string> ran;
  // Scheduled first but due last, which shows that the due time decides the order. The two actions
  // at 20 keep the order in which they were scheduled.
  backend().Schedule(50, [&] { ran.push_back("50 at " + std::to_string(GetTickCount())); });
  backend().Schedule(20, [&] { ran.push_back("20a"); });
  backend().Schedule(20, [&] {
    ran.push_back("20b");
    // Moves the pointer while Sleep is running, so code that waits in a loop can be tested with
    // input that arrives meanwhile.
    backend().SetPointer(TPoint{7, 9});
  });
  Sleep(30);
  EXPECT_EQ(ran, (std::vector<std::string>{"20a", "20b"}));
  EXPECT_EQ(GetTickCount(), 30u);
  TPoint p;
  ASSERT_TRUE(GetCursorPos(p));
  EXPECT_EQ(p, (TPoint{7, 9}));
  Sleep(30);
  // The action sees 50 on the clock, although this sleep runs from 30 to 60: the clock stops at
  // each due time before the action runs.
  EXPECT_EQ(ran.back(), "50 at 50");
  EXPECT_EQ(GetTickCount(), 60u);
  EXPECT_EQ(backend().SleepCalls(), 2);
}

TEST_F(WindowsServicesTest, ButtonStateIsReadLive) {
  EXPECT_FALSE(IsMouseButtonDown(VK_LBUTTON));
  backend().SetButton(VK_LBUTTON, true);
  EXPECT_TRUE(IsMouseButtonDown(VK_LBUTTON));
  EXPECT_FALSE(IsMouseButtonDown(VK_RBUTTON));
}

// ---- global memory and formats -------------------------------------------------------------------

TEST_F(WindowsServicesTest, GlobalBlocksCountTheirLocksAndKeepTheirSize) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 5);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 5u);
  void* first = GlobalLock(block);
  ASSERT_NE(first, nullptr);
  std::memcpy(first, "abcde", 5);
  // A second lock gives the same address and raises the count to 2, so two unlocks are needed.
  EXPECT_EQ(GlobalLock(block), first);
  EXPECT_EQ(GlobalLockCount(block), 2);
  EXPECT_TRUE(GlobalUnlock(block)) << "still locked once";
  // False means here that the last lock is gone, not that the call failed. The next call also
  // answers false, and the count stays at 0.
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_FALSE(GlobalUnlock(block)) << "not locked any more";
  EXPECT_EQ(GlobalLockCount(block), 0);
  // This check takes a lock of its own, which the following unlock gives back, so the block is not
  // locked when it is freed.
  EXPECT_EQ(std::memcmp(GlobalLock(block), "abcde", 5), 0);
  GlobalUnlock(block);
  // GlobalFree answers null on success and the handle itself on failure, which is how the second
  // attempt below is recognised.
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalSize(block), 0u) << "a freed block is gone";
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GlobalFree(block), block) << "freeing twice fails";

  // A block of size 0 is still a real block: it can be locked, gives a non-null address and has to
  // be freed.
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  EXPECT_EQ(GlobalSize(empty), 0u);
  EXPECT_NE(GlobalLock(empty), nullptr);
  GlobalUnlock(empty);
  GlobalFree(empty);
}

TEST_F(WindowsServicesTest, ArmedGlobalAllocFailsOnceOnTheCountedCall) {
  // The number names the call that fails, counted from here: the first succeeds, the second
  // returns null and the third succeeds again.
  HostFaults().FailGlobalAlloc = 2;
  HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, 4);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 4), nullptr);
  HGLOBAL third = GlobalAlloc(GMEM_MOVEABLE, 4);
  EXPECT_NE(third, nullptr);
  GlobalFree(first);
  GlobalFree(third);
}

TEST_F(WindowsServicesTest, OneFormatNameGivesOneIdentifierFromTheRegisteredRange) {
  const UINT a = RegisterClipboardFormatA("Host Test Format A");
  const UINT b = RegisterClipboardFormatA("Host Test Format B");
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_NE(a, b);
  EXPECT_EQ(RegisterClipboardFormatA("Host Test Format A"), a);
  EXPECT_EQ(RegisterClipboardFormatA("host test format a"), a) << "names compare without case";
  EXPECT_EQ(GetClipboardFormatName(a), "Host Test Format A");
  // CF_TEXT is a predefined format and not a registered one, so it has no name to give back.
  EXPECT_EQ(GetClipboardFormatName(CF_TEXT), "");
  EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
  EXPECT_EQ(RegisterClipboardFormatA(nullptr), 0u);
  // The fault also hits a name that is already registered, so callers have to handle 0 even for a
  // format they obtained before.
  HostFaults().FailFormatRegistration = true;
  EXPECT_EQ(RegisterClipboardFormatA("Host Test Format A"), 0u);
}

}  // namespace
