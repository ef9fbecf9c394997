// SPDX-License-Identifier: MIT
// Insert mode: typed digits and characters going in at the caret, Delete and Backspace taking
// bytes out, each byte one undoable change, and overwrite mode's keys left as they were.
#include "tests/support/QuindleFixture.h"

#include <string>
#include <vector>

using namespace quindle;

namespace {

using Bytes_ = std::vector<uint8_t>;

class InsertModeTest : public QuindleTest {
 protected:
  void SetUp() override {
    QuindleTest::SetUp();
    MakeControl();
    events.Attach(*control);
  }
  void Type(const std::string& text) {
    for (char c : text) DeliverChar(*control, c);
  }
  void Press(WORD key, TShiftState shift = 0) {
    DeliverKeyDown(*control, key, shift);
    DeliverKeyUp(*control, key, shift);
  }
  void ToCharacterArea() { Press(VK_TAB); }
  int32_t DLen() { return control->GetDLen(); }
};

TEST_F(InsertModeTest, IsOffByDefault) {
  EXPECT_FALSE(control->GetInsertMode());
  LoadBytes({0x00, 0x11});
  Type("ab");
  EXPECT_EQ(Bytes(), (Bytes_{0xAB, 0x11}));
}

TEST_F(InsertModeTest, TwoDigitsInsertOneNewByteBeforeTheCaretByte) {
  LoadBytes({0x00, 0x11, 0x22});
  control->SetInsertMode(true);
  control->MoveCaretTo(3, false);  // first digit of byte 1
  Type("a");
  EXPECT_EQ(Bytes(), (Bytes_{0x00, 0xA0, 0x11, 0x22}));
  EXPECT_EQ(DLen(), 4);  // the second digit of the new byte
  Type("b");
  EXPECT_EQ(Bytes(), (Bytes_{0x00, 0xAB, 0x11, 0x22}));
  EXPECT_EQ(DLen(), 5);  // the first digit of the byte that was under the caret
  Type("cd");
  EXPECT_EQ(Bytes(), (Bytes_{0x00, 0xAB, 0xCD, 0x11, 0x22}));
  EXPECT_TRUE(Q::Modified(*control));
}

TEST_F(InsertModeTest, EachInsertedByteIsOneUndoableChangeWithItsCaretPositions) {
  LoadBytes({0x11, 0x22});
  control->SetInsertMode(true);
  Type("abc");  // one whole byte and the first digit of a second
  ASSERT_EQ(Bytes(), (Bytes_{0xAB, 0xC0, 0x11, 0x22}));
  struct Step {
    bool undo;
    Bytes_ bytes;
    int32_t dlen;
  } steps[] = {{true, {0xAB, 0x11, 0x22}, 3},
               {true, {0x11, 0x22}, 1},
               {false, {0xAB, 0x11, 0x22}, 3},
               {false, {0xAB, 0xC0, 0x11, 0x22}, 4}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.dlen);
    EXPECT_TRUE(s.undo ? control->Undo() : control->Redo());
    EXPECT_EQ(Bytes(), s.bytes);
    EXPECT_EQ(DLen(), s.dlen);
  }
  EXPECT_FALSE(control->CanRedo());
}

TEST_F(InsertModeTest, ADigitAfterUndoDoesNotCompleteTheUndoneByte) {
  LoadBytes({0x11, 0x22});
  control->SetInsertMode(true);
  Type("a");
  control->Undo();
  control->MoveCaretTo(2, false);  // the second digit of byte 0, where the undone byte's would be
  Type("5");
  EXPECT_EQ(Bytes(), (Bytes_{0x15, 0x22}));  // overwrites the low half as in overwrite mode
  control->Undo();
  EXPECT_EQ(Bytes(), (Bytes_{0x11, 0x22}));
}

TEST_F(InsertModeTest, CharactersInsertWholeBytes) {
  LoadBytes({0x11, 0x22});
  control->SetInsertMode(true);
  ToCharacterArea();
  control->MoveCaretTo(3, false);
  Type("xy");
  EXPECT_EQ(Bytes(), (Bytes_{0x11, 'x', 'y', 0x22}));
  EXPECT_EQ(DLen(), 7);
  control->Undo();
  EXPECT_EQ(Bytes(), (Bytes_{0x11, 'x', 0x22}));
  EXPECT_EQ(DLen(), 5);
  control->Redo();
  EXPECT_EQ(Bytes(), (Bytes_{0x11, 'x', 'y', 0x22}));
  EXPECT_EQ(DLen(), 7);
}

// The caret never goes past the last byte, so typing at the end inserts before it.
TEST_F(InsertModeTest, AtTheLastByteTypingInsertsBeforeIt) {
  LoadBytes({0x11, 0x22});
  control->SetInsertMode(true);
  control->MoveCaretTo(3, false);
  Type("ef");
  EXPECT_EQ(Bytes(), (Bytes_{0x11, 0xEF, 0x22}));
  EXPECT_EQ(DLen(), 5);
}

