// SPDX-License-Identifier: MIT
// Tests of the undo and redo history: the manager's two rings, the limit, the records that each
// change leaves with their caret positions, and Undo / Redo, including refused and failing ones.
#include "tests/support/QuindleFixture.h"
#include "tests/support/RaisedMessage.h"

#include "host/Faults.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace quindle;

using Bytes_t = std::vector<uint8_t>;

namespace {

// Values wrap after 255 because of the cast. This is the same pattern that LoadCounting puts into
// the control, so Counting(n) serves as the expected state after everything is undone.
Bytes_t Counting(int n, int from = 0) {
  Bytes_t bytes(n);
  for (int i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(from + i);
  return bytes;
}

// The slots lie side by side in one vector, so the pointer difference is the slot's index. The
// pointer must come from this very ring, and the ring must not have been rebuilt since.
int SlotOf(TQuindleActs& ring, const TQuindleAct* act) { return act == nullptr ? -1 : static_cast<int>(act - ring.data()); }

// Records one change in both rings, labelled by its offset.
void Record(TQuindleActsMgr& mgr, int32_t label) {
  // Each Add call hands out the slot to fill and moves that ring's head on by one. The calls are
  // made in pairs so that both heads stay on the same index.
  TQuindleAct* undo = mgr.AddUndoItem();
  undo->ActType = atModify;
  undo->Offset = label;
  TQuindleAct* redo = mgr.AddRedoItem();
  redo->ActType = atModify;
  redo->Offset = label;
}

}  // namespace

// ---- the manager on its own --------------------------------------------------------------------

TEST(ActsMgrTest, TheLimitTwoRingWalksItsSlotsAsDescribed) {
  // A limit of 2 gives 3 slots, since one stays free. With it, equal head and tail can mean that
  // nothing is left to undo, without being mistaken for a full ring.
  TQuindleActsMgr mgr(2);
  TQuindleActs& undo = Q::UndoActs(mgr);
  TQuindleActs& redo = Q::RedoActs(mgr);
  ASSERT_EQ(undo.size(), 3u);
  ASSERT_EQ(redo.size(), 3u);
  auto heads = [&] { return std::vector<int>{SlotOf(undo, Q::UndoHead(mgr)), SlotOf(redo, Q::RedoHead(mgr))}; };
  auto tails = [&] { return std::vector<int>{SlotOf(undo, Q::UndoTail(mgr)), SlotOf(redo, Q::RedoTail(mgr))}; };
  EXPECT_FALSE(mgr.CanUndo());
  EXPECT_FALSE(mgr.CanRedo());

  Record(mgr, 'A');
  EXPECT_EQ(heads(), (std::vector<int>{1, 1}));
  EXPECT_EQ(tails(), (std::vector<int>{0, 0}));
  Record(mgr, 'B');
  EXPECT_EQ(heads(), (std::vector<int>{2, 2}));
  EXPECT_EQ(tails(), (std::vector<int>{0, 0}));
  Record(mgr, 'C');  // fills slot 2, finds the ring full
  EXPECT_EQ(heads(), (std::vector<int>{0, 0}));
  // The head has wrapped round to slot 0, so the tail moves up to 1 and A, the oldest change, is
  // dropped.
  EXPECT_EQ(tails(), (std::vector<int>{1, 1}));
  // Slot 0 held A's redo record and is now where the redo head rests. Clearing its mark keeps that
  // old record from being offered as a step forward.
  EXPECT_FALSE(redo[0].Valid);
  EXPECT_FALSE(mgr.CanRedo());

  // Undo first steps the head back, from 0 to 2, and returns the record there. The redo head goes
  // back with it, so the next Redo would find the same change.
  TQuindleAct* step = mgr.Undo();
  EXPECT_EQ(SlotOf(undo, step), 2);
  EXPECT_EQ(step->Offset, 'C');
  EXPECT_EQ(SlotOf(redo, Q::RedoHead(mgr)), 2) << "the redo head rests on C's redo record";
  step = mgr.Undo();
  EXPECT_EQ(SlotOf(undo, step), 1);
  EXPECT_EQ(step->Offset, 'B');
  // The head has come down to the tail at slot 1. A further Undo returns null and moves neither
  // head.
  EXPECT_FALSE(mgr.CanUndo());
  EXPECT_EQ(mgr.Undo(), nullptr);
  EXPECT_EQ(heads(), (std::vector<int>{1, 1}));

  // Redo works the other way round: it returns the record under the head and then steps on. Slots
  // 1 and 2 give B and C, and the head ends on slot 0, whose record is not valid.
  step = mgr.Redo();
  EXPECT_EQ(SlotOf(redo, step), 1);
  EXPECT_EQ(step->Offset, 'B');
  step = mgr.Redo();
  EXPECT_EQ(SlotOf(redo, step), 2);
  EXPECT_EQ(step->Offset, 'C');
  EXPECT_EQ(mgr.Redo(), nullptr);
  EXPECT_EQ(heads(), (std::vector<int>{0, 0}));
  EXPECT_TRUE(mgr.CanUndo());
}

TEST(ActsMgrTest, InitActPreparesASlotButKeepsItsKindAndLinks) {
  TQuindleActsMgr mgr(3);
  TQuindleAct& slot = Q::UndoActs(mgr)[1];
  TQuindleAct* const next = slot.Next;
  TQuindleAct* const prev = slot.Prev;
  // Fills each field with something other than its reset value, but puts the real links back: the
  // heads walk the ring through them, and a slot with lost links would break it.
  slot = TQuindleAct{false, atDelete, "old", 4, 5, 6, prev, next};
  mgr.InitAct(slot);
  EXPECT_TRUE(slot.Valid);
  EXPECT_EQ(slot.ActType, atDelete);
  EXPECT_EQ(slot.Data, "");
  EXPECT_EQ(slot.Offset, 0);
  EXPECT_EQ(slot.Count, 0);
  EXPECT_EQ(slot.CaretDLen, 0);
  EXPECT_EQ(slot.Next, next);
  EXPECT_EQ(slot.Prev, prev);
}

TEST(ActsMgrTest, ANegativeLimitIsRefusedAndKeepsTheHistory) {
  TQuindleActsMgr mgr(2);
  Record(mgr, 1);
  // The manager refuses a negative limit, whereas the control's SetUndoLimit turns it into 0.
  EXPECT_EQ(RaisedMessage<EArgumentError>([&] { mgr.SetUndoLimit(-1); }), "Undo limit must not be negative (-1)");
  EXPECT_EQ(mgr.UndoLimit(), 2);
  EXPECT_TRUE(mgr.CanUndo());
}

// ---- the control's history ---------------------------------------------------------------------

class HistoryTest : public QuindleControlTest {
 protected:
  // Overwrites byte offset with value, recorded.
  void Change(int32_t offset, uint8_t value) { control->ModifyData(offset, &value, 1, true); }

