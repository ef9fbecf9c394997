// SPDX-License-Identifier: MIT
// Typing into the hex and character areas through the headless character delivery: what each
// area accepts, the caret advance, undo and redo of every keystroke with its caret positions,
// and the order of the events.
#include "tests/support/QuindleFixture.h"

#include "host/Backend.h"

#include <string>
#include <vector>

using namespace quindle;

namespace {

// Caret positions in these tests count half bytes from 1: byte i has its first digit at 2i + 1 and
// its second at 2i + 2. GetDLen and MoveCaretTo both use this count, so with 4 bytes the last
// position is 8.
class TypingTest : public QuindleTest {
 protected:
  // The control has to exist before the event log is attached to it. Each test loads its own bytes
  // afterwards.
  void SetUp() override {
    QuindleTest::SetUp();
    MakeControl();
    events.Attach(*control);
  }

  // Delivers characters alone, without the key down and key up that TypeKey adds.
  void Type(const std::string& text) {
    for (char c : text) DeliverChar(*control, c);
  }
  // Tab moves the input from the hex area to the character area. Only the key is delivered, no tab
  // character.
  void ToCharacterArea() {
    DeliverKeyDown(*control, VK_TAB, 0);
    DeliverKeyUp(*control, VK_TAB, 0);
  }
  int32_t DLen() { return control->GetDLen(); }
};

// Whole key presses: key down (no command for these keys), the character, key up.
TEST_F(TypingTest, OneThenFOnAZeroByteGivesHex1FAndAdvancesToTheNextByte) {
  LoadBytes({0x00, 0x00, 0x00});
  backend().TypeKey(*control, '1');
  EXPECT_EQ(Bytes()[0], 0x10);
  EXPECT_EQ(DLen(), 2);
  backend().TypeKey(*control, 'F', ssShift);
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{0x1F, 0x00, 0x00}));
  EXPECT_EQ(DLen(), 3);
  EXPECT_TRUE(Q::CaretHigh(*control));
  EXPECT_TRUE(Q::Modified(*control));
}

// No paint cycle is run between typing and reading the row, so the digits must already be on the
// screen. The hex area starts at column 10, after the address.
TEST_F(TypingTest, TypedDigitsAreShownAtOnce) {
  LoadBytes({0x00, 0x00, 0x00});
  Type("1F");
  EXPECT_EQ(RowTextAt(0).substr(10, 2), "1F");
}

TEST_F(TypingTest, AdvancePastTheBottomRowScrollsAndShowsTheTypedByte) {
  LoadCounting(100);               // seven rows, five visible
  control->MoveCaretTo(160, false);  // second digit of byte 79, the bottom row's last byte
  Type("7");
  // Byte 79 counts as 0x4F; the 7 replaces its low half. The caret goes on to 161, the first digit
  // of byte 80 in row 5, so the view scrolls by one row and byte 79 moves up to screen row 3, hex
  // column 15.
  EXPECT_EQ(Bytes()[79], 0x47);
  EXPECT_EQ(DLen(), 161);
  EXPECT_EQ(Q::TopRow(*control), 1);
  EXPECT_EQ(RowTextAt(3).substr(10 + 3 * 15, 2), "47");
  EXPECT_EQ(RowTextAt(4).substr(0, 8), "00000050");
}

TEST_F(TypingTest, SecondDigitReplacesOnlyTheLowHalf) {
  LoadBytes({0xAB, 0x00});
  control->MoveCaretTo(2, false);
  Type("5");
  EXPECT_EQ(Bytes()[0], 0xA5);
  EXPECT_EQ(DLen(), 3);
}

