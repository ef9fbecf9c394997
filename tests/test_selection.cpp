// SPDX-License-Identifier: MIT
// Tests of the selection: setting it whole or by one end, hiding and showing it, clamping it to
// the data, extending it by caret moves, the search range, and the SelStart / SelLength /
// SelectAll properties, with the selection-change events each fires.
#include "tests/support/QuindleFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace quindle;

// Drives the control's selection and checks the shown flag and both stored ends together with the
// events fired. The fixture loads 40 bytes, offsets 0 to 39, and empties the event log so that
// loading does not count. Tables of cases write a starting state straight into the control's
// fields, make one call and compare the state after it. Taking the events also empties the log, so
// each check sees only what happened since the last one. Ends are inclusive and stay stored while
// the selection is hidden, even out of order or outside the data.
class SelectionTest : public QuindleTest {
 protected:
  void SetUp() override {
    QuindleTest::SetUp();
    MakeControl();
    events.Attach(*control);
    LoadCounting(40);
    events.Clear();
  }

  struct TTriple {
    bool selected;
    int32_t start, end;
    // Compares the ends even when both selections are hidden, so tests also notice a change in
    // what is merely stored.
    friend bool operator==(const TTriple&, const TTriple&) = default;
    // Lets GoogleTest print a failed comparison as, for example, "hidden 50..39".
    friend std::ostream& operator<<(std::ostream& os, const TTriple& t) {
      return os << (t.selected ? "shown " : "hidden ") << t.start << ".." << t.end;
    }
  };
  TTriple Triple() { return {Q::Selected(*control), Q::SelStart(*control), Q::SelEnd(*control)}; }
  // Writes the fields with no ordering, clamping or event, which lets a case start from a state
  // such as 5..90 on 40 bytes.
  void SetTriple(const TTriple& t) {
    Q::Selected(*control) = t.selected;
    Q::SelStart(*control) = t.start;
    Q::SelEnd(*control) = t.end;
  }
  // Counts the drawing operations logged for the window since the last ClearLog; zero means that
  // nothing was repainted.
  int DrawOps() { return static_cast<int>(backend().DrawLog(Window()).size()); }
  void ClearLog() { backend().ClearDrawLog(Window()); }

  const std::vector<std::string> fired{"selection"};
  const std::vector<std::string> none{};
};