  // Types one hexadecimal digit into the hex area through the control's own typing path.
  void TypeDigit(uint8_t digit) {
    // A fatal check in a helper leaves only the helper. The test goes on, so a wrong area shows up
    // as this failure and probably others after it.
    ASSERT_TRUE(Q::InHexArea(*control));
    // The mask keeps the index within the 16 digits.
    control->DoCharKey("0123456789ABCDEF"[digit & 0x0F]);
  }

  // Compares positions, not contents: two states are equal when the heads and the undo tail point
  // at the same slots. That is meaningful only while the limit stays the same, because a different
  // limit empties and resizes the rings. Tests that need the contents undo or redo afterwards.
  struct THistoryState {
    bool canUndo, canRedo;
    TQuindleAct* undoHead;
    TQuindleAct* undoTail;
    TQuindleAct* redoHead;
    friend bool operator==(const THistoryState&, const THistoryState&) = default;
  };
  THistoryState History() {
    TQuindleActsMgr& m = *Q::ActsMgr(*control);
    return {control->CanUndo(), control->CanRedo(), Q::UndoHead(m), Q::UndoTail(m), Q::RedoHead(m)};
  }
};

TEST_F(HistoryTest, WithLimitZeroNothingCanBeUndoneButRecordingWorks) {
  LoadCounting(10);
  // The ring has limit + 1 slots, so here a single one. The recorded changes below must still
  // reach the data although no step can be kept.
  control->SetUndoLimit(0);
  Change(3, 0xAA);
  control->InsertData(0, "xy", 2, true);
  control->DeleteData(1, 2, true);
  EXPECT_FALSE(control->CanUndo());
  EXPECT_FALSE(control->CanRedo());
  const Bytes_t after = Bytes();
  EXPECT_FALSE(control->Undo());
  EXPECT_FALSE(control->Redo());
  EXPECT_EQ(Bytes(), after);
}

TEST_F(HistoryTest, WithLimitNTheOldestOfNPlusOneChangesIsLostAndNStepsGoBothWays) {
  for (const int32_t limit : {1, 2, 5, 10, 100}) {
    SCOPED_TRACE(limit);
    LoadCounting(120);
    control->SetUndoLimit(limit);
    // states[k] is the data after k changes, with states[0] as loaded. For limit 2 there are three
    // changes: the undos reach states[2] and states[1], and the redos return to states[2] and
    // states[3].
    std::vector<Bytes_t> states{Bytes()};
    for (int32_t k = 0; k <= limit; ++k) {
      // 0xF0 occurs nowhere in the 120 counting bytes, so each change really alters its byte.
      Change(k, 0xF0);
      states.push_back(Bytes());
    }
    for (int32_t k = 0; k < limit; ++k) {
      ASSERT_TRUE(control->Undo());
      EXPECT_EQ(Bytes(), states[limit - k]);
    }
    EXPECT_FALSE(control->CanUndo());
    EXPECT_FALSE(control->Undo());
    EXPECT_EQ(Bytes(), states[1]) << "the first change stays: its record was dropped";
    for (int32_t k = 0; k < limit; ++k) {
      ASSERT_TRUE(control->Redo());
      EXPECT_EQ(Bytes(), states[k + 2]);
    }
    EXPECT_FALSE(control->CanRedo());
    EXPECT_FALSE(control->Redo());
  }
}

TEST_F(HistoryTest, ANewChangeAfterAnUndoCutsOffTheRedo) {
  LoadCounting(10);
  Change(1, 0x11);
  Change(2, 0x22);
  control->Undo();
  ASSERT_TRUE(control->CanRedo());
  Change(3, 0x33);
  EXPECT_FALSE(control->CanRedo());
  EXPECT_FALSE(control->Redo());
  // The two undos take back the changes at 3 and at 1. The one at 2 was undone earlier and its
  // record is gone, yet the data is back to the start.
  control->Undo();
  control->Undo();
  EXPECT_EQ(Bytes(), Counting(10));
  EXPECT_FALSE(control->CanUndo());
}

TEST_F(HistoryTest, TheUndoLimitIsClampedAndOnlyADifferentLimitEmptiesTheHistory) {
  struct TCase {
    int32_t start, request, limit;
    bool emptied;
  };
  const std::vector<TCase> cases = {
      {10, 10, 10, false}, {10, 150, 100, true}, {100, 150, 100, false}, {10, -5, 0, true},
      {0, -5, 0, false},   {10, 4, 4, true},     {10, 100, 100, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " -> " << c.request);
    LoadCounting(10);
    control->SetUndoLimit(c.start);
    Change(1, 0x11);
    Change(2, 0x22);
    // Leaves a step in each direction, so an emptied history differs from a kept one both ways.
    control->Undo();
    const bool could = control->CanUndo();
    control->SetUndoLimit(c.request);
    EXPECT_EQ(control->GetUndoLimit(), c.limit);
    // Requests are held to the range 0 to 100, and the ring follows the clamped limit: a request
    // of 150 gives 101 slots.
    EXPECT_EQ(Q::UndoActs(*Q::ActsMgr(*control)).size(), static_cast<size_t>(c.limit) + 1);
    if (c.emptied) {
      EXPECT_FALSE(control->CanUndo());
      EXPECT_FALSE(control->CanRedo());
    } else {
      EXPECT_EQ(control->CanUndo(), could);
      // With a start limit of 0 the Undo above had nothing to take back, so there is nothing to
      // redo either.
      EXPECT_EQ(control->CanRedo(), c.start > 0);
    }
  }
}

TEST_F(HistoryTest, TypedDigitsAreUndoneToTheDigitTypedOverAndRedoneToTheDigitAfterIt) {
  LoadCounting(40);
  control->MoveCaretTo(2 * 20 + 1, false);  // first digit of byte 20 (0x14)
  // DLen counts digits from 1, so byte n has the digits 2n + 1 and 2n + 2. Typing A on digit 41
  // turns 0x14 into 0xA4 and moves the caret to 42.
  TypeDigit(0xA);
  EXPECT_EQ(Bytes()[20], 0xA4);
  EXPECT_EQ(control->GetDLen(), 42);

  ASSERT_TRUE(control->Undo());
  EXPECT_EQ(Bytes()[20], 0x14);
  EXPECT_EQ(control->GetDLen(), 41);
  ASSERT_TRUE(control->Redo());
  EXPECT_EQ(Bytes()[20], 0xA4);
  EXPECT_EQ(control->GetDLen(), 42);

  TypeDigit(0xB);  // the second digit of the same byte: a record of its own
  EXPECT_EQ(Bytes()[20], 0xAB);
  EXPECT_EQ(control->GetDLen(), 43);
  ASSERT_TRUE(control->Undo());
  EXPECT_EQ(Bytes()[20], 0xA4);
  EXPECT_EQ(control->GetDLen(), 42);
  ASSERT_TRUE(control->Undo());
  EXPECT_EQ(Bytes()[20], 0x14);
  EXPECT_EQ(control->GetDLen(), 41);
  EXPECT_FALSE(control->CanUndo());
}

TEST_F(HistoryTest, ATypedChangeReportsSelectionCaretAndChangeInThatOrder) {
  LoadCounting(40);
  control->SetOffset(3);
  control->SetSelection(10, 12, true);
  // Drops the events caused by placing the caret and the selection.
  events.Clear();
  TypeDigit(0x7);
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"selection", "caret", "change"}));
  // The typing has already cancelled the selection, so Undo has only the data and the caret to
  // report.
  control->Undo();
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"change", "caret"}));
  EXPECT_FALSE(Q::Selected(*control)) << "Undo leaves the selection alone";
}

