// Changes that fail half-way: a shrink that finds no smaller block, record copies and block-table
// entries that find no memory, handlers that raise or re-enter during a keystroke, and repaints
// that cannot allocate after a change is complete. Each leaves the data and the history in step.
#include "tests/support/FailingAllocation.h"
#include "tests/support/QuindleFixture.h"

#include "host/Backend.h"
#include "host/Faults.h"

#include <string>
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