TEST_F(SelectionTest, SetSelectionOrdersClampsAndFiresOnlyOnAChange) {
  struct TCase {
    const char* name;
    TTriple before;
    int32_t first, last;
    TTriple after;
    bool fires;
  };
  const int32_t big = std::numeric_limits<int32_t>::max();
  // The ends are ordered first, then the start is raised to 0 and the end lowered to 39. A start
  // past the data is not lowered: 50, 60 becomes 50..39, which holds no byte and is therefore
  // hidden. The event depends on the whole triple, so the same 50, 60 again is silent, while
  // showing the hidden 5..10 fires although its ends stay.
  const std::vector<TCase> cases = {
      {"reversed ends are ordered", {false, 0, 0}, 10, 5, {true, 5, 10}, true},
      {"the same selection again", {true, 5, 10}, 10, 5, {true, 5, 10}, false},
      {"the same selection in order", {true, 5, 10}, 5, 10, {true, 5, 10}, false},
      {"clamped to the data", {false, 0, 0}, 0, 1000000, {true, 0, 39}, true},
      {"clamped at both ends", {false, 0, 0}, -7, big, {true, 0, 39}, true},
      {"a range beyond the data hides it", {true, 1, 2}, 50, 60, {false, 50, 39}, true},
      {"the same hidden state again", {false, 50, 39}, 50, 60, {false, 50, 39}, false},
      {"a hidden selection shown with the stored ends", {false, 5, 10}, 5, 10, {true, 5, 10}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetTriple(c.before);
    control->SetSelection(c.first, c.last, true);
    EXPECT_EQ(Triple(), c.after);
    EXPECT_EQ(events.Take(), c.fires ? fired : none);
  }
}

TEST_F(SelectionTest, SetSelectionOnSixteenBytesPastTheirEndHidesItWithTheStoredEnds) {
  LoadCounting(16);
  control->SetSelection(20, 30, true);
  // The last offset is 15, so the end drops from 30 to 15 while the start stays at 20, and the
  // crossed ends count as length 0.
  EXPECT_EQ(Triple(), (TTriple{false, 20, 15}));
  EXPECT_EQ(events.Take(), fired);
  EXPECT_EQ(control->GetSelLength(), 0);
}

TEST_F(SelectionTest, SetSelectionRepaintsOnlyWhenAsked) {
  ClearLog();
  control->SetSelection(3, 4, false);
  EXPECT_EQ(DrawOps(), 0);
  // The end differs from the call before, so there is a change to paint.
  control->SetSelection(3, 9, true);
  EXPECT_GT(DrawOps(), 0);
}

TEST_F(SelectionTest, SettingOneEndClampsItKeepsTheOtherAndFiresEveryTime) {
  struct TCase {
    const char* name;
    TTriple before;
    bool start;  // SetSelectionStart, otherwise SetSelectionEnd
    int32_t offset;
    TTriple after;
  };
  // Unlike SetSelection, setting one end never swaps the two: start 12 against end 10 is stored as
  // 12..10 and hidden. The other end is clamped as well, so a stored 90 becomes 39 and a stored -3
  // becomes 0. The event fires even when the current value is set again.
  const std::vector<TCase> cases = {
      {"start moved", {true, 5, 10}, true, 7, {true, 7, 10}},
      {"the current start again", {true, 5, 10}, true, 5, {true, 5, 10}},
      {"start after the end hides without swapping", {true, 5, 10}, true, 12, {false, 12, 10}},
      {"start below the data", {true, 5, 10}, true, -4, {true, 0, 10}},
      {"start on the end", {true, 5, 10}, true, 10, {true, 10, 10}},
      {"end moved", {true, 5, 10}, false, 20, {true, 5, 20}},
      {"end beyond the data", {true, 5, 10}, false, 400, {true, 5, 39}},
      {"end before the start hides", {true, 5, 10}, false, 4, {false, 5, 4}},
      {"a hidden selection shown by its start", {false, 5, 10}, true, 8, {true, 8, 10}},
      {"a hidden selection shown by its end", {false, 5, 10}, false, 30, {true, 5, 30}},
      {"a stored end past the data is brought in", {false, 5, 90}, true, 8, {true, 8, 39}},
      {"a stored start below the data is brought in", {false, -3, 2}, false, 6, {true, 0, 6}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetTriple(c.before);
    if (c.start)
      control->SetSelectionStart(c.offset, false);
    else
      control->SetSelectionEnd(c.offset, false);
    EXPECT_EQ(Triple(), c.after);
    EXPECT_EQ(events.Take(), fired);
  }
}

TEST_F(SelectionTest, AShownSelectionAlwaysLiesInsideTheData) {
  // Stored ends left beyond the data while hidden, then the data shrank.
  control->SetSelection(20, 35, true);
  // Hiding keeps 20..35 stored, and with 10 bytes left the end 35 is stale. Setting the start to 3
  // must pull that end back to 9 before the selection is shown.
  control->CancelSelection(true);
  control->SetDataSize(10);
  control->SetSelectionStart(3, true);
  EXPECT_EQ(Triple(), (TTriple{true, 3, 9}));
  // The bytes equal their offsets, so 3..9 inclusive reads as these seven.
  EXPECT_EQ(control->GetSelData(), std::string("\x03\x04\x05\x06\x07\x08\x09"));

  // On empty data no selection can be shown, whatever the stored ends.
  control->SetDataSize(0);
  // The negative ends are in order yet hold no byte, so checking only that the start is not after
  // the end would show them. They are written again before the second call because the first may
  // change them.
  SetTriple({false, -3, -1});
  control->SetSelectionStart(5, true);
  EXPECT_FALSE(Q::Selected(*control));
  SetTriple({false, -3, -1});
  control->SetSelectionEnd(-5, true);
  EXPECT_FALSE(Q::Selected(*control));
}

TEST_F(SelectionTest, HidingAndShowingKeepTheStoredEnds) {
  control->SetSelection(3, 8, true);
  events.Clear();
  control->CancelSelection(true);
  EXPECT_EQ(Triple(), (TTriple{false, 3, 8}));
  EXPECT_EQ(events.Take(), fired);
  control->CancelSelection(true);
  EXPECT_EQ(events.Take(), none) << "nothing to cancel";

  control->SetSelectionVisible(true);
  EXPECT_EQ(Triple(), (TTriple{true, 3, 8}));
  EXPECT_EQ(events.Take(), fired);
  control->SetSelectionVisible(true);
  EXPECT_EQ(events.Take(), none);
  control->SetSelectionVisible(false);
  EXPECT_EQ(Triple(), (TTriple{false, 3, 8}));
  EXPECT_EQ(events.Take(), fired);

  // Reversed ends can be stored only while hidden here; showing the selection has to put them in
  // order.
  SetTriple({false, 8, 3});
  control->SetSelectionVisible(true);
  EXPECT_EQ(Triple(), (TTriple{true, 3, 8})) << "stored ends in either order";

  SetTriple({false, 50, 60});
  control->SetSelectionVisible(true);
  EXPECT_FALSE(Q::Selected(*control)) << "stored ends beyond the data";
}

TEST_F(SelectionTest, CancelSelByUserCancelsOnlyWithAutoHide) {
  // Takes out the one option under test and leaves the others on, so only that option can explain
  // the difference between the two calls.
  control->SetOptions(AllQuindleOptions & ~OptionBit(hoAutoHideSelection));
  control->SetSelection(1, 2, true);
  events.Clear();
  control->CancelSelByUser(true);
  EXPECT_TRUE(Q::Selected(*control));
  EXPECT_EQ(events.Take(), none);
  control->SetOptions(AllQuindleOptions);
  control->CancelSelByUser(true);
  EXPECT_FALSE(Q::Selected(*control));
  EXPECT_EQ(events.Take(), fired);
}

TEST_F(SelectionTest, RestrictSelectionOrdersClampsOrDropsAndFiresNothing) {
  struct TCase {
    TTriple before, after;
  };
  // The same ordering and clamping as in SetSelection, applied to the stored ends: 45..60 keeps
  // its start, gets the end 39 and is hidden. Neither an event nor a repaint follows, so a caller
  // that needs them has to see to both.
  const std::vector<TCase> cases = {
      {{true, 9, 2}, {true, 2, 9}},
      {{true, -5, 50}, {true, 0, 39}},
      {{true, 45, 60}, {false, 45, 39}},
      {{false, 45, 60}, {false, 45, 60}},  // a hidden selection is not touched
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before);
    SetTriple(c.before);
    ClearLog();
    control->RestrictSelection();
    EXPECT_EQ(Triple(), c.after);
    EXPECT_EQ(DrawOps(), 0);
    EXPECT_EQ(events.Take(), none);
  }
}

TEST_F(SelectionTest, CheckInSelectionAnswersForShownBytesOnly) {
  // Both ends belong to the selection, so the checks sit on each end and one byte outside it.
  control->SetSelection(5, 10, true);
  EXPECT_FALSE(control->CheckInSelection(4));
  EXPECT_TRUE(control->CheckInSelection(5));
  EXPECT_TRUE(control->CheckInSelection(10));
  EXPECT_FALSE(control->CheckInSelection(11));
  control->CancelSelection(false);
  EXPECT_FALSE(control->CheckInSelection(7)) << "a hidden selection holds nothing";
}

TEST_F(SelectionTest, KeyboardMovesExtendOrShrinkTheSelection) {
  struct TCase {
    const char* name;
    TTriple before;
    bool towardsStart;  // AdjustSelectionA, otherwise AdjustSelectionB
    int32_t oldOffset, newOffset;
    TTriple after;
  };
  // If the old caret offset is an end of the selection, that end follows the caret: A from 10 to 7
  // turns 5..10 into 5..7. If the moved end crosses the other one, the selection is hidden with
  // crossed ends, as 5..0. On a one-byte selection the old offset is both ends, so A takes the
  // start and B the end. From elsewhere a new selection spans the old and new offsets, but a
  // target outside 0..39 changes nothing.
  const std::vector<TCase> cases = {
      {"A without a selection", {false, 0, 0}, true, 9, 6, {true, 6, 9}},
      {"B without a selection", {false, 0, 0}, false, 9, 12, {true, 9, 12}},
      {"A on a one-byte selection moves the start", {true, 5, 5}, true, 5, 4, {true, 4, 5}},
      {"B on a one-byte selection moves the end", {true, 5, 5}, false, 5, 6, {true, 5, 6}},
      {"A from the start", {true, 5, 10}, true, 5, 2, {true, 2, 10}},
      {"A from the end shrinks", {true, 5, 10}, true, 10, 7, {true, 5, 7}},
      {"A from the end below the start vanishes", {true, 5, 10}, true, 10, 0, {false, 5, 0}},
      {"A from elsewhere starts anew", {true, 5, 10}, true, 20, 15, {true, 15, 20}},
      {"A from elsewhere to a negative offset", {true, 5, 10}, true, 20, -1, {true, 5, 10}},
      {"B from the end", {true, 5, 10}, false, 10, 13, {true, 5, 13}},
      {"B from the start shrinks", {true, 5, 10}, false, 5, 8, {true, 8, 10}},
      {"B from the start past the end vanishes", {true, 5, 10}, false, 5, 12, {false, 12, 10}},
      {"B from elsewhere starts anew", {true, 5, 10}, false, 20, 21, {true, 20, 21}},
      {"B from elsewhere past the data", {true, 5, 10}, false, 20, 40, {true, 5, 10}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetTriple(c.before);
    ClearLog();
    if (c.towardsStart)
      control->AdjustSelectionA(c.oldOffset, c.newOffset);
    else
      control->AdjustSelectionB(c.oldOffset, c.newOffset);
    EXPECT_EQ(Triple(), c.after);
    EXPECT_EQ(DrawOps(), 0) << "the key handler repaints";
    // These cases compare the state only, so the events are dropped to keep them out of the next
    // round.
    events.Clear();
  }
}

TEST_F(SelectionTest, KeyboardSelectionNeedsBothAllowSelectAndShowCaret) {
  // Each set lacks at least one of the two options, so the caret moves must change nothing,
  // whether a selection is shown or not.
  for (const TQuindleOptions options :
       {TQuindleOptions(OptionBit(hoShowCaret)), TQuindleOptions(OptionBit(hoAllowSelect)), TQuindleOptions(0)}) {
    SCOPED_TRACE(int(options));
    Q::Options(*control) = options;
    SetTriple({true, 5, 10});
    control->AdjustSelectionA(5, 2);
    control->AdjustSelectionB(10, 14);
    EXPECT_EQ(Triple(), (TTriple{true, 5, 10}));
    SetTriple({false, 0, 0});
    control->AdjustSelectionB(3, 4);
    EXPECT_FALSE(Q::Selected(*control));
    EXPECT_EQ(events.Take(), none);
    control->SelectAll();
    EXPECT_EQ(Triple(), (TTriple{true, 0, 39})) << "SelectAll does not ask";
    events.Clear();
  }
}

TEST_F(SelectionTest, GetOffsetRangeGivesTheBytesASearchScans) {
  struct TCase {
    const char* name;
    TTriple selection;
    int32_t caret;
    bool inSelection, findNext;
    int32_t first, last;
  };
  // A first offset greater than the last means an empty range: 40..39 after the last byte, 0..-1
  // when no selection is shown. Searching on starts one past the caret, 8 for a caret at 7. Within
  // a selection that holds only while the caret is inside it; from 2 or 30 the whole selection
  // 5..10 is scanned.
  const std::vector<TCase> cases = {
      {"whole data", {true, 5, 10}, 7, false, false, 0, 39},
      {"from after the caret", {true, 5, 10}, 7, false, true, 8, 39},
      {"from after the last byte", {false, 0, 0}, 39, false, true, 40, 39},
      {"in no selection", {false, 5, 10}, 7, true, false, 0, -1},
      {"in no selection, next", {false, 5, 10}, 7, true, true, 0, -1},
      {"in the selection", {true, 5, 10}, 7, true, false, 5, 10},
      {"next inside the selection", {true, 5, 10}, 7, true, true, 8, 10},
      {"next from the selection's end", {true, 5, 10}, 10, true, true, 11, 10},
      {"next from before the selection", {true, 5, 10}, 2, true, true, 5, 10},
      {"next from after the selection", {true, 5, 10}, 30, true, true, 5, 10},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetTriple(c.selection);
    control->SetOffset(c.caret);
    // Neither value is an expected result, so a bound that the call leaves unwritten fails the
    // check.
    int32_t first = -99, last = -99;
    control->GetOffsetRange(first, last, c.inSelection, c.findNext);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
}

TEST_F(SelectionTest, SelStartAndSelLengthReadTheSelectionOrTheCaret) {
  control->SetOffset(12);
  EXPECT_EQ(control->GetSelStart(), 12);
  EXPECT_EQ(control->GetSelLength(), 0);
  control->SetSelection(3, 8, true);
  EXPECT_EQ(control->GetSelStart(), 3);
  // Both ends count: 8 - 3 + 1 is 6.
  EXPECT_EQ(control->GetSelLength(), 6);
  control->CancelSelection(false);
  EXPECT_EQ(control->GetSelStart(), 12);
  EXPECT_EQ(control->GetSelLength(), 0);
}

TEST_F(SelectionTest, WritingSelStartRemovesTheSelectionAndMovesTheCaret) {
  control->SetSelection(20, 30, true);
  events.Clear();
  control->SetSelStart(7);
  EXPECT_FALSE(Q::Selected(*control));
  EXPECT_EQ(control->GetDLen(), 15);
  EXPECT_EQ(control->GetSelStart(), 7);
  EXPECT_EQ(control->GetSelLength(), 0);
  // The order matters: the selection is reported as gone before the caret is reported as moved.
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"selection", "caret"}));

  control->SetSelection(20, 30, true);
  events.Clear();
  control->SetSelStart(400);
  EXPECT_FALSE(Q::Selected(*control)) << "an offset outside only removes the selection";
  EXPECT_EQ(control->GetOffset(), 7);
  EXPECT_EQ(events.Take(), fired);
}