TEST_F(HistoryTest, EveryRecordedOperationIsUndoneAndRedoneWithItsCaret) {
  struct TCase {
    const char* name;
    int32_t caret;               // caret offset before the change
    int32_t selFirst, selLast;   // selection before the change (first > last: none)
    std::function<void(TCustomQuindle&)> change;
    Bytes_t expected;
  };
  const std::vector<TCase> cases = {
      {"insert", 2, 1, 0, [](TCustomQuindle& q) { q.InsertData(5, "abc", 3, true); },
       {0, 1, 2, 3, 4, 'a', 'b', 'c', 5, 6, 7, 8, 9}},
      {"delete", 9, 1, 0, [](TCustomQuindle& q) { q.DeleteData(4, 3, true); }, {0, 1, 2, 3, 7, 8, 9}},
      {"overwrite", 0, 1, 0, [](TCustomQuindle& q) { q.ModifyData(4, "xy", 2, true); },
       {0, 1, 2, 3, 'x', 'y', 6, 7, 8, 9}},
      {"replace growing", 7, 1, 0, [](TCustomQuindle& q) { q.ModifyData(4, 2, "wxyz", 4, true); },
       {0, 1, 2, 3, 'w', 'x', 'y', 'z', 6, 7, 8, 9}},
      {"replace with old count 0", 3, 1, 0, [](TCustomQuindle& q) { q.ModifyData(4, 0, "pq", 2, true); },
       {0, 1, 2, 3, 'p', 'q', 4, 5, 6, 7, 8, 9}},
      {"replace with new count 0", 8, 1, 0, [](TCustomQuindle& q) { q.ModifyData(4, 3, "", 0, true); },
       {0, 1, 2, 3, 7, 8, 9}},
      {"SelData with a selection", 8, 3, 6, [](TCustomQuindle& q) { q.SetSelData("LONGER"); },
       {0, 1, 2, 'L', 'O', 'N', 'G', 'E', 'R', 7, 8, 9}},
      {"SelData shrinking a selection", 1, 2, 8, [](TCustomQuindle& q) { q.SetSelData("s"); }, {0, 1, 's', 9}},
      {"SelData without a selection", 6, 1, 0, [](TCustomQuindle& q) { q.SetSelData("KLMNOP"); },
       {0, 1, 2, 3, 4, 5, 'K', 'L', 'M', 'N'}},
      {"DeleteSelection", 5, 2, 4, [](TCustomQuindle& q) { q.DeleteSelection(true); }, {0, 1, 5, 6, 7, 8, 9}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoadCounting(10);
    // Has to come before the caret and selection of this case are set.
    control->CancelSelection(false);  // a load keeps the selection of the case before
    control->SetOffset(c.caret);
    if (c.selFirst <= c.selLast) control->SetSelection(c.selFirst, c.selLast, true);
    // Read after the selection is in place, just before the change, so it is the position the
    // record should hold.
    const int32_t caretDLen = control->GetDLen();
    c.change(*control);
    ASSERT_EQ(Bytes(), c.expected);
    // DLen starts at 1, so twice the size is the number of the last digit.
    const int32_t lastDigit = 2 * static_cast<int32_t>(c.expected.size());
    // The second round shows that stepping back and forth does not use up or alter the records.
    for (int round = 0; round < 2; ++round) {
      // Moves the caret away first. Otherwise a step that forgot to restore it could pass because
      // it never moved.
      control->MoveCaretTo(1000, false);
      ASSERT_TRUE(control->Undo());
      EXPECT_EQ(Bytes(), Counting(10));
      EXPECT_EQ(control->GetDLen(), caretDLen);
      EXPECT_FALSE(control->CanUndo());
      control->MoveCaretTo(1, false);
      ASSERT_TRUE(control->Redo());
      EXPECT_EQ(Bytes(), c.expected);
      // The recorded position may lie beyond shortened data. In the delete case the caret is on
      // byte 9, digit 19, but 7 bytes have just 14 digits, so the caret goes to 14.
      EXPECT_EQ(control->GetDLen(), std::min(caretDLen, lastDigit));
      EXPECT_FALSE(control->CanRedo());
    }
  }
}

TEST_F(HistoryTest, UndoAndRedoWorkWithoutTheEditingOption) {
  LoadCounting(10);
  Change(4, 0x99);
  control->SetOptions(0);
  ASSERT_TRUE(control->Undo());
  EXPECT_EQ(Bytes(), Counting(10));
  ASSERT_TRUE(control->Redo());
  EXPECT_EQ(Bytes()[4], 0x99);
}

TEST_F(HistoryTest, ARecordThatNoLongerFitsTheDataChangesNothingButStillSteps) {
  LoadCounting(20);
  control->SetOffset(19);
  Change(15, 0xEE);
  // Cuts off byte 15, the one the record refers to.
  control->SetDataSize(10);
  control->SetOffset(2);
  events.Clear();
  // Returns true because the history has stepped, even though no byte changed. That is also why
  // the caret event comes without a change event.
  ASSERT_TRUE(control->Undo());
  EXPECT_EQ(Bytes(), Counting(10));
  // The caret was on byte 19, digit 39; ten bytes end at digit 20.
  EXPECT_EQ(control->GetDLen(), 20) << "the recorded caret, clamped to the data";
  EXPECT_EQ(events.Take(), std::vector<std::string>{"caret"});
  EXPECT_TRUE(control->CanRedo());
  EXPECT_FALSE(control->CanUndo());
}

// Every refusal is tried in a history that can go both ways, and in a full ring.
TEST_F(HistoryTest, ARefusedOrFailedChangeLeavesTheHistoryAsItWas) {
  struct TCase {
    const char* name;
    std::function<void(TCustomQuindle&)> change;
  };
  const Bytes_t big = Counting(20000);  // beyond what the block already holds
  const std::vector<TCase> cases = {
      {"delete of the whole data",
       [](TCustomQuindle& q) { EXPECT_THROW(q.DeleteData(0, q.GetDataSize(), true), EQuindle); }},
      {"replace of all bytes by none",
       [](TCustomQuindle& q) { EXPECT_THROW(q.ModifyData(0, q.GetDataSize() + 5, "", 0, true), EQuindle); }},
      {"empty SelData over the whole data",
       [](TCustomQuindle& q) {
         q.SelectAll();
         EXPECT_THROW(q.SetSelData(""), EQuindle);
       }},
      {"DeleteSelection of the whole data",
       [](TCustomQuindle& q) {
         q.SelectAll();
         EXPECT_THROW(q.DeleteSelection(true), EQuindle);
       }},
      {"insert that cannot grow",
       [&](TCustomQuindle& q) {
         // Makes the next growth of the data fail.
         HostFaults().FailStreamGrowth = 1;
         EXPECT_THROW(q.InsertData(3, big.data(), 20000, true), EOutOfMemory);
       }},
      {"replace that cannot grow",
       [&](TCustomQuindle& q) {
         HostFaults().FailStreamGrowth = 1;
         EXPECT_THROW(q.ModifyData(3, 2, big.data(), 20000, true), EOutOfMemory);
       }},
      {"SelData that cannot grow",
       [&](TCustomQuindle& q) {
         q.SetSelection(2, 3, true);
         HostFaults().FailStreamGrowth = 1;
         // Built from iterators because the bytes contain zeros; a C string would end at the first
         // one and need no growth.
         EXPECT_THROW(q.SetSelData(std::string(big.begin(), big.end())), EOutOfMemory);
       }},
      {"argument error",
       [](TCustomQuindle& q) { EXPECT_THROW(q.InsertData(3, nullptr, 4, true), EArgumentError); }},
  };
  for (const bool full : {false, true}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (full ? ", full ring" : ", undone step"));
      LoadCounting(16);
      // With limit 2 the two changes fill the ring, so a record written too early would push out
      // the first. With limit 3 and one step undone, it would cut off the redo instead.
      control->SetUndoLimit(full ? 2 : 3);
      Change(1, 0x11);
      const Bytes_t afterFirst = Bytes();
      Change(2, 0x22);
      const Bytes_t afterSecond = Bytes();
      if (!full) control->Undo();
      control->SetOffset(9);
      const THistoryState before = History();
      const Bytes_t bytes = Bytes();
      c.change(*control);
      // Withdraws the planned failure in case the change did not use it up, so that it cannot hit
      // the steps below.
      HostFaults().Reset();
      // Equal positions do not prove intact records, so the test then walks the history and
      // compares the data after each step.
      EXPECT_TRUE(History() == before);
      EXPECT_EQ(Bytes(), bytes);
      EXPECT_EQ(control->GetOffset(), 9);
      if (!full) {
        ASSERT_TRUE(control->Redo());
        EXPECT_EQ(Bytes(), afterSecond);
      }
      ASSERT_TRUE(control->Undo());
      EXPECT_EQ(Bytes(), afterFirst);
      ASSERT_TRUE(control->Undo());
      EXPECT_EQ(Bytes(), Counting(16));
      EXPECT_FALSE(control->CanUndo());
    }
  }
}