TEST_F(TypingTest, LowerAndUpperCaseLettersGiveTheSameHalfByte) {
  const char* digits = "0123456789abcdefABCDEF";
  for (const char* d = digits; *d; ++d) {
    SCOPED_TRACE(std::string(1, *d));
    LoadBytes({0x00});
    Type(std::string(1, *d));
    // Setting bit 0x20 folds upper case into lower case: 'F' becomes 'f', and 'f' - 'a' + 10 is
    // 15. Typed as the first digit it lands in the high half, giving 0xF0. This needs the caret
    // back at position 1 after each load.
    const int expected = *d <= '9' ? *d - '0' : (*d | 0x20) - 'a' + 10;
    EXPECT_EQ(Bytes()[0], expected << 4);
  }
}

TEST_F(TypingTest, HexAreaIgnoresEverythingButHexDigits) {
  LoadBytes({0x12, 0x34});
  for (char c : std::string("gG zZ\x01\x08\x09\x0d\x1b\x7f-.")) {
    // The trace shows the code as a number, since several of these characters cannot be printed.
    SCOPED_TRACE(static_cast<int>(static_cast<uint8_t>(c)));
    DeliverChar(*control, c);
  }
  DeliverChar(*control, static_cast<char>(200));
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{0x12, 0x34}));
  EXPECT_EQ(DLen(), 1);
  EXPECT_FALSE(control->CanUndo());
  EXPECT_FALSE(Q::Modified(*control));
  EXPECT_TRUE(events.Take().empty());
}

TEST_F(TypingTest, CharacterAreaWritesEveryCodeFrom32On) {
  LoadBytes({0, 0, 0, 0});
  ToCharacterArea();
  Type("A");
  // Where char is signed, 200 arrives as a negative value; the byte stored must still be 200.
  DeliverChar(*control, static_cast<char>(200));
  Type(" ");
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{0x41, 200, 0x20, 0x00}));
  EXPECT_EQ(DLen(), 7);  // one byte per character, the first-digit side kept
}

TEST_F(TypingTest, CharacterAreaIgnoresControlCharacters) {
  LoadBytes({0x55, 0x66});
  ToCharacterArea();
  // Drops whatever the load and the Tab key logged, so the last check speaks of the control
  // characters alone.
  events.Clear();
  for (char c : {'\x08', '\x09', '\x0d', '\x1b', '\x01', '\x1f'}) DeliverChar(*control, c);
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{0x55, 0x66}));
  EXPECT_EQ(DLen(), 1);
  EXPECT_FALSE(control->CanUndo());
  EXPECT_TRUE(events.Take().empty());
}

TEST_F(TypingTest, WithoutEditingNothingIsTyped) {
  LoadBytes({0x12, 0x34});
  control->SetOptions(AllQuindleOptions & ~OptionBit(hoEditing));
  Type("ab");
  ToCharacterArea();
  Type("xy");
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{0x12, 0x34}));
  EXPECT_EQ(DLen(), 1);
  EXPECT_FALSE(control->CanUndo());
  EXPECT_TRUE(events.Take().empty());
}

// With two bytes, 4 is the last position. The digits 1, 2 and 3 each replace the low half of byte
// 1, leaving 0x03. In the character area a step of two from 3 would pass the end, so the caret
// stops at 4 and 'B' overwrites 'A'.
TEST_F(TypingTest, AtTheEndEachKeystrokeOverwritesTheSamePlace) {
  LoadBytes({0x00, 0x00});
  control->MoveCaretTo(4, false);
  Type("123");
  EXPECT_EQ(Bytes()[1], 0x03);
  EXPECT_EQ(DLen(), 4);
  ToCharacterArea();
  control->MoveCaretTo(3, false);
  Type("AB");
  EXPECT_EQ(Bytes()[1], 'B');
  EXPECT_EQ(DLen(), 4);
}

