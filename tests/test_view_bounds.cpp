// SPDX-License-Identifier: MIT
// The view and the caret stay inside the data: call sequences that shrink the data, move the
// view or give an empty control its first bytes, each followed by the keys that used to drag the
// caret past the end and by a typed character that must land on an existing byte.
#include "tests/support/QuindleFixture.h"

#include "host/Backend.h"
#include "host/Clipbrd.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace quindle;

namespace {

// Keeps a hex control's top row and caret on existing bytes through call sequences that would
// leave them past the end. Each test builds a control, runs a sequence on it, and then uses the
// two helpers here. The first checks the bounds; the second types one character and undoes it. The
// bounds check needs at least one byte of data: on an empty control its two GetDLen limits cannot
// both hold, so sequences must end with data present.
class ViewBoundsTest : public QuindleTest {
 protected:
  // The top row is a row of the data, and the caret stands on one of its bytes.
  void ExpectInsideTheData(const std::string& name) {
    TCustomQuindle& q = *control;
    const int32_t rows = Q::RowCount(q);
    EXPECT_GE(Q::TopRow(q), 0) << name;
    EXPECT_LE(Q::TopRow(q), std::max(rows - 1, 0)) << name;
    // Strictly less: an offset equal to the size is already past the last byte.
    EXPECT_LT(control->GetOffset(), control->GetDataSize()) << name;
    EXPECT_GE(control->GetDLen(), 1) << name;
    // Widened to 64 bits before doubling, so a large size cannot overflow the limit.
    EXPECT_LE(control->GetDLen(), 2 * static_cast<int64_t>(control->GetDataSize())) << name;
  }