TEST_F(HistoryTest, ARefusedUndoLeavesTheHistoryWhereItWas) {
  LoadBytes({'x'});
  // The data becomes abcx, and the record says that undoing means deleting 3 bytes at offset 0.
  control->InsertData(0, "abc", 3, true);
  control->DeleteData(3, 1, false);  // unrecorded: the undo would now delete every byte
  control->SetOffset(1);
  const THistoryState before = History();
  // Tried twice: had the first refusal stepped the history, the second Undo would find no record
  // and return false instead of raising the error.
  for (int attempt = 0; attempt < 2; ++attempt) {
    events.Clear();
    EXPECT_EQ(RaisedMessage<EQuindle>([&] { control->Undo(); }), "Cannot delete whole buffer");
    EXPECT_TRUE(History() == before);
    EXPECT_EQ(Bytes(), (Bytes_t{'a', 'b', 'c'}));
    EXPECT_EQ(control->GetOffset(), 1);
    EXPECT_TRUE(events.Take().empty());
  }
  // The data is now abcd, so undoing the newest insert removes one byte of four and is allowed.
  control->InsertData(3, "d", 1, true);
  ASSERT_TRUE(control->Undo()) << "the newer change undoes as usual";
  EXPECT_EQ(Bytes(), (Bytes_t{'a', 'b', 'c'}));
}