TEST_F(TypingTest, UndoAndRedoOfTypedDigitsRestoreBytesAndCaretPositions) {
  LoadBytes({0x00, 0x11, 0x02, 0x33});
  control->MoveCaretTo(5, false);  // first digit of byte 2
  Type("57");
  ASSERT_EQ(Bytes()[2], 0x57);
  ASSERT_EQ(DLen(), 7);
  struct Step {
    bool undo;
    uint8_t byte;
    int32_t dlen;
  } steps[] = {{true, 0x52, 6}, {true, 0x02, 5}, {false, 0x52, 6}, {false, 0x57, 7}};
  for (const Step& s : steps) {
    EXPECT_TRUE(s.undo ? control->Undo() : control->Redo());
    EXPECT_EQ(Bytes()[2], s.byte);
    EXPECT_EQ(DLen(), s.dlen);
  }
  EXPECT_FALSE(control->CanRedo());
  control->Undo();
  control->Undo();
  EXPECT_FALSE(control->CanUndo());
  EXPECT_TRUE(Q::Modified(*control));  // undoing does not clear it
}

TEST_F(TypingTest, UndoAndRedoOfTypedCharactersRestoreBytesAndCaretPositions) {
  LoadBytes({0x00, 0x00, 0x00});
  ToCharacterArea();
  Type("xy");
  ASSERT_EQ(DLen(), 5);
  // One undo takes back a whole character and two caret positions, from 5 to 3.
  control->Undo();
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{'x', 0x00, 0x00}));
  EXPECT_EQ(DLen(), 3);
  control->Redo();
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{'x', 'y', 0x00}));
  EXPECT_EQ(DLen(), 5);
}

// The last case types at position 8 of 4 bytes, where the caret cannot advance, so no caret event
// is expected.
TEST_F(TypingTest, KeystrokeEventsComeSelectionThenCaretThenChange) {
  struct Case {
    const char* name;
    TQuindleOptions options;
    bool selection;
    int32_t dlen;
    std::vector<std::string> expected;
  } cases[] = {
      {"plain keystroke", AllQuindleOptions, false, 1, {"keypress", "caret", "change"}},
      {"keystroke removing the selection", AllQuindleOptions, true, 1, {"keypress", "selection", "caret", "change"}},
      {"selection kept without auto-hide", AllQuindleOptions & ~OptionBit(hoAutoHideSelection), true, 1,
       {"keypress", "caret", "change"}},
      {"keystroke on the last digit", AllQuindleOptions, false, 8, {"keypress", "change"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadBytes({0, 1, 2, 3});
    control->CancelSelection(false);  // a load keeps a selection that still fits
    control->SetOptions(c.options);
    // The handler writes into the same log as the other events, which fixes the place of the key
    // press in their order.
    control->OnKeyPress = [&](TObject*, char&) { events.Add("keypress"); };
    control->MoveCaretTo(c.dlen, false);
    if (c.selection) control->SetSelection(1, 2, false);
    events.Clear();
    Type("9");
    EXPECT_EQ(events.Take(), c.expected);
    // The selection survives the keystroke only if there was one and hoAutoHideSelection is off.
    EXPECT_EQ(Q::Selected(*control), c.selection && (c.options & OptionBit(hoAutoHideSelection)) == 0);
  }
}

TEST_F(TypingTest, OnChangeSeesTheNewByteAndTheAdvancedCaret) {
  LoadBytes({0x00, 0x00});
  std::vector<uint8_t> seenBytes;
  int32_t seenDLen = 0;
  // The state is copied during the event. A notification sent before the write or before the caret
  // move would leave 0x00 or position 1 here.
  control->SetOnChange([&](TObject*) {
    seenBytes = Bytes();
    seenDLen = control->GetDLen();
  });
  Type("c");
  EXPECT_EQ(seenBytes, (std::vector<uint8_t>{0xC0, 0x00}));
  EXPECT_EQ(seenDLen, 2);
}

TEST_F(TypingTest, HostCanSwallowACharacterInOnKeyPress) {
  LoadBytes({0x00});
  // The key comes by reference, so setting it to 0 takes the character away before it can be
  // written or recorded for undo.
  control->OnKeyPress = [](TObject*, char& key) { key = 0; };
  Type("7");
  EXPECT_EQ(Bytes()[0], 0x00);
  EXPECT_FALSE(control->CanUndo());
}

}  // namespace