  // A typed character changes the byte under the caret and nothing else, and undoing it brings
  // the old byte back.
  void ExpectTypingLandsOnTheCaretByte(const std::string& name) {
    const std::vector<uint8_t> before = Bytes();
    const int32_t offset = control->GetOffset();
    // Guards the indexing of expected below. A failed ASSERT only leaves this helper, so the
    // calling test goes on to its next case.
    ASSERT_LT(offset, static_cast<int32_t>(before.size())) << name;
    // The area and the half of the byte are read before typing, because the keystroke may move the
    // caret.
    const bool hex = Q::InHexArea(*control);
    const bool high = Q::CaretHigh(*control);
    DeliverChar(*control, hex ? 'A' : 'Z');
    std::vector<uint8_t> expected = before;
    uint8_t& byte = expected[static_cast<size_t>(offset)];
    // The character area replaces the whole byte, the hex area only one half. With 0x11 under the
    // caret, typing A gives 0xA1 on the high half and 0x1A on the low half.
    if (!hex)
      byte = 'Z';
    else
      byte = high ? static_cast<uint8_t>((byte & 0x0F) | 0xA0) : static_cast<uint8_t>((byte & 0xF0) | 0x0A);
    EXPECT_EQ(Bytes(), expected) << name;
    ASSERT_TRUE(control->Undo()) << name;
    EXPECT_EQ(Bytes(), before) << name;
  }
};

// One named sequence of calls. The name labels failures, and run receives the control to act on;
// the fixture argument is there for sequences that need it.
struct SequenceCase {
  const char* name;
  std::function<void(ViewBoundsTest&, TCustomQuindle&)> run;
};

TEST_F(ViewBoundsTest, ShrinkingTheDataOrScrollingBringsTheViewBackAndCtrlUpKeepsTheCaretInside) {
  const SequenceCase cases[] = {
      {"a deletion under a view far past its end",
       [](ViewBoundsTest&, TCustomQuindle& q) {
         std::vector<uint8_t> bytes(100000, 0x11);
         q.LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
         q.SetTopRow(6000);
         // The count runs 16 bytes beyond the end of the data. What is left is the first 16 bytes,
         // a single row, so the top row has to come back from 6000 to 0.
         q.DeleteData(16, 100000, true);
       }},
      {"a window without bars scrolled to its bottom",
       [](ViewBoundsTest&, TCustomQuindle& q) {
         q.SetScrollBars(ssNone);
         std::vector<uint8_t> bytes(16, 0x22);
         q.LoadFromBuffer(bytes.data(), 16);
         DeliverScroll(q, SB_VERT, SB_BOTTOM, 0);
       }},
      {"a deletion that leaves the view one row past the end",
       [](ViewBoundsTest&, TCustomQuindle& q) {
         std::vector<uint8_t> bytes(64, 0x33);
         q.LoadFromBuffer(bytes.data(), 64);
         q.SetOffset(15);
         q.SetTopRow(3);
         // Leaves 34 bytes, which at 16 a row fill rows 0 to 2, so top row 3 is just one too far.
         // The last row holds only two bytes, while the caret stands in column 15.
         q.DeleteData(34, 30, true);
       }},
      {"a replacement that shrinks the data under the view",
       [](ViewBoundsTest&, TCustomQuindle& q) {
         std::vector<uint8_t> bytes(1000, 0x44);
         q.LoadFromBuffer(bytes.data(), 1000);
         q.SetTopRow(60);
         const char one = 'x';
         // Swaps 992 bytes for one, leaving 9 bytes in one row while the view was at row 60.
         q.ModifyData(8, 992, &one, 1, true);
       }},
  };
  for (const SequenceCase& c : cases) {
    MakeControl();
    c.run(*this, *control);
    ExpectInsideTheData(std::string(c.name) + ", after the sequence");
    // The bounds are checked on both sides of this key, so a failure tells whether the sequence or
    // the key moved the caret out.
    DeliverKeyDown(*control, VK_UP, ssCtrl);
    ExpectInsideTheData(std::string(c.name) + ", after Ctrl+Up");
    ExpectTypingLandsOnTheCaretByte(c.name);
  }
}

TEST_F(ViewBoundsTest, AWindowWithoutAWholeRowKeepsItsViewOnTheData) {
  const SequenceCase cases[] = {
      {"the caret sent to the end", [](ViewBoundsTest&, TCustomQuindle& q) { DeliverKeyDown(q, VK_END, ssCtrl); }},
      {"the data shrunk under the view",
       [](ViewBoundsTest&, TCustomQuindle& q) {
         q.SetTopRow(3);
         // Shrinks four rows to two, so top row 3 must drop to 1 or less.
         q.SetDataSize(20);
       }},
  };
  for (const SequenceCase& c : cases) {
    MakeControl(640, 10);
    // The case depends on a height of 10 giving no whole row; if that changed, the test would no
    // longer cover it.
    ASSERT_EQ(Q::VisibleRows(*control), 0);
    LoadCounting(64);
    c.run(*this, *control);
    ExpectInsideTheData(std::string(c.name) + ", after the sequence");
    DeliverKeyDown(*control, VK_UP, ssCtrl);
    ExpectInsideTheData(std::string(c.name) + ", after Ctrl+Up");
    ExpectTypingLandsOnTheCaretByte(c.name);
  }
}

TEST_F(ViewBoundsTest, AWindowWithoutBarsScrollsWithinItsData) {
  MakeControl(640, 5 * 16);
  control->SetScrollBars(ssNone);
  LoadCounting(20 * 16);
  const int32_t lastPage = 20 - Q::VisibleRows(*control);  // the last whole page, as with a bar
  // Keeps the later step to lastPage - 1 from going below row 0.
  ASSERT_GT(lastPage, 0);
  DeliverScroll(*control, SB_VERT, SB_BOTTOM, 0);
  EXPECT_EQ(control->GetTopRow(), lastPage);
  // Already at the bottom, so one more line down must change nothing.
  DeliverScroll(*control, SB_VERT, SB_LINEDOWN, 0);
  EXPECT_EQ(control->GetTopRow(), lastPage);
  DeliverScroll(*control, SB_VERT, SB_LINEUP, 0);
  EXPECT_EQ(control->GetTopRow(), lastPage - 1);
  // Row 50 is beyond the 20 rows. The view stands one row above the last page here, so the request
  // has to move it and still stop at lastPage.
  DeliverScroll(*control, SB_VERT, SB_THUMBTRACK, 50);
  EXPECT_EQ(control->GetTopRow(), lastPage);
}

TEST_F(ViewBoundsTest, ACaretMovedOnAnEmptyControlStandsOnTheDataGivenLater) {
  const SequenceCase cases[] = {
      {"DataSize", [](ViewBoundsTest&, TCustomQuindle& q) { q.SetDataSize(10); }},
      {"InsertData",
       [](ViewBoundsTest&, TCustomQuindle& q) {
         const char bytes[] = "abcde";
         q.InsertData(0, bytes, 5, true);
       }},
      {"a paste",
       [](ViewBoundsTest&, TCustomQuindle& q) {
         Clipboard().SetAsText("vwxyz");
         q.PasteFromClipboard();
       }},
  };
  for (const SequenceCase& c : cases) {
    MakeControl();
    // The caret must be moved before any data exists; the sequence then supplies the first bytes,
    // and the caret has to stand on one of them.
    control->MoveCaret(mcLineEnd);
    EXPECT_EQ(control->GetOffset(), 0) << c.name << ": an empty control has no line end";
    c.run(*this, *control);
    ExpectInsideTheData(c.name);
    ExpectTypingLandsOnTheCaretByte(c.name);
  }
}

}  // namespace