TEST_F(HistoryTest, ARefusedRedoLeavesTheHistoryWhereItWas) {
  LoadCounting(10);
  control->DeleteData(0, 4, true);
  control->Undo();
  control->SetDataSize(4);  // the redo would now delete every byte
  const THistoryState before = History();
  EXPECT_THROW(control->Redo(), EQuindle);
  EXPECT_TRUE(History() == before);
  EXPECT_EQ(Bytes(), Counting(4));
  EXPECT_TRUE(control->CanRedo());
  // With ten bytes again, deleting the first four leaves six. The refused record was kept whole
  // and can be applied once the data allows it.
  control->SetDataSize(10);
  ASSERT_TRUE(control->Redo());
  EXPECT_EQ(control->GetDataSize(), 6);
}

TEST_F(HistoryTest, AnUndoOrRedoThatCannotGrowTheDataLeavesTheHistoryWhereItWas) {
  // Sizes far apart, so that growing back needs a larger block.
  LoadCounting(30000);
  control->DeleteData(2, 28000, true);
  const THistoryState afterDelete = History();
  HostFaults().FailStreamGrowth = 1;
  EXPECT_THROW(control->Undo(), EOutOfMemory);
  EXPECT_TRUE(History() == afterDelete);
  EXPECT_EQ(control->GetDataSize(), 2000);
  // The planned failure counts for one growth, so the same Undo succeeds on the second try.
  ASSERT_TRUE(control->Undo());
  EXPECT_EQ(Bytes(), Counting(30000));

  LoadCounting(100);
  // Starts at 7 so that the inserted bytes do not simply repeat the loaded ones from the start.
  const Bytes_t big = Counting(30000, 7);
  control->InsertData(5, big.data(), 30000, true);
  control->Undo();
  const THistoryState undone = History();
  HostFaults().FailStreamGrowth = 1;
  EXPECT_THROW(control->Redo(), EOutOfMemory);
  EXPECT_TRUE(History() == undone);
  EXPECT_EQ(Bytes(), Counting(100));
  ASSERT_TRUE(control->Redo());
  EXPECT_EQ(control->GetDataSize(), 30100);
}

