// SPDX-License-Identifier: MIT
// Marks the host may ask for: bytes changed since the last load or ClearModified drawn in their
// own colour in both areas, kept in step through insertions, deletions and undo, and bookmark numbers in the
// address column; with both off every cell is drawn as without them.
#include "tests/support/QuindleFixture.h"

#include <functional>
#include <string>
#include <vector>

using namespace quindle;

namespace {

constexpr int HexCell = 10;  // first hex-area cell of the row layout
constexpr int ChrCell = 58;  // first character-area cell

class MarksTest : public QuindleTest {
 protected:
  void SetUp() override {
    QuindleTest::SetUp();
    MakeControl(640, 80);
    Q::Options(*control) = OptionBit(hoAllowSelect) | OptionBit(hoEditing);  // no caret display
  }
  void Paint() {
    control->Invalidate();
    backend().ProcessPaints();
  }
  TColor HexFore(int column, int row) { return CellAt(HexCell + 3 * column, row).Fore; }
  std::vector<int> Changed() {
    std::vector<int> out;
    for (int i = 0; i < control->GetDataSize(); ++i)
      if (control->IsByteChanged(i)) out.push_back(i);
    return out;
  }
  // Every cell of the first rows as drawn.
  std::vector<THeadlessPixel> Screen() {
    std::vector<THeadlessPixel> cells;
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 74; ++column) cells.push_back(CellAt(column, row));
    return cells;
  }
};

TEST_F(MarksTest, ChangedBytesAreDrawnInTheChangedColourInBothAreas) {
  LoadCounting(40);
  control->SetMarkChanges(true);
  const uint8_t bytes[] = {0xAA, 0xBB};
  control->ModifyData(3, bytes, 2, true);
  Paint();
  EXPECT_EQ(HexFore(2, 0), clBlack);
  EXPECT_EQ(HexFore(3, 0), clRed);
  EXPECT_EQ(HexFore(4, 0), clRed);
  EXPECT_EQ(HexFore(5, 0), clBlack);
  // The character area marks the same bytes and draws every character where it was.
  EXPECT_EQ(CellAt(ChrCell + 2, 0).Fore, clBlack);
  EXPECT_EQ(CellAt(ChrCell + 3, 0).Fore, clRed);
  EXPECT_EQ(CellAt(ChrCell + 4, 0).Fore, clRed);
  EXPECT_EQ(CellAt(ChrCell + 5, 0).Fore, clBlack);
  EXPECT_EQ(RowTextAt(0).substr(ChrCell, 16), control->GetChrAreaStr(0));
  control->SetChangedColor(clGreen);
  Paint();
  EXPECT_EQ(HexFore(3, 0), clGreen);
  // The selection's colours win over the mark.
  control->SetSelection(3, 3, true);
  Paint();
  EXPECT_EQ(HexFore(3, 0), Q::SelectionColor(*control->GetColors()).ForeColor);
}

TEST_F(MarksTest, TheMarksFollowTheBytesThroughInsertionsDeletionsAndUndo) {
  LoadCounting(10);
  control->SetMarkChanges(true);
  const uint8_t two[] = {1, 2};
  control->InsertData(2, two, 2, true);
  EXPECT_EQ(Changed(), (std::vector<int>{2, 3}));
  control->DeleteData(0, 1, true);
  EXPECT_EQ(Changed(), (std::vector<int>{1, 2}));
  control->ModifyData(5, 1, two, 2, true);  // one byte replaced by two
  EXPECT_EQ(Changed(), (std::vector<int>{1, 2, 5, 6}));
  control->Undo();
  EXPECT_EQ(Changed(), (std::vector<int>{1, 2}));  // the restored byte is as loaded again
  control->SetDataSize(14);
  EXPECT_EQ(Changed(), (std::vector<int>{1, 2, 11, 12, 13}));
  control->ClearModified();
  EXPECT_TRUE(Changed().empty());
  control->SetOffset(0);
  DeliverChar(*control, '7');
  EXPECT_EQ(Changed(), (std::vector<int>{0}));
  control->LoadFromBuffer(two, 2);
  EXPECT_TRUE(Changed().empty());
}

