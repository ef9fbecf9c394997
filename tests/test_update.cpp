// SPDX-License-Identifier: MIT
// Update brackets: the same changes with and without a bracket give the same notifications and,
// once the bracket closes, the same screen pixel for pixel, caret and scroll bars; inside one
// nothing is drawn and neither the caret nor the bars move. Nesting, an unmatched EndUpdate, an
// exception inside a bracket and a paint the window system asks for.
#include "tests/support/QuindleFixture.h"
#include "tests/support/RaisedMessage.h"

#include <functional>
#include <string>
#include <vector>

using namespace quindle;

namespace {

using TScript = std::function<void(TCustomQuindle&)>;

// What a user sees and a handler heard after a script.
struct TOutcome {
  std::vector<THeadlessPixel> Pixels;
  TSize Surface;
  bool CaretVisible = false;
  int CaretX = 0, CaretY = 0, CaretWidth = 0, CaretHeight = 0;
  TScrollBarState Bars[2];
  std::vector<std::string> Events;
  std::vector<uint8_t> Bytes;
};

bool SameBar(const TScrollBarState& a, const TScrollBarState& b) {
  return a.Min == b.Min && a.Max == b.Max && a.Page == b.Page && a.Pos == b.Pos && a.Shown == b.Shown &&
         a.Enabled == b.Enabled;
}

std::string BarText(const TScrollBarState& s) {
  return std::to_string(s.Min) + ".." + std::to_string(s.Max) + " page " + std::to_string(s.Page) + " pos " +
         std::to_string(s.Pos) + (s.Enabled ? " enabled" : " disabled");
}

bool SameOp(const THeadlessDrawOp& a, const THeadlessDrawOp& b) {
  return a.Op == b.Op && a.X == b.X && a.Y == b.Y && a.Text == b.Text && a.Fore == b.Fore && a.Back == b.Back &&
         a.Rect.Left == b.Rect.Left && a.Rect.Top == b.Rect.Top && a.Rect.Right == b.Rect.Right &&
         a.Rect.Bottom == b.Rect.Bottom;
}

class UpdateTest : public QuindleTest {
 protected:
  // A fresh control with 1000 counting bytes, focused or not, then the script, bracketed or not.
  // Inside the bracket nothing may be drawn and neither the caret nor a bar may move.
  TOutcome Run(const TScript& script, bool focused, bool bracketed) {
    control.reset();
    backend().Reset();
    MakeControl(640, 80);
    LoadCounting(1000);
    if (focused) Focus();
    backend().ProcessPaints();
    events.Clear();
    if (!bracketed) {
      script(*control);
      return Outcome();
    }
    backend().ClearDrawLog(Window());
    const TOutcome before = Outcome();
    control->BeginUpdate();
    script(*control);
    const TOutcome inside = Outcome();
    EXPECT_TRUE(backend().DrawLog(Window()).empty()) << backend().DrawLog(Window()).size() << " drawings";
    EXPECT_EQ(inside.Pixels, before.Pixels);
    EXPECT_EQ(inside.CaretVisible, before.CaretVisible);
    EXPECT_EQ(inside.CaretX, before.CaretX);
    EXPECT_EQ(inside.CaretY, before.CaretY);
    for (int bar : {SB_HORZ, SB_VERT}) EXPECT_TRUE(SameBar(inside.Bars[bar], before.Bars[bar])) << BarText(inside.Bars[bar]);
    EXPECT_TRUE(control->IsUpdating());
    control->EndUpdate();
    EXPECT_FALSE(control->IsUpdating());
    return Outcome();
  }

  TOutcome Outcome() {
    TOutcome o;
    o.Surface = backend().SurfaceSize(Window());
    for (int y = 0; y < o.Surface.cy; ++y)
      for (int x = 0; x < o.Surface.cx; ++x) o.Pixels.push_back(backend().Pixel(Window(), x, y));
    const TCaretState& caret = backend().ShownCaret();
    o.CaretVisible = caret.Visible();
    o.CaretX = caret.X;
    o.CaretY = caret.Y;
    o.CaretWidth = caret.Width;
    o.CaretHeight = caret.Height;
    for (int bar : {SB_HORZ, SB_VERT}) o.Bars[bar] = backend().ShownScrollBar(Window(), bar);
    o.Events = events.Events();
    o.Bytes = Bytes();
    return o;
  }