// A selection is neither replaced nor moved: the byte goes in at the caret and the selection's
// offsets stay.
TEST_F(InsertModeTest, TypingWithASelectionInsertsAtTheCaretAndKeepsTheSelectedBytes) {
  LoadBytes({0x00, 0x11, 0x22, 0x33});
  control->SetOptions(AllQuindleOptions & ~OptionBit(hoAutoHideSelection));
  control->SetInsertMode(true);
  control->SetSelection(2, 3, false);
  Type("99");
  EXPECT_EQ(Bytes(), (Bytes_{0x99, 0x00, 0x11, 0x22, 0x33}));
  EXPECT_EQ(control->GetSelStart(), 2);
  EXPECT_EQ(control->GetSelLength(), 2);
}

TEST_F(InsertModeTest, InsertingFiresChangeThenCaret) {
  LoadBytes({0x00, 0x11});
  control->SetInsertMode(true);
  events.Clear();
  Type("1");
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"change", "caret"}));
  Type("2");
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"caret", "change"}));
}

struct TDeleteCase {
  const char* name;
  WORD key;
  int32_t dlen;
  int selFirst, selLast;  // -1: none
  Bytes_ after;
  int32_t dlenAfter;
};

TEST_F(InsertModeTest, DeleteAndBackspaceTakeOutTheByteAtOrBeforeTheCaretOrTheSelection) {
  const TDeleteCase cases[] = {
      {"Delete takes the caret byte", VK_DELETE, 3, -1, -1, {0x00, 0x22, 0x33}, 3},
      {"Delete from the second digit takes the same byte", VK_DELETE, 4, -1, -1, {0x00, 0x22, 0x33}, 3},
      {"Delete on the last byte leaves the caret on the new last byte", VK_DELETE, 7, -1, -1, {0x00, 0x11, 0x22}, 5},
      {"Backspace takes the byte before", VK_BACK, 5, -1, -1, {0x00, 0x22, 0x33}, 3},
      {"Backspace on the first byte does nothing", VK_BACK, 1, -1, -1, {0x00, 0x11, 0x22, 0x33}, 1},
      {"Delete takes the selection", VK_DELETE, 1, 1, 2, {0x00, 0x33}, 3},
      {"Backspace takes the selection", VK_BACK, 7, 1, 2, {0x00, 0x33}, 3},
  };
  for (const TDeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoadBytes({0x00, 0x11, 0x22, 0x33});
    control->SetInsertMode(true);
    control->CancelSelection(false);
    control->MoveCaretTo(c.dlen, false);
    if (c.selFirst >= 0) control->SetSelection(c.selFirst, c.selLast, false);
    Press(c.key);
    EXPECT_EQ(Bytes(), c.after);
    EXPECT_EQ(DLen(), c.dlenAfter);
    if (c.after.size() == 4) continue;
    control->Undo();
    EXPECT_EQ(Bytes(), (Bytes_{0x00, 0x11, 0x22, 0x33}));
    control->Redo();
    EXPECT_EQ(Bytes(), c.after);
  }
}

TEST_F(InsertModeTest, DeleteAndBackspaceDoNothingInOverwriteModeOrWithoutEditing) {
  for (bool insert : {false, true}) {
    LoadBytes({0x00, 0x11, 0x22});
    control->SetInsertMode(insert);
    control->SetOptions(insert ? AllQuindleOptions & ~OptionBit(hoEditing) : AllQuindleOptions);
    control->MoveCaretTo(3, false);
    events.Clear();
    Press(VK_DELETE);
    Press(VK_BACK);
    EXPECT_EQ(Bytes(), (Bytes_{0x00, 0x11, 0x22}));
    EXPECT_FALSE(control->CanUndo());
    EXPECT_TRUE(events.Take().empty());
  }
}

TEST_F(InsertModeTest, DeletingTheOnlyByteIsRefusedQuietlyAndLosesNothing) {
  LoadBytes({0x42});
  control->SetInsertMode(true);
  EXPECT_NO_THROW(control->DoDeleteKey());
  EXPECT_EQ(Bytes(), (Bytes_{0x42}));
  EXPECT_FALSE(control->CanUndo());
}

TEST_F(InsertModeTest, SwitchingBackToOverwriteTypesAsBefore) {
  LoadBytes({0x00, 0x11});
  control->SetInsertMode(true);
  Type("a");
  control->SetInsertMode(false);
  Type("b");  // the second digit of the new byte, overwritten as one more change
  EXPECT_EQ(Bytes(), (Bytes_{0xAB, 0x00, 0x11}));
  control->Undo();
  EXPECT_EQ(Bytes(), (Bytes_{0xA0, 0x00, 0x11}));
}

}  // namespace