// The edges of a row and of the data: the first byte, and changed bytes only in a row's last
// columns, which the character area draws in runs of one colour.
TEST_F(MarksTest, ChangesAtTheEdgesAreDrawnInTheChangedColourInBothAreas) {
  const struct {
    const char* name;
    int32_t offset, count;
  } cases[] = {{"byte 0", 0, 1}, {"the last two columns of a row", 14, 2}, {"the last column of the second row", 31, 1}};
  for (const auto& c : cases) {
    LoadCounting(40);
    control->SetMarkChanges(true);
    const std::vector<uint8_t> bytes(static_cast<size_t>(c.count), 0x41);
    control->ModifyData(c.offset, bytes.data(), c.count, true);
    Paint();
    for (int32_t offset = c.offset - 1; offset <= c.offset + c.count; ++offset) {
      if (offset < 0) continue;
      const bool changed = offset >= c.offset && offset < c.offset + c.count;
      const TColor wanted = changed ? clRed : clBlack;
      EXPECT_EQ(HexFore(offset % 16, offset / 16), wanted) << c.name << ", hex of " << offset;
      EXPECT_EQ(CellAt(ChrCell + offset % 16, offset / 16).Fore, wanted) << c.name << ", character of " << offset;
    }
  }
}

TEST_F(MarksTest, SwitchingTheMarksOffAndOnStartsClean) {
  LoadCounting(40);
  control->SetMarkChanges(true);
  const uint8_t one[] = {0xEE};
  control->ModifyData(5, one, 1, true);
  ASSERT_EQ(Changed(), std::vector<int>{5});
  control->SetMarkChanges(false);
  EXPECT_TRUE(Changed().empty());
  control->SetMarkChanges(true);
  EXPECT_TRUE(Changed().empty());
  Paint();
  EXPECT_EQ(HexFore(5, 0), clBlack);
  EXPECT_EQ(CellAt(ChrCell + 5, 0).Fore, clBlack);
}

// Undo and Redo bring back the marks the bytes had before the change they step over: a byte
// that undo restores to what it was at the last load or ClearModified is no longer marked, and
// one that undo takes away from the saved bytes is.
TEST_F(MarksTest, UndoAndRedoBringBackTheMarksOfTheBytesTheyRestore) {
  const uint8_t one[] = {0xEE};
  const uint8_t two[] = {0xAA, 0xBB};
  TQuindle& q = *control;
  const struct {
    const char* name;
    std::function<void()> steps;
    std::vector<int> changed;
  } cases[] = {
      {"a typed byte undone", [&] { q.SetOffset(3); DeliverChar(q, '7'); q.Undo(); }, {}},
      {"a typed byte undone and redone", [&] { q.SetOffset(3); DeliverChar(q, '7'); q.Undo(); q.Redo(); }, {3}},
      {"the later of two changes undone", [&] { q.ModifyData(1, one, 1, true); q.ModifyData(6, two, 2, true); q.Undo(); }, {1}},
      {"a byte changed twice, once undone", [&] { q.ModifyData(4, one, 1, true); q.ModifyData(4, two, 1, true); q.Undo(); }, {4}},
      {"a deletion undone keeps the marks of the bytes it took",
       [&] { q.ModifyData(3, one, 1, true); q.DeleteData(2, 3, true); q.Undo(); }, {3}},
      {"a deletion undone and redone", [&] { q.ModifyData(3, one, 1, true); q.DeleteData(2, 3, true); q.Undo(); q.Redo(); }, {}},
      {"an insertion undone", [&] { q.ModifyData(0, one, 1, true); q.InsertData(5, two, 2, true); q.Undo(); }, {0}},
      {"an insertion undone and redone", [&] { q.InsertData(5, two, 2, true); q.Undo(); q.Redo(); }, {5, 6}},
      {"a resizing change undone", [&] { q.ModifyData(2, 1, two, 2, true); q.Undo(); }, {}},
      {"a change from before ClearModified undone", [&] { q.ModifyData(2, two, 2, true); q.ClearModified(); q.Undo(); }, {2, 3}},
      {"and redone onto the saved bytes",
       [&] { q.ModifyData(2, two, 2, true); q.ClearModified(); q.Undo(); q.Redo(); }, {}},
      {"a change from before the marks were switched on undone",
       [&] { q.ModifyData(2, one, 1, true); q.SetMarkChanges(false); q.SetMarkChanges(true); q.Undo(); }, {2}},
  };
  for (const auto& c : cases) {
    LoadCounting(10);
    control->SetMarkChanges(true);
    c.steps();
    EXPECT_EQ(Changed(), c.changed) << c.name;
  }
}

