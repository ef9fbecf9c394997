// SPDX-License-Identifier: MIT
// The history position: the id of the state the recorded changes have brought the data to, which
// comes back when Undo and Redo return to a state and is new after any other change of the history.
#include "tests/support/QuindleFixture.h"

#include <cstdint>
#include <vector>

using namespace quindle;

namespace {

class HistoryPositionTest : public QuindleTest {
 protected:
  void SetUp() override {
    QuindleTest::SetUp();
    MakeControl();
    LoadBytes({0x10, 0x20, 0x30, 0x40});
  }
  // One recorded change: the byte at the offset becomes the value.
  void Change(int32_t offset, uint8_t value) { control->ModifyData(offset, &value, 1, true); }
  uint64_t Position() const { return control->HistoryPosition(); }
};

TEST_F(HistoryPositionTest, UndoAndRedoComeBackToTheIdsOfTheStatesTheyReturnTo) {
  const uint64_t loaded = Position();
  Change(0, 1);
  const uint64_t one = Position();
  Change(1, 2);
  const uint64_t two = Position();
  EXPECT_NE(one, loaded);
  EXPECT_NE(two, one);
  control->Undo();
  EXPECT_EQ(Position(), one);
  control->Undo();
  EXPECT_EQ(Position(), loaded);
  control->Redo();
  EXPECT_EQ(Position(), one);
  control->Redo();
  EXPECT_EQ(Position(), two);
}

TEST_F(HistoryPositionTest, ANewChangeAfterAnUndoIsANewStateNotTheOneUndone) {
  Change(0, 1);
  const uint64_t undone = Position();
  control->Undo();
  Change(0, 9);
  EXPECT_NE(Position(), undone);
}

TEST_F(HistoryPositionTest, TheStateBeforeTheOldestKeptChangeIsStillKnownOnceTheRingIsFull) {
  control->SetUndoLimit(2);
  Change(0, 1);
  const uint64_t afterFirst = Position();
  Change(1, 2);
  Change(2, 3);  // drops the first change: undoing all now ends after it
  control->Undo();
  control->Undo();
  EXPECT_FALSE(control->CanUndo());
  EXPECT_EQ(Position(), afterFirst);
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{1, 0x20, 0x30, 0x40}));
}

TEST_F(HistoryPositionTest, WithLimitZeroEveryChangeIsANewState) {
  control->SetUndoLimit(0);
  const uint64_t before = Position();
  Change(0, 1);
  const uint64_t one = Position();
  Change(0, 2);
  EXPECT_NE(one, before);
  EXPECT_NE(Position(), one);
}

TEST_F(HistoryPositionTest, ALoadOrANewLimitStartsFromANewState) {
  const uint64_t loaded = Position();
  LoadBytes({0x10, 0x20, 0x30, 0x40});
  const uint64_t reloaded = Position();
  EXPECT_NE(reloaded, loaded);
  control->SetUndoLimit(50);
  EXPECT_NE(Position(), reloaded);
  const uint64_t limited = Position();
  control->SetUndoLimit(50);  // the same limit keeps the history
  EXPECT_EQ(Position(), limited);
}

TEST_F(HistoryPositionTest, ARefusedUndoKeepsThePosition) {
  LoadBytes({0x10});
  const uint8_t inserted = 0x55;
  control->InsertData(0, &inserted, 1, true);
  control->DeleteData(1, 1, false);  // unrecorded: one byte is left
  const uint64_t now = Position();
  // Undoing the insertion would delete every byte.
  EXPECT_THROW(control->Undo(), EQuindle);
  EXPECT_EQ(Position(), now);
}

}  // namespace
