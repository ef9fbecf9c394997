// SPDX-License-Identifier: MIT
// Windows shorter than two rows keep the view on the data: a window with no whole row follows the
// caret as a one-row window does, and one row of data never scrolls away in a short window,
// whichever scroll-bar action reaches it.
#include "tests/support/QuindleFixture.h"

#include "host/Backend.h"

#include <algorithm>
#include <functional>
#include <string>

using namespace quindle;

namespace {

class ShortWindowTest : public QuindleTest {
 protected:
  void ExpectViewOnTheData(const std::string& name) {
    EXPECT_GE(Q::TopRow(*control), 0) << name;
    EXPECT_LE(Q::TopRow(*control), std::max(Q::RowCount(*control) - 1, 0)) << name;
  }
};

TEST_F(ShortWindowTest, AWindowWithNoWholeRowShowsTheCaretRowAsItsTopRow) {
  const struct Case {
    const char* name;
    std::function<void(TCustomQuindle&)> act;
  } cases[] = {
      {"caret to the last byte", [](TCustomQuindle& q) { q.SetOffset(99); }},
      {"Ctrl+End", [](TCustomQuindle& q) { DeliverKeyDown(q, VK_END, ssCtrl); }},
      {"Down from the row before the last", [](TCustomQuindle& q) {
         q.SetOffset(90);
         DeliverKeyDown(q, VK_DOWN, 0);
       }},
      {"shrinking the data under a view on its end", [](TCustomQuindle& q) {
         q.SetOffset(99);
         q.SetDataSize(40);
       }},
  };
  for (const Case& c : cases) {
    MakeControl(640, 8);  // half a row high
    LoadCounting(100);
    ASSERT_EQ(Q::VisibleRows(*control), 0);
    c.act(*control);
    ExpectViewOnTheData(c.name);
    EXPECT_EQ(Q::TopRow(*control), Q::CaretRow(*control)) << c.name;
  }
}

TEST_F(ShortWindowTest, ADragHeldBelowAWindowWithNoWholeRowStopsOnTheLastRow) {
  MakeControl(640, 40);
  LoadCounting(100);
  DeliverMouseDown(*control, mbLeft, 0, 100, 4, false);
  control->SetClientSize(640, 8);  // the window shrinks under the held button
  // Let go after twenty pauses of the drag's scrolling, far more than the seven rows need.
  Headless().Schedule(Headless().Clock() + 20 * 30, [] { Headless().SetButton(VK_LBUTTON, false); });
  DeliverMouseMove(*control, 0, 100, 50);
  ExpectViewOnTheData("drag below");
  EXPECT_EQ(Q::TopRow(*control), 6);
}

TEST_F(ShortWindowTest, OneRowOfDataNeverScrollsAwayInAShortWindow) {
  const struct Case {
    const char* name;
    int code;
    int track;
  } cases[] = {
      {"line down", SB_LINEDOWN, 0},  {"page down", SB_PAGEDOWN, 0}, {"bottom", SB_BOTTOM, 0},
      {"thumb track", SB_THUMBTRACK, 1}, {"thumb position", SB_THUMBPOSITION, 30000},
  };
  for (TScrollStyle bars : {ssVertical, ssNone}) {
    for (int height : {0, 8, 20}) {  // none, half of one and one whole row
      for (const Case& c : cases) {
        const std::string name = std::string(c.name) + " at height " + std::to_string(height) + (bars == ssNone ? " without bars" : "");
        MakeControl(640, height);
        control->SetScrollBars(bars);
        LoadCounting(5);
        DeliverScroll(*control, SB_VERT, c.code, c.track);
        ExpectViewOnTheData(name);
        EXPECT_EQ(Q::TopRow(*control), 0) << name;
      }
    }
  }
}

}  // namespace