  static void ExpectSame(const TOutcome& plain, const TOutcome& bracketed, const std::string& label) {
    EXPECT_EQ(bracketed.Events, plain.Events) << label;
    EXPECT_EQ(bracketed.Bytes, plain.Bytes) << label;
    ASSERT_EQ(bracketed.Surface.cx, plain.Surface.cx) << label;
    ASSERT_EQ(bracketed.Pixels.size(), plain.Pixels.size()) << label;
    for (size_t i = 0; i < plain.Pixels.size(); ++i) {
      ASSERT_EQ(bracketed.Pixels[i], plain.Pixels[i]) << label << ": first difference at x " << i % plain.Surface.cx
                                                      << ", y " << i / plain.Surface.cx;
    }
    EXPECT_EQ(bracketed.CaretVisible, plain.CaretVisible) << label;
    EXPECT_EQ(bracketed.CaretX, plain.CaretX) << label;
    EXPECT_EQ(bracketed.CaretY, plain.CaretY) << label;
    EXPECT_EQ(bracketed.CaretWidth, plain.CaretWidth) << label;
    EXPECT_EQ(bracketed.CaretHeight, plain.CaretHeight) << label;
    for (int bar : {SB_HORZ, SB_VERT})
      EXPECT_TRUE(SameBar(bracketed.Bars[bar], plain.Bars[bar]))
          << label << " bar " << bar << ": " << BarText(bracketed.Bars[bar]) << " against " << BarText(plain.Bars[bar]);
  }
};

const struct {
  const char* name;
  TScript script;
} kScripts[] = {
    {"single-byte changes on and off the screen",
     [](TCustomQuindle& q) {
       for (int i = 0; i < 300; ++i) {
         const uint8_t b = static_cast<uint8_t>(0xA0 + i);
         q.ModifyData((i * 37) % 1000, &b, 1, true);
       }
     }},
    {"inserts and deletes that change the rows",
     [](TCustomQuindle& q) {
       const std::string bytes(40, 'x');
       for (int i = 0; i < 10; ++i) q.InsertData(i * 3, bytes.data(), 16, true);
       q.DeleteData(500, 700, true);
       q.InsertData(q.GetDataSize(), bytes.data(), 40, true);
       q.ModifyData(2, 3, bytes.data(), 20, true);
     }},
    {"caret moves that scroll the view",
     [](TCustomQuindle& q) {
       q.SetOffset(900);
       q.SetOffset(10);
       q.MoveCaret(5, false);
       q.SetOffset(600);
       q.SetTopRow(3);
       q.MoveCaret(mcEnd);
     }},
    {"selection changes",
     [](TCustomQuindle& q) {
       q.SetSelection(3, 40, true);
       q.SetSelLength(70);
       q.SelectAll();
       q.CancelSelection(true);
       q.SetSelection(20, 30, true);
       q.SetSelectionEnd(45, true);
     }},
    {"typed digits and keys",
     [](TCustomQuindle& q) {
       DeliverChar(q, '1');
       DeliverChar(q, 'f');
       DeliverKeyDown(q, VK_DOWN, 0);
       DeliverKeyDown(q, VK_NEXT, 0);
       DeliverKeyDown(q, VK_TAB, 0);
       DeliverChar(q, 'Q');
       DeliverKeyDown(q, VK_RIGHT, ssShift);
       DeliverKeyDown(q, VK_RIGHT, ssShift);
     }},
    {"changes undone and redone",
     [](TCustomQuindle& q) {
       const std::string bytes = "abcdef";
       q.ModifyData(4, bytes.data(), 6, true);
       q.InsertData(90, bytes.data(), 6, true);
       q.Undo();
       q.Undo();
       q.Redo();
     }},
    {"new content and a new size",
     [](TCustomQuindle& q) {
       const std::string bytes(3000, 'k');
       q.LoadFromBuffer(bytes.data(), 3000);
       q.SetOffset(2500);
       q.SetDataSize(50);
       q.SetDataSize(5000);
     }},
};

TEST_F(UpdateTest, ABracketedScriptEndsWithTheSameScreenAndNotificationsAsWithout) {
  for (const auto& s : kScripts) {
    for (bool focused : {false, true}) {
      const std::string label = std::string(s.name) + (focused ? ", focused" : ", unfocused");
      const TOutcome plain = Run(s.script, focused, false);
      const TOutcome bracketed = Run(s.script, focused, true);
      ExpectSame(plain, bracketed, label);
    }
  }
}

TEST_F(UpdateTest, OnlyTheOutermostEndBringsTheBarsUpAndPaintsOnce) {
  MakeControl(640, 80);
  LoadCounting(100);
  backend().ClearDrawLog(Window());
  const TScrollBarState barBefore = backend().ShownScrollBar(Window(), SB_VERT);
  const std::string bytes(5000, 'z');

  control->BeginUpdate();
  control->BeginUpdate();
  control->InsertData(0, bytes.data(), 5000, true);
  control->EndUpdate();
  EXPECT_TRUE(control->IsUpdating());
  control->SetOffset(4000);
  EXPECT_TRUE(backend().DrawLog(Window()).empty());
  EXPECT_TRUE(SameBar(backend().ShownScrollBar(Window(), SB_VERT), barBefore));
  control->EndUpdate();

  EXPECT_FALSE(control->IsUpdating());
  const TScrollBarState bar = backend().ShownScrollBar(Window(), SB_VERT);
  EXPECT_EQ(bar.Max, Q::RowCount(*control) - 2);
  EXPECT_EQ(bar.Pos, Q::TopRow(*control));
  EXPECT_GT(bar.Pos, 0);
  // The drawing of the end is one repaint: the same as one DoPaint of the final state.
  const std::vector<THeadlessDrawOp> atEnd = backend().DrawLog(Window());
  backend().ClearDrawLog(Window());
  control->DoPaint();
  const std::vector<THeadlessDrawOp>& once = backend().DrawLog(Window());
  ASSERT_EQ(atEnd.size(), once.size());
  for (size_t i = 0; i < once.size(); ++i) EXPECT_TRUE(SameOp(atEnd[i], once[i])) << "drawing " << i;
}

TEST_F(UpdateTest, EndUpdateWithoutABracketRaisesAndChangesNothing) {
  MakeControl(640, 80);
  LoadCounting(100);
  backend().ClearDrawLog(Window());
  EXPECT_EQ(RaisedMessage<EArgumentError>([&] { control->EndUpdate(); }), "EndUpdate without a matching BeginUpdate");
  EXPECT_TRUE(backend().DrawLog(Window()).empty());
  EXPECT_FALSE(control->IsUpdating());
  // The count did not go below zero: one bracket opens and closes as usual.
  control->BeginUpdate();
  EXPECT_TRUE(control->IsUpdating());
  control->EndUpdate();
  EXPECT_FALSE(control->IsUpdating());
  EXPECT_FALSE(backend().DrawLog(Window()).empty());
}

// The lock closes its bracket when an exception leaves the scope, and the screen then shows what
// the same failing changes show without a bracket.
TEST_F(UpdateTest, AnExceptionInsideALockedScopeClosesTheBracket) {
  auto changes = [](TCustomQuindle& q) {
    const uint8_t b = 0x55;
    q.ModifyData(3, &b, 1, true);
    q.SetOffset(40);
    q.DeleteData(0, q.GetDataSize(), true);
  };
  const TOutcome plain = Run(
      [&](TCustomQuindle& q) { EXPECT_EQ(RaisedMessage<EQuindle>([&] { changes(q); }), "Cannot delete whole buffer"); },
      true, false);
  const TOutcome locked = Run(
      [&](TCustomQuindle& q) {
        EXPECT_EQ(RaisedMessage<EQuindle>([&] {
                    TQuindleUpdateLock lock(q);
                    changes(q);
                  }),
                  "Cannot delete whole buffer");
        EXPECT_FALSE(q.IsUpdating());
      },
      true, false);
  ExpectSame(plain, locked, "failing changes");
  // A change after the scope paints at once again.
  backend().ClearDrawLog(Window());
  const uint8_t b = 0x66;
  control->ModifyData(0, &b, 1, true);
  EXPECT_FALSE(backend().DrawLog(Window()).empty());
}

// The lock holds painting back from its construction to the end of its scope, and the closing
// repaint shows every change made inside.
TEST_F(UpdateTest, ALockHoldsPaintingBackForItsWholeScope) {
  MakeControl(640, 80);
  LoadCounting(100);
  Focus();
  backend().ProcessPaints();
  {
    TQuindleUpdateLock lock(*control);
    EXPECT_TRUE(control->IsUpdating());
    backend().ClearDrawLog(Window());
    const uint8_t b = 0xAB;
    control->ModifyData(0, &b, 1, true);
    control->SetOffset(40);
    control->SetSelection(2, 9, true);
    EXPECT_TRUE(backend().DrawLog(Window()).empty());
    EXPECT_EQ(RowTextAt(0).substr(10, 2), "00");
  }
  EXPECT_FALSE(control->IsUpdating());
  EXPECT_EQ(RowTextAt(0).substr(10, 2), "AB");
}

// Without an exception on its way, a failure of the lock's own EndUpdate reaches the caller.
TEST_F(UpdateTest, ALockWhoseBracketWasClosedByHandReportsTheMismatch) {
  MakeControl(640, 80);
  LoadCounting(100);
  EXPECT_EQ(RaisedMessage<EArgumentError>([&] {
              TQuindleUpdateLock lock(*control);
              control->EndUpdate();
            }),
            "EndUpdate without a matching BeginUpdate");
  EXPECT_FALSE(control->IsUpdating());
}

// A paint cycle the window system runs inside a bracket (an exposed window) shows the data as it
// is then, rather than leaving the cleared window empty.
TEST_F(UpdateTest, APaintTheSystemAsksForInsideABracketShowsTheCurrentBytes) {
  MakeControl(640, 80);
  LoadCounting(100);
  control->BeginUpdate();
  const uint8_t b = 0xAB;
  control->ModifyData(0, &b, 1, true);
  EXPECT_EQ(RowTextAt(0).substr(10, 2), "00");
  control->Invalidate();
  backend().ProcessPaints();
  EXPECT_EQ(RowTextAt(0).substr(10, 2), "AB");
  control->EndUpdate();
  EXPECT_EQ(RowTextAt(0).substr(10, 2), "AB");
}

}  // namespace