TEST_F(MarksTest, AByteThatUndoRestoresIsDrawnUnchanged) {
  LoadCounting(16);
  control->SetMarkChanges(true);
  const TColor plain = HexFore(4, 0);
  const uint8_t one[] = {0xEE};
  control->ModifyData(4, one, 1, true);
  EXPECT_EQ(HexFore(4, 0), control->GetChangedColor());
  control->Undo();
  EXPECT_EQ(HexFore(4, 0), plain);
  EXPECT_EQ(CellAt(ChrCell + 4, 0).Fore, CellAt(ChrCell + 5, 0).Fore);
}

TEST_F(MarksTest, InsertModeTypingMarksTheNewBytes) {
  LoadCounting(4);
  control->SetOptions(AllQuindleOptions);  // the caret advances to the byte's second digit
  control->SetMarkChanges(true);
  control->SetInsertMode(true);
  DeliverChar(*control, 'a');
  DeliverChar(*control, 'b');
  EXPECT_EQ(Changed(), (std::vector<int>{0}));
}

TEST_F(MarksTest, BookmarkedRowsShowTheBookmarksNumberOverTheColon) {
  LoadCounting(48);
  control->SetShowBookmarks(true);
  control->SetOffset(20);
  control->SetBookmark(7);
  control->SetOffset(21);
  control->SetBookmark(3);
  backend().ProcessPaints();
  const THeadlessPixel mark = CellAt(8, 1);
  EXPECT_EQ(mark.Char, '3');  // the lowest number of the row
  EXPECT_EQ(mark.Fore, Q::AddressColor(*control->GetColors()).BackColor);
  EXPECT_EQ(mark.Back, Q::AddressColor(*control->GetColors()).ForeColor);
  EXPECT_EQ(CellAt(8, 0).Char, ':');
  EXPECT_EQ(CellAt(8, 2).Char, ':');
  EXPECT_EQ(control->BookmarkOnRow(1), 3);
  EXPECT_EQ(control->BookmarkOnRow(0), -1);
  EXPECT_EQ(control->BookmarkOffset(7), 20);
  EXPECT_EQ(control->BookmarkOffset(3), 21);
  EXPECT_EQ(control->BookmarkOffset(0), -1);
  EXPECT_EQ(control->BookmarkOffset(10), -1);
}

// Off (the default) the screen is the same as that of a control that never heard of them.
TEST_F(MarksTest, WithTheMarksOffEveryCellIsDrawnAsBefore) {
  LoadCounting(40);
  control->SetOffset(5);
  control->SetBookmark(1);
  const uint8_t bytes[] = {0xAA};
  control->ModifyData(3, bytes, 1, true);
  Paint();
  const std::vector<THeadlessPixel> plain = Screen();
  EXPECT_EQ(CellAt(8, 0).Char, ':');
  EXPECT_EQ(HexFore(3, 0), clBlack);
  control->SetMarkChanges(true);
  control->SetShowBookmarks(true);
  control->ModifyData(3, bytes, 1, true);
  Paint();
  EXPECT_NE(Screen(), plain);
  control->SetMarkChanges(false);
  control->SetShowBookmarks(false);
  Paint();
  EXPECT_EQ(Screen(), plain);
  EXPECT_FALSE(control->IsByteChanged(3));
}

}  // namespace