TEST_F(HistoryTest, AHandlerThatFailsAfterTheChangeKeepsTheHistoryInStepWithTheData) {
  LoadCounting(10);
  Change(1, 0x11);
  Change(2, 0x22);
  bool failOnce = true;
  // Throws on the first change event and stays quiet afterwards, which lets the second Undo run
  // through.
  control->SetOnChange([&](TObject*) {
    if (failOnce) {
      failOnce = false;
      throw std::runtime_error("handler");
    }
  });
  EXPECT_THROW(control->Undo(), std::runtime_error);
  Bytes_t afterFirst = Counting(10);
  afterFirst[1] = 0x11;
  EXPECT_EQ(Bytes(), afterFirst) << "the record reached the data";
  EXPECT_TRUE(control->CanRedo());
  // If the history had stayed behind when the handler threw, this Undo would apply the record for
  // byte 2 again and leave 0x11 in byte 1.
  ASSERT_TRUE(control->Undo());
  EXPECT_EQ(Bytes(), Counting(10)) << "the next Undo takes the next older record";
  EXPECT_FALSE(control->CanUndo());
}

TEST_F(HistoryTest, TheRecordsCarryTheDescribedKindsBytesAndCounts) {
  LoadCounting(20);
  control->SetOffset(5);
  TQuindleActsMgr& m = *Q::ActsMgr(*control);
  struct TExpected {
    TQuindleActType type;
    std::string data;
    int32_t offset, count;
  };
  // The heads rest on the slot for the next change, so the newest record is the one before. Both
  // records name the kind of the original change, not of its reverse.
  auto check = [&](const TExpected& undo, const TExpected& redo) {
    const TQuindleAct& u = *Q::UndoHead(m)->Prev;
    const TQuindleAct& r = *Q::RedoHead(m)->Prev;
    EXPECT_EQ(u.ActType, undo.type);
    EXPECT_EQ(u.Data, undo.data);
    EXPECT_EQ(u.Offset, undo.offset);
    EXPECT_EQ(u.Count, undo.count);
    // 11 is the first digit of byte 5, where the caret was put at the start.
    EXPECT_EQ(u.CaretDLen, 11);
    EXPECT_EQ(r.ActType, redo.type);
    EXPECT_EQ(r.Data, redo.data);
    EXPECT_EQ(r.Offset, redo.offset);
    EXPECT_EQ(r.Count, redo.count);
    EXPECT_EQ(r.CaretDLen, 11);
    EXPECT_TRUE(r.Valid);
    // Nothing follows the newest change, so the redo head must not rest on a valid record.
    EXPECT_FALSE(Q::RedoHead(m)->Valid);
  };
  control->ModifyData(2, 3, "AB", 2, true);
  // Data is what a step puts in and Count is how many bytes it replaces. Undoing puts three old
  // bytes in place of two; redoing puts AB in place of three.
  check({atModify, "\x02\x03\x04", 2, 2}, {atModify, "AB", 2, 3});
  control->InsertData(1, "xyz", 3, true);
  // Undoing an insert needs no bytes, just the place and the count; the bytes are kept for the
  // redo.
  check({atInsert, "", 1, 3}, {atInsert, "xyz", 1, 3});
  control->DeleteData(0, 2, true);
  // The data starts with 00 and the x inserted before. The length is given because a plain literal
  // would end at its leading zero byte. For a delete it is the undo record that carries the bytes.
  check({atDelete, std::string("\x00x", 2), 0, 2}, {atDelete, "", 0, 2});
}
