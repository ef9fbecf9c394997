// SPDX-License-Identifier: MIT
// Changes that fail half-way: a shrink that finds no smaller block, record copies and block-table
// entries that find no memory, handlers that raise or re-enter during a keystroke, and repaints
// that cannot allocate after a change is complete. Each leaves the data and the history in step.
#include "tests/support/FailingAllocation.h"
#include "tests/support/QuindleFixture.h"

#include "host/Backend.h"
#include "host/Faults.h"

#include "host/Clipbrd.h"

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace quindle;
using failing_allocation::AllocationFailed;
using failing_allocation::FailAllocation;

namespace {

class ChangeFailureTest : public QuindleControlTest {
 protected:
  // Undoes everything, then redoes everything; gives the bytes after each pass.
  std::pair<std::vector<uint8_t>, std::vector<uint8_t>> UndoAllRedoAll() {
    while (control->Undo()) {
    }
    std::vector<uint8_t> undone = Bytes();
    while (control->Redo()) {
    }
    return {undone, Bytes()};
  }
};

// ---- a shrink without a smaller block ----------------------------------------------------------

TEST_F(ChangeFailureTest, ADeletionWhoseShrinkFindsNoSmallerBlockStillDeletesExactly) {
  LoadCounting(64 * 1024);
  const std::vector<uint8_t> before = Bytes();
  std::vector<uint8_t> expected = before;
  expected.erase(expected.begin() + 100, expected.begin() + 40100);

  HostFaults().FailStreamShrink = 1;
  control->DeleteData(100, 40000, true);
  EXPECT_EQ(Bytes(), expected);
  ASSERT_TRUE(control->Undo());
  EXPECT_EQ(Bytes(), before);
  ASSERT_TRUE(control->Redo());
  EXPECT_EQ(Bytes(), expected);
}

TEST_F(ChangeFailureTest, AReplacementWhoseShrinkFindsNoSmallerBlockStillReplacesExactly) {
  LoadCounting(64 * 1024);
  const std::vector<uint8_t> before = Bytes();
  std::vector<uint8_t> expected = before;
  expected.erase(expected.begin() + 10, expected.begin() + 50010);
  expected.insert(expected.begin() + 10, {'n', 'e', 'w'});

  HostFaults().FailStreamShrink = 1;
  control->ModifyData(10, 50000, "new", 3, true);
  EXPECT_EQ(Bytes(), expected);
  EXPECT_EQ(UndoAllRedoAll(), std::make_pair(before, expected));
}

// ---- allocation failures around a recorded change -------------------------------------------------

// What a change shows to its caller: the bytes, the caret, the selection and where the history
// stands, by slot so that fresh controls compare.
struct TVisibleState {
  std::vector<uint8_t> bytes;
  int64_t dlen;
  bool selected;
  int32_t selStart, selEnd;
  bool canUndo, canRedo;
  ptrdiff_t undoSlot, redoSlot;
  friend bool operator==(const TVisibleState&, const TVisibleState&) = default;
};

struct TOperationCase {
  const char* name;
  std::function<void(TCustomQuindle&)> prepare;
  std::function<void(TCustomQuindle&)> run;
};

class RecordedChangeTest : public ChangeFailureTest {
 protected:
  // 100 counting bytes with one recorded change behind them, no handlers, nothing to repaint.
  void Fresh(const TOperationCase& c) {
    MakeControl();
    LoadCounting(100);
    loaded = Bytes();
    control->ModifyData(0, "\x55", 1, true);
    c.prepare(*control);
    control->SetOnChange(nullptr);
    control->SetOnSelectionChange(nullptr);
    control->SetOnCaretMove(nullptr);
    backend().ProcessPaints();
  }
  TVisibleState State() {
    TCustomQuindle& q = *control;
    TQuindleActsMgr& m = *Q::ActsMgr(q);
    return {Bytes(),        q.GetDLen(),    Q::Selected(q),
            Q::SelStart(q), Q::SelEnd(q),   q.CanUndo(),
            q.CanRedo(),    Q::UndoHead(m) - Q::UndoActs(m).data(), Q::RedoHead(m) - Q::RedoActs(m).data()};
  }
  std::vector<uint8_t> loaded;
};

const std::string k40(40, 'i');

const TOperationCase kRecordedOperations[] = {
    {"InsertData", [](TCustomQuindle&) {}, [](TCustomQuindle& q) { q.InsertData(10, k40.data(), 40, true); }},
    {"ModifyData overwriting", [](TCustomQuindle&) {}, [](TCustomQuindle& q) { q.ModifyData(10, k40.data(), 40, true); }},
    {"ModifyData growing", [](TCustomQuindle&) {}, [](TCustomQuindle& q) { q.ModifyData(10, 5, k40.data(), 40, true); }},
    {"ModifyData shrinking", [](TCustomQuindle&) {}, [](TCustomQuindle& q) { q.ModifyData(10, 40, "ab", 2, true); }},
    {"DeleteData", [](TCustomQuindle&) {}, [](TCustomQuindle& q) { q.DeleteData(10, 40, true); }},
    {"DeleteSelection", [](TCustomQuindle& q) { q.SetSelection(20, 59, true); },
     [](TCustomQuindle& q) { q.DeleteSelection(true); }},
    {"SetSelData with a selection", [](TCustomQuindle& q) { q.SetSelection(20, 24, true); },
     [](TCustomQuindle& q) { q.SetSelData(k40); }},
    {"SetSelData without a selection", [](TCustomQuindle& q) { q.SetOffset(30); },
     [](TCustomQuindle& q) { q.SetSelData(k40); }},
    {"cut", [](TCustomQuindle& q) { q.SetSelection(20, 59, true); }, [](TCustomQuindle& q) { q.CutToClipboard(); }},
    {"paste", [](TCustomQuindle& q) { q.SetOffset(30); Clipboard().SetAsText(k40); },
     [](TCustomQuindle& q) { q.PasteFromClipboard(); }},
    {"typing a digit", [](TCustomQuindle& q) { q.SetSelection(3, 4, true); q.SetOffset(30); },
     [](TCustomQuindle& q) { DeliverChar(q, 'A'); }},
    {"typing a character", [](TCustomQuindle& q) { DeliverKeyDown(q, VK_TAB, 0); q.SetOffset(30); },
     [](TCustomQuindle& q) { DeliverChar(q, 'z'); }},
    {"Undo", [](TCustomQuindle& q) { q.DeleteData(10, 40, true); q.SetOffset(50); }, [](TCustomQuindle& q) { q.Undo(); }},
    {"Redo", [](TCustomQuindle& q) { q.DeleteData(10, 40, true); q.Undo(); }, [](TCustomQuindle& q) { q.Redo(); }},
};

// The k-th allocation of the operation fails, for every k: either the operation raises and
// everything is as before, or it completes exactly as without the failure (a repaint that found no
// memory leaves the window to be painted again). Either way undoing and redoing every change
// gives the bytes of that state back.
TEST_F(RecordedChangeTest, AnAllocationThatFailsAnywhereLeavesTheChangeWholeOrUndoneAndTheHistoryInStep) {
  for (const TOperationCase& c : kRecordedOperations) {
    Fresh(c);
    const auto untouchedRoundTrip = UndoAllRedoAll();
    Fresh(c);
    c.run(*control);
    const TVisibleState reference = State();
    const auto completedRoundTrip = UndoAllRedoAll();
    ASSERT_EQ(completedRoundTrip.first, loaded) << c.name;
    for (int k = 1;; ++k) {
      Fresh(c);
      const TVisibleState before = State();
      bool raised = false;
      FailAllocation(k);
      try {
        c.run(*control);
      } catch (const std::bad_alloc&) {
        raised = true;
      } catch (const EOutOfMemory&) {
        raised = true;
      }
      const bool failed = AllocationFailed();
      FailAllocation(0);
      const std::string where = std::string(c.name) + ", allocation " + std::to_string(k);
      if (raised)
        EXPECT_EQ(State(), before) << where << ": raised, so nothing may have changed";
      else
        EXPECT_EQ(State(), reference) << where << ": completed, so exactly as without the failure";
      if (failed && !raised) {
        EXPECT_TRUE(backend().PaintPending(Window())) << where << ": the window is painted again";
      }
      EXPECT_EQ(UndoAllRedoAll(), raised ? untouchedRoundTrip : completedRoundTrip) << where;
      if (!failed) break;
      ASSERT_LT(k, 400) << c.name;
    }
  }
}

// ---- handlers during a keystroke ---------------------------------------------------------------------

class KeystrokeHandlerTest : public ChangeFailureTest {
 protected:
  void SetUp() override {
    ChangeFailureTest::SetUp();
    Start();
  }
  // 64 counting bytes, the caret on byte 10 and a selection that typing hides.
  void Start() {
    MakeControl();
    LoadCounting(64);
    loaded = Bytes();
    control->SetSelection(40, 41, true);
    control->SetOffset(10);
  }
  std::vector<uint8_t> loaded;
};

TEST_F(KeystrokeHandlerTest, AHandlerThatRaisesFindsTheKeystrokeFullyRecorded) {
  const struct {
    const char* name;
    void (TCustomQuindle::*set)(TNotifyEvent);
  } cases[] = {{"OnSelectionChange", &TCustomQuindle::SetOnSelectionChange},
               {"OnCaretMove", &TCustomQuindle::SetOnCaretMove},
               {"OnChange", &TCustomQuindle::SetOnChange}};
  for (const auto& c : cases) {
    Start();
    ((*control).*c.set)([](TObject*) { throw std::runtime_error("handler"); });
    EXPECT_THROW(DeliverChar(*control, 'A'), std::runtime_error) << c.name;
    EXPECT_EQ(Bytes()[10], 0xAA) << c.name;
    ((*control).*c.set)(nullptr);
    std::vector<uint8_t> typed = loaded;
    typed[10] = 0xAA;
    EXPECT_EQ(UndoAllRedoAll(), std::make_pair(loaded, typed)) << c.name;
  }
}

TEST_F(KeystrokeHandlerTest, AChangeMadeByAHandlerDuringAKeystrokeIsRecordedAfterIt) {
  bool inserted = false;
  control->SetOnCaretMove([&](TObject*) {
    if (inserted) return;
    inserted = true;
    control->InsertData(0, "\x77", 1, true);
  });
  DeliverChar(*control, 'A');
  ASSERT_TRUE(inserted);
  const std::vector<uint8_t> after = Bytes();
  ASSERT_EQ(after[0], 0x77);
  ASSERT_EQ(after[11], 0xAA);
  EXPECT_EQ(UndoAllRedoAll(), std::make_pair(loaded, after));
}

TEST_F(KeystrokeHandlerTest, AHandlerMayReplaceItselfWhileItRuns) {
  std::vector<std::string> calls;
  // The captured text lives outside the function object: replacing the handler frees it.
  const std::string label(64, 'f');
  control->SetOnChange([this, &calls, label](TObject*) {
    control->SetOnChange([&calls](TObject*) { calls.push_back("second"); });
    calls.push_back(label.substr(0, 5));
  });
  DeliverChar(*control, 'A');
  DeliverChar(*control, 'B');
  EXPECT_EQ(calls, (std::vector<std::string>{"fffff", "second"}));
}

// ---- the clipboard's global blocks ---------------------------------------------------------------

TEST_F(ChangeFailureTest, GlobalAllocAnswersNullWhicheverOfItsAllocationsFails) {
  for (int k = 1;; ++k) {
    FailAllocation(k);
    HGLOBAL block = nullptr;
    EXPECT_NO_THROW(block = GlobalAlloc(GMEM_MOVEABLE, 64)) << "allocation " << k;
    const bool failed = AllocationFailed();
    FailAllocation(0);
    if (!failed) {
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(GlobalSize(block), 64u);
      GlobalFree(block);
      break;
    }
    EXPECT_EQ(block, nullptr) << "allocation " << k;
    ASSERT_LT(k, 20);
  }
}

}  // namespace