TEST_F(SelectionTest, WritingSelLengthSelectsFromTheCaret) {
  control->SetOffset(10);
  // The length includes the caret's byte, so 5 from offset 10 ends at 14.
  control->SetSelLength(5);
  EXPECT_EQ(Triple(), (TTriple{true, 10, 14}));
  // Here 10 plus the length does not fit in 32 bits, so the end has to be worked out without
  // overflow before it is clamped to 39.
  control->SetSelLength(std::numeric_limits<int32_t>::max());
  EXPECT_EQ(Triple(), (TTriple{true, 10, 39})) << "clamped to the last byte";
  events.Clear();
  ClearLog();
  control->SetSelLength(0);
  EXPECT_FALSE(Q::Selected(*control));
  EXPECT_GT(DrawOps(), 0);
  EXPECT_EQ(events.Take(), fired);

  ClearLog();
  // A negative length is handled like zero, and the repaint comes even with no selection to
  // remove.
  control->SetSelLength(-3);
  EXPECT_GT(DrawOps(), 0) << "nothing to cancel: a repaint only";
  EXPECT_EQ(events.Take(), none);
}

TEST_F(SelectionTest, SelectAllSelectsEveryByte) {
  control->SelectAll();
  EXPECT_EQ(Triple(), (TTriple{true, 0, 39}));
  EXPECT_EQ(control->GetSelLength(), 40);
  EXPECT_EQ(events.Take(), fired);
  // The selection is already 0..39, so the second call is no change and stays silent.
  control->SelectAll();
  EXPECT_EQ(events.Take(), none);
}
