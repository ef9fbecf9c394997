// SPDX-License-Identifier: MIT
// The editing rules a control can switch on (empty data, the append position, exclusive
// selection, overwriting paste, double-click selection, byte steps of the arrows), alone and
// where they meet, and the editing faults around empty data and half-typed inserted bytes.
#include "tests/support/QuindleFixture.h"

#include "host/Backend.h"
#include "host/Clipbrd.h"

#include <functional>
#include <string>
#include <vector>

using namespace quindle;

namespace {

using Bytes_ = std::vector<uint8_t>;

// One keystroke: a key with its shift state, or text typed character by character.
struct Stroke {
  // Play treats a stroke with non-null text as typing and ignores key and shift. K therefore
  // leaves text null, and T leaves the key at 0.
  WORD key = 0;
  TShiftState shift = 0;
  const char* text = nullptr;
};
Stroke K(WORD key, TShiftState shift = 0) { return {key, shift, nullptr}; }
Stroke T(const char* text) { return {0, 0, text}; }

// Cells are 8 x 16 pixels; the hex area starts at 5 + 10 * 8 = 85, the character area at 469.
constexpr int kHexLeft = 85;
// The 10 address cells are followed by 16 bytes of three cells each, so the character area starts
// 58 cells in: 5 + 58 * 8 = 469.
constexpr int kChrLeft = 469;
// col is the byte's index within its row. The added 4 and 8 aim at the middle of an 8 x 16 cell,
// away from its borders: HexPoint(0, 2) is 85 + 48 + 4 = 137 across and 8 down, on the first digit
// of byte 2.
TPoint HexPoint(int screenRow, int col) { return {kHexLeft + 24 * col + 4, 16 * screenRow + 8}; }
TPoint ChrPoint(int screenRow, int col) { return {kChrLeft + 8 * col + 4, 16 * screenRow + 8}; }

// The rules a case switches on.
struct Rules {
  // The cases name these fields in designated initializers, which C++ accepts only in declaration
  // order, so moving a field here breaks the initializers that use it.
  bool allowEmpty = false;
  bool appendAtEnd = false;
  bool exclusive = false;
  bool pasteOverwrites = false;
  bool doubleClickSelects = false;
  bool arrowsStepBytes = false;
  bool insertMode = false;
};

// Gives the tests one control with an event recorder and drives it by simulated input. Keys and
// mouse actions go through the Deliver functions, with the backend's pointer and button state set
// to match for the mouse. Many tests run several cases on the same control, so each case has to
// set up again whatever state it depends on.
class EditRulesTest : public QuindleTest {
 protected:
  // The order matters: the base fixture comes first, and the recorder can attach only once
  // MakeControl has provided the control. The clipboard reset keeps text from an earlier test out
  // of the paste tests.
  void SetUp() override {
    QuindleTest::SetUp();
    MakeControl();
    backend().ClipboardReset();
    events.Attach(*control);
  }
  // Sets every rule, not just those a case names. Fields left out of the initializer are false, so
  // a rule from the previous case in a loop is switched off here.
  void Apply(const Rules& r) {
    control->SetAllowEmpty(r.allowEmpty);
    control->SetAppendAtEnd(r.appendAtEnd);
    control->SetExclusiveSelection(r.exclusive);
    control->SetPasteOverwrites(r.pasteOverwrites);
    control->SetDoubleClickSelects(r.doubleClickSelects);
    control->SetArrowsStepBytes(r.arrowsStepBytes);
    control->SetInsertMode(r.insertMode);
  }
  // Sends the key down and up but no character. Text has to go through Type, which in turn sends
  // characters without key events.
  void Press(WORD key, TShiftState shift = 0) {
    DeliverKeyDown(*control, key, shift);
    DeliverKeyUp(*control, key, shift);
  }
  void Type(const std::string& text) {
    for (char c : text) DeliverChar(*control, c);
  }
  void Play(const std::vector<Stroke>& strokes) {
    for (const Stroke& s : strokes) {
      if (s.text)
        Type(s.text);
      else
        Press(s.key, s.shift);
    }
  }
  // Leaves the button held so that DragTo can follow; a Release must end the gesture. The
  // backend's pointer is in screen coordinates while the delivered event carries client
  // coordinates, and both describe the same point.
  void Click(TPoint p, bool doubleClick = false) {
    backend().SetPointer(control->ClientToScreen(p));
    backend().SetButton(VK_LBUTTON, true);
    DeliverMouseDown(*control, mbLeft, 0, p.X, p.Y, doubleClick);
  }
  void DragTo(TPoint p) {
    backend().SetPointer(control->ClientToScreen(p));
    DeliverMouseMove(*control, ssLeft, p.X, p.Y);
  }
  // The button state is cleared before the event goes out, so a handler that asks the backend
  // during the mouse-up already sees the button released.
  void Release(TPoint p) {
    backend().SetPointer(control->ClientToScreen(p));
    backend().SetButton(VK_LBUTTON, false);
    DeliverMouseUp(*control, mbLeft, 0, p.X, p.Y);
  }
  void SetClipboardText(const std::string& text) {
    Clipboard().SetAsText(text);
  }
  // The selection as first..last, or "none".
  std::string Selection() {
    // Both ends are inclusive, so "0..0" is a selection of one byte. Equal ends therefore cannot
    // stand for an empty selection, and Selected has to be asked first.
    if (!Q::Selected(*control)) return "none";
    return std::to_string(Q::SelStart(*control)) + ".." + std::to_string(Q::SelEnd(*control));
  }
  // ASSERT_TRUE returns from this helper only, not from the calling test. That return also ends
  // the loop if Undo fails while CanUndo stays true.
  void UndoAll() {
    while (control->CanUndo()) ASSERT_TRUE(control->Undo());
  }
};

// ---- faults --------------------------------------------------------------------------------------

TEST_F(EditRulesTest, TypingIntoEmptyDataDoesNothingUnlessItMayBeEmpty) {
  // The control starts without any data, and the undo at the end of each pass brings it back to
  // zero bytes, so the second area starts from the same state as the first.
  for (const bool hexArea : {true, false}) {
    SCOPED_TRACE(hexArea ? "hex area" : "character area");
    control->SetAllowEmpty(false);
    events.Clear();
    Q::InHexArea(*control) = hexArea;
    EXPECT_NO_THROW(control->DoCharKey('a'));
    EXPECT_EQ(control->GetDataSize(), 0);
    EXPECT_FALSE(control->CanUndo());
    EXPECT_TRUE(events.Take().empty());

    control->SetAllowEmpty(true);
    control->DoCharKey('a');
    // In the hex area 'a' is a digit and fills the high half of a new byte, giving 0xA0 with a
    // zero low half. In the character area it is stored as the character itself.
    EXPECT_EQ(Bytes(), hexArea ? Bytes_{0xA0} : Bytes_{'a'});
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"change", "caret"}));
    ASSERT_TRUE(control->Undo());
    EXPECT_EQ(control->GetDataSize(), 0);
  }
}

TEST_F(EditRulesTest, CompletingAnInsertedByteGivesANewHistoryPosition) {
  // Without kept records (a limit of 0) the position is the history's base, renewed the same way.
  for (const int32_t limit : {10, 0}) {
    SCOPED_TRACE(limit);
    control->SetUndoLimit(limit);
    LoadBytes({0x11, 0x22});
    control->SetInsertMode(true);
    const uint64_t before = control->HistoryPosition();
    Type("a");
    // After one digit the inserted byte is still half-typed, and the second digit changes it in
    // place. The bytes differ between the two moments, so their history positions must differ too,
    // even though undo later treats both digits as one step.
    const uint64_t halfTyped = control->HistoryPosition();
    Type("b");
    ASSERT_EQ(Bytes(), (Bytes_{0xAB, 0x11, 0x22}));
    const uint64_t completed = control->HistoryPosition();
    EXPECT_NE(completed, halfTyped);
    EXPECT_NE(completed, before);
    // With a limit of 0 no record is kept, so there is no step to undo and only the changed
    // position can be checked.
    if (limit == 0) continue;
    ASSERT_TRUE(control->Undo());  // the whole byte goes in one step
    EXPECT_EQ(Bytes(), (Bytes_{0x11, 0x22}));
    // Undo and redo have to return to the very positions seen earlier, not to fresh ones, so that
    // equal positions go with equal states of the data.
    EXPECT_EQ(control->HistoryPosition(), before);
    ASSERT_TRUE(control->Redo());
    EXPECT_EQ(Bytes(), (Bytes_{0xAB, 0x11, 0x22}));
    EXPECT_EQ(control->HistoryPosition(), completed);
  }
}

TEST_F(EditRulesTest, AChangeAnOnChangeHandlerMakesEndsTheHalfTypedByte) {
  const Bytes_ original{0x11, 0x22, 0x33};
  LoadBytes(original);
  control->SetInsertMode(true);
  bool once = true;
  control->SetOnChange([&](TObject*) {
    if (!once) return;
    // Cleared before the deletion, so that if DeleteData raises OnChange in turn, the nested call
    // returns at once instead of deleting another byte.
    once = false;
    control->DeleteData(0, 1, true);  // takes the half-typed byte out again
  });
  // The 'a' inserts 0xA0 in front of 0x11, and the handler deletes it at once. The caret is still
  // on the second digit of byte 0, which is 0x11 again, so 'b' turns it into 0x1B. Had the control
  // still counted the byte as half-typed, 'b' would have been joined to an insertion that no
  // longer exists.
  Type("ab");  // the second digit goes over the byte now under the caret, as a change of its own
  EXPECT_EQ(Bytes(), (Bytes_{0x1B, 0x22, 0x33}));
  UndoAll();
  EXPECT_EQ(Bytes(), original);
}

TEST_F(EditRulesTest, DeleteAndBackspaceNeverRaiseFromAKeystroke) {
  // Each case would leave no data at all, which is the one result that depends on whether the data
  // may be empty.
  struct Case {
    const char* name;
    Bytes_ bytes;
    bool selectAll;
    int32_t caret;
    WORD key;
  } cases[] = {
      {"DeleteOnTheOnlyByte", {0x42}, false, 0, VK_DELETE},
      {"DeleteOfAWholeSelection", {1, 2, 3}, true, 1, VK_DELETE},
      {"BackspaceOfAWholeSelection", {1, 2, 3}, true, 2, VK_BACK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool allowEmpty : {false, true}) {
      LoadBytes(c.bytes);
      Apply({.allowEmpty = allowEmpty, .insertMode = true});
      control->SetOffset(c.caret);
      if (c.selectAll) control->SelectAll();
      EXPECT_NO_THROW(Press(c.key));
      // Without the rule the keystroke is refused quietly: no exception, the bytes as they were,
      // and no history entry that would make undo available for a change that never happened.
      if (!allowEmpty) {
        EXPECT_EQ(Bytes(), c.bytes);
        EXPECT_FALSE(control->CanUndo());
        continue;
      }
      EXPECT_EQ(control->GetDataSize(), 0);
      ASSERT_TRUE(control->Undo());
      EXPECT_EQ(Bytes(), c.bytes);
    }
  }
}

// The empty-data rule is not touched here, yet undo must still get back to zero bytes, because
// that was the state before the paste.
TEST_F(EditRulesTest, TheFirstPasteIntoAnEmptyControlUndoesAndRedoes) {
  SetClipboardText("abc");
  control->PasteFromClipboard();
  ASSERT_EQ(Bytes(), (Bytes_{'a', 'b', 'c'}));
  EXPECT_TRUE(control->Undo());
  EXPECT_EQ(control->GetDataSize(), 0);
  EXPECT_TRUE(control->Redo());
  EXPECT_EQ(Bytes(), (Bytes_{'a', 'b', 'c'}));
}

// ---- empty data ------------------------------------------------------------------------------

TEST_F(EditRulesTest, AnEmptyLoadGivesNoByteWhenDataMayBeEmpty) {
  // The rule has to be set before the load, since it decides what an empty load produces: zero
  // bytes with it, a single 0x00 without it.
  control->SetAllowEmpty(true);
  LoadBytes({});
  EXPECT_EQ(control->GetDataSize(), 0);
  EXPECT_EQ(control->GetLoadedSize(), 0);
  control->SetAllowEmpty(false);
  LoadBytes({});
  EXPECT_EQ(Bytes(), (Bytes_{0x00})) << "without the rule the empty load keeps its one byte";
}

TEST_F(EditRulesTest, EveryByteMayBeDeletedAndTheHistoryCrossesTheEmptyState) {
  // Four routes to the same empty state. The lambdas act on the fixture's control when called, so
  // each one works on the bytes loaded for its own pass.
  const std::vector<std::pair<const char*, std::function<void()>>> deletions = {
      {"DeleteData", [&] { control->DeleteData(0, 3, true); }},
      {"DeleteSelection", [&] { control->SelectAll(); control->DeleteSelection(true); }},
      {"Cut", [&] { control->SelectAll(); control->CutToClipboard(); }},
      {"SelData", [&] { control->SelectAll(); control->SetSelData(""); }},
  };
  for (const auto& [name, deletion] : deletions) {
    SCOPED_TRACE(name);
    LoadBytes({'A', 'B', 'C'});
    control->SetAllowEmpty(true);
    events.Clear();
    EXPECT_NO_THROW(deletion());
    EXPECT_EQ(control->GetDataSize(), 0);
    EXPECT_FALSE(Q::Selected(*control));
    EXPECT_EQ(control->GetOffset(), 0);
    ASSERT_TRUE(control->Undo());
    EXPECT_EQ(Bytes(), (Bytes_{'A', 'B', 'C'}));
    // Going through undo, redo and undo again enters the empty state a second time from the
    // history and leaves it again, so both directions are covered for every route.
    ASSERT_TRUE(control->Redo());
    EXPECT_EQ(control->GetDataSize(), 0);
    ASSERT_TRUE(control->Undo());
    EXPECT_EQ(Bytes(), (Bytes_{'A', 'B', 'C'}));
  }
}

TEST_F(EditRulesTest, EmptiedDataShowsAndAnswersAsEmpty) {
  LoadBytes({'A', 'B', 'C'});
  control->SetAllowEmpty(true);
  control->SetMarkChanges(true);
  // The bookmark is set with the caret on byte 2, a place that no longer exists once the data is
  // emptied. Going to it later must end at offset 0.
  control->SetOffset(2);
  control->SetBookmark(3);
  Focus();
  control->DeleteData(0, 3, true);
  backend().ProcessPaints();
  // 74 cells are the whole row: 10 for the address, 48 for the hex digits and 16 for the
  // characters. Even the address is blank when there is no data.
  EXPECT_EQ(RowTextAt(0), std::string(74, ' '));

  control->SelectAll();
  EXPECT_FALSE(Q::Selected(*control));
  EXPECT_FALSE(control->SearchText("A", false));
  EXPECT_FALSE(control->FindHex("41", {}).Found());
  TStringList lines;
  control->GetEditorText(&lines, true, false);
  EXPECT_EQ(lines.Count(), 0);
  // With nothing selected, copying must leave the clipboard alone. The paste at the end of this
  // test relies on this text still being there.
  SetClipboardText("keep");
  control->CopyToClipboard();
  EXPECT_EQ(Clipboard().GetAsText(), "keep");
  control->GotoBookmark(3);
  EXPECT_EQ(control->GetOffset(), 0);
  EXPECT_FALSE(control->IsByteChanged(0));
  uint8_t out = 0x77;
  EXPECT_EQ(control->SaveToBuffer(&out, 1), 0);

  // The keyboard still pastes, undoes and types the first byte.
  Press('Z', ssCtrl);
  EXPECT_EQ(Bytes(), (Bytes_{'A', 'B', 'C'}));
  Press('Y', ssCtrl);
  EXPECT_EQ(control->GetDataSize(), 0);
  // Both digits go into a single new byte, 0x12, although the control is in its empty state when
  // the first one arrives.
  Type("12");
  EXPECT_EQ(Bytes(), (Bytes_{0x12}));
  ASSERT_TRUE(control->Undo()) << "the typed byte is one change";
  EXPECT_EQ(control->GetDataSize(), 0);
  Press('V', ssCtrl);
  EXPECT_EQ(Bytes(), (Bytes_{'k', 'e', 'e', 'p'}));
}

// ---- the append position, byte steps and exclusive selection as key sequences ------------------

struct KeyCase {
  // Also used as the suffix of the generated test's name, so it must be unique and made of letters
  // and digits only.
  const char* name;
  Rules rules;
  std::vector<Stroke> strokes;
  Bytes_ bytes;
  // The caret as a digit position counted from 1: byte n has its first digit at 2n + 1 and its
  // second at 2n + 2. Behind four bytes the append position is 9, and behind forty it is 81. A
  // step in the character area moves it by two.
  int64_t dlen;
  std::string selection;
};

// Cases that expect 40 bytes run on these (three rows), the others on 41 42 43 44.
const Bytes_ kForty = [] {
  Bytes_ b;
  for (int i = 0; i < 40; ++i) b.push_back(static_cast<uint8_t>(i < 4 ? 0x41 + i : i));
  return b;
}();

class KeySequenceTest : public EditRulesTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeySequenceTest, LeavesTheBytesCaretAndSelection) {
  const KeyCase& c = GetParam();
  // The starting data is chosen by the size of the expected result, so a case on the four bytes
  // must not end with exactly 40, and a case on the forty must keep that size.
  LoadBytes(c.bytes.size() == kForty.size() ? kForty : Bytes_{0x41, 0x42, 0x43, 0x44});
  Apply(c.rules);
  Play(c.strokes);
  EXPECT_EQ(Bytes(), c.bytes);
  EXPECT_EQ(control->GetDLen(), c.dlen);
  EXPECT_EQ(Selection(), c.selection);
}
constexpr Rules kAppend{.appendAtEnd = true};
constexpr Rules kAppendInsert{.appendAtEnd = true, .insertMode = true};
constexpr Rules kExclusive{.exclusive = true};
constexpr Rules kExclusiveAppend{.appendAtEnd = true, .exclusive = true};
constexpr Rules kBytes{.arrowsStepBytes = true};

// With the append rule off, Ctrl+End lands on the last byte's first digit, position 7. Typing
// "1234" there gives 0x14, then 0x12, 0x13 and 0x14, because the caret stays on the second digit,
// 8. With the rule on it lands on 9, so the same text adds two bytes and ends on 13. In the
// exclusive cases the higher of anchor and caret is left out: anchor 1 and caret 0 select "0..0".
const KeyCase kKeyCases[] = {
    // the append position
    {"RuleOffCtrlEndTypesOverTheLastByte", {}, {K(VK_END, ssCtrl), T("1234")}, {0x41, 0x42, 0x43, 0x14}, 8, "none"},
    {"CtrlEndAppendsInOverwriteMode", kAppend, {K(VK_END, ssCtrl), T("1234")}, {0x41, 0x42, 0x43, 0x44, 0x12, 0x34}, 13, "none"},
    {"CtrlEndAppendsInInsertMode", kAppendInsert, {K(VK_END, ssCtrl), T("1234")}, {0x41, 0x42, 0x43, 0x44, 0x12, 0x34}, 13, "none"},
    {"InsertBeforeTheLastByteStillInserts", kAppendInsert, {K(VK_END, ssCtrl), K(VK_LEFT), K(VK_LEFT), T("12")},
     {0x41, 0x42, 0x43, 0x12, 0x44}, 9, "none"},
    {"RightFromTheLastByteReachesTheAppendPosition", kAppend, {K(VK_END, ssCtrl), K(VK_LEFT), K(VK_LEFT), K(VK_RIGHT), K(VK_RIGHT), T("5")},
     {0x41, 0x42, 0x43, 0x44, 0x50}, 10, "none"},
    {"EndOfTheLastRowIsTheAppendPosition", kAppend, {K(VK_END)}, {0x41, 0x42, 0x43, 0x44}, 9, "none"},
    {"CharacterAreaAppends", kAppend, {K(VK_TAB), K(VK_END, ssCtrl), T("xy")}, {0x41, 0x42, 0x43, 0x44, 'x', 'y'}, 13, "none"},
    {"OverwritingTheLastCharacterMovesToTheAppendPosition", kAppend, {K(VK_TAB), K(VK_END, ssCtrl), K(VK_LEFT), T("z")},
     {0x41, 0x42, 0x43, 'z'}, 9, "none"},
    {"BackspaceAtTheAppendPositionKeepsTheCaretThere", kAppendInsert, {K(VK_END, ssCtrl), K(VK_BACK)}, {0x41, 0x42, 0x43}, 7, "none"},
    {"DeleteAtTheAppendPositionDeletesNothing", kAppendInsert, {K(VK_END, ssCtrl), K(VK_DELETE)}, {0x41, 0x42, 0x43, 0x44}, 9, "none"},
    // byte steps in the hex area
    {"RightStepsAWholeByte", kBytes, {K(VK_RIGHT)}, {0x41, 0x42, 0x43, 0x44}, 3, "none"},
    {"RightFromASecondDigitGoesToTheNextByte", kBytes, {T("1"), K(VK_RIGHT)}, {0x11, 0x42, 0x43, 0x44}, 3, "none"},
    {"LeftStepsAWholeByte", kBytes, {K(VK_RIGHT), K(VK_RIGHT), K(VK_LEFT)}, {0x41, 0x42, 0x43, 0x44}, 3, "none"},
    {"TypingStillStepsDigitByDigit", kBytes, {T("123")}, {0x12, 0x32, 0x43, 0x44}, 4, "none"},
    {"RightStopsOnTheLastBytesFirstDigit", kBytes, {K(VK_END, ssCtrl), K(VK_RIGHT)}, {0x41, 0x42, 0x43, 0x44}, 7, "none"},
    {"RightReachesTheAppendPosition", {.appendAtEnd = true, .arrowsStepBytes = true}, {K(VK_END, ssCtrl), K(VK_LEFT), K(VK_RIGHT)},
     {0x41, 0x42, 0x43, 0x44}, 9, "none"},
    {"CharacterAreaStepsAsBefore", kBytes, {K(VK_TAB), K(VK_RIGHT)}, {0x41, 0x42, 0x43, 0x44}, 3, "none"},
    {"ShiftRightSelectsTheBytesItSteps", kBytes, {K(VK_RIGHT, ssShift)}, {0x41, 0x42, 0x43, 0x44}, 3, "0..1"},
    // exclusive selection
    {"RuleOffShiftDownSelectsSeventeenBytes", {}, {K(VK_DOWN, ssShift)}, kForty, 33, "0..16"},
    {"ShiftDownSelectsSixteenBytes", kExclusive, {K(VK_DOWN, ssShift)}, kForty, 33, "0..15"},
    {"ShiftRightInTheCharacterAreaSelectsOneByte", kExclusive, {K(VK_TAB), K(VK_RIGHT, ssShift)}, kForty, 3, "0..0"},
    {"BackToTheAnchorSelectsNothing", kExclusive, {K(VK_TAB), K(VK_RIGHT, ssShift), K(VK_LEFT, ssShift)}, kForty, 1, "none"},
    {"ShiftLeftSelectsTheBytesBeforeTheCaret", kExclusive,
     {K(VK_TAB), K(VK_RIGHT), K(VK_RIGHT), K(VK_RIGHT), K(VK_LEFT, ssShift), K(VK_LEFT, ssShift)}, kForty, 3, "1..2"},
    {"CrossingTheAnchorTurnsTheSelection", kExclusive,
     {K(VK_TAB), K(VK_RIGHT), K(VK_RIGHT, ssShift), K(VK_RIGHT, ssShift), K(VK_LEFT, ssShift), K(VK_LEFT, ssShift), K(VK_LEFT, ssShift)},
     kForty, 1, "0..0"},
    {"ShiftCtrlEndLeavesTheLastByteOutWithoutAnAppendPosition", kExclusive, {K(VK_END, ssCtrl | ssShift)}, kForty, 79, "0..38"},
    {"ShiftCtrlEndToTheAppendPositionSelectsEverything", kExclusiveAppend, {K(VK_END, ssCtrl | ssShift)}, kForty, 81, "0..39"},
    {"ShiftEndToTheAppendPositionSelectsTheRestOfTheRow", kExclusiveAppend,
     {K(VK_DOWN), K(VK_DOWN), K(VK_END, ssShift)}, kForty, 81, "32..39"},
};

INSTANTIATE_TEST_SUITE_P(Cases, KeySequenceTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditRulesTest, AnExclusiveShiftMoveChangesTheSelectionBeforeTheCaretMoves) {
  // Tab moves to the character area, where one arrow key steps a whole byte. The events are
  // cleared afterwards so that only the shifted moves are compared.
  LoadCounting(8);
  control->SetExclusiveSelection(true);
  Press(VK_TAB);
  events.Clear();
  Press(VK_RIGHT, ssShift);
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"selection", "caret"}));
  Press(VK_LEFT, ssShift);  // back at the anchor: the selection goes
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"selection", "caret"}));
  EXPECT_EQ(Selection(), "none");
  Press(VK_LEFT, ssShift);  // at the start nothing moves and nothing is selected
  EXPECT_TRUE(events.Take().empty());
  EXPECT_EQ(Selection(), "none");
}

TEST_F(EditRulesTest, TheCaretAtTheAppendPositionDrawsAnEmptyCell) {
  LoadBytes({0x41, 0x42, 0x43, 0x44});
  control->SetAppendAtEnd(true);
  Focus();
  Press(VK_END, ssCtrl);
  backend().ProcessPaints();
  // Hex cell of byte 4 (address 10 cells, three cells a byte) and its character cell.
  const THeadlessPixel hex = CellAt(10 + 3 * 4, 0);
  const THeadlessPixel chr = CellAt(10 + 48 + 4, 0);
  EXPECT_FALSE(hex.HasChar && hex.Char != ' ');
  EXPECT_EQ(chr.Char, ' ');
  EXPECT_EQ(chr.Back, control->GetColors()->GetCaretColor(0)) << "the caret's cell in the other area";
  // Offset 4 is valid only while the rule is on, so switching it off has to move the caret.
  control->SetAppendAtEnd(false);
  EXPECT_EQ(control->GetOffset(), 3) << "switched off, the caret comes back onto the last byte";
}

TEST_F(EditRulesTest, TheAppendPositionFollowsTheRowWidth) {
  struct Case {
    const char* name;
    int32_t size;
    std::vector<Stroke> strokes;
    int32_t offset;
  } cases[] = {
      {"EndOfTheLastRow", 12, {K(VK_DOWN), K(VK_END)}, 12},
      {"EndOfAFullRowBeforeTheAppendRow", 16, {K(VK_DOWN), K(VK_END)}, 15},
      {"DownOntoTheAppendRow", 16, {K(VK_DOWN), K(VK_DOWN)}, 16},
      {"EndOnTheAppendRowStays", 16, {K(VK_END, ssCtrl), K(VK_END)}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadCounting(c.size);
    control->SetBytesPerRow(8);
    control->SetAppendAtEnd(true);
    Play(c.strokes);
    EXPECT_EQ(control->GetOffset(), c.offset);
    Type("7");
    // At the append position the 7 opens a new byte, 0x70, and the data grows by one. At offset 15
    // it replaces the second digit of 0x0F, giving 0x07 with the size unchanged.
    EXPECT_EQ(control->GetDataSize(), c.offset == c.size ? c.size + 1 : c.size);
    // End leaves the caret on a byte's second digit.
    EXPECT_EQ(Bytes()[static_cast<size_t>(c.offset)], c.offset == c.size ? 0x70 : (c.offset & 0xF0) | 0x07);
  }
}

TEST_F(EditRulesTest, EmptyDataWithAnAppendPositionTypesAndUndoesItsBytes) {
  // The rules go on before the load; otherwise the empty load would leave one 0x00 byte and the
  // typed bytes would not start from nothing.
  Apply({.allowEmpty = true, .appendAtEnd = true});
  LoadBytes({});
  Type("1234");
  EXPECT_EQ(Bytes(), (Bytes_{0x12, 0x34}));
  EXPECT_EQ(control->GetOffset(), 2);
  UndoAll();
  EXPECT_EQ(control->GetDataSize(), 0);
  EXPECT_EQ(control->GetOffset(), 0);
  while (control->CanRedo()) ASSERT_TRUE(control->Redo());
  EXPECT_EQ(Bytes(), (Bytes_{0x12, 0x34}));
}

// ---- mouse ---------------------------------------------------------------------------------------

TEST_F(EditRulesTest, DragsSelectUpToTheCaretByteExclusively) {
  struct Case {
    const char* name;
    bool append;
    TPoint from;
    TPoint to;
    std::string selection;
  } cases[] = {
      {"Forward", false, HexPoint(0, 2), HexPoint(0, 5), "2..4"},
      {"Backward", false, HexPoint(0, 5), HexPoint(0, 2), "2..4"},
      {"BackToTheAnchor", false, HexPoint(0, 5), HexPoint(0, 5), "none"},
      {"ToTheAppendPosition", true, ChrPoint(1, 2), ChrPoint(2, 8), "18..39"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadCounting(40);
    Apply({.appendAtEnd = c.append, .exclusive = true});
    Click(c.from);
    // The detour over byte 9 makes the selection too large, or puts it on the other side of the
    // anchor, before the final move. The result must depend only on the anchor and the last
    // position.
    DragTo(HexPoint(0, 9));
    DragTo(c.to);
    Release(c.to);
    EXPECT_EQ(Selection(), c.selection);
  }
  control->SetSelection(2, 5, true);
  EXPECT_EQ(Selection(), "2..5") << "the programming interface selects both ends";
}

TEST_F(EditRulesTest, DoubleClickSelectsTheByteOrThePrintableRun) {
  // The printable runs are 1..5, which includes the space, then 7 alone and 9..10. The bytes 0x00
  // and 0x7F separate them.
  const Bytes_ bytes{0x01, 'H', 'i', ' ', 't', 'o', 0x00, 'x', 0x7F, 'y', 'z'};
  struct Case {
    const char* name;
    bool rule;
    TPoint point;
    std::string selection;
  } cases[] = {
      {"HexAreaSelectsTheByte", true, HexPoint(0, 2), "2..2"},
      {"CharacterAreaSelectsThePrintableRun", true, ChrPoint(0, 4), "1..5"},
      {"RunAtTheEndOfTheData", true, ChrPoint(0, 10), "9..10"},
      {"NonPrintableByteAlone", true, ChrPoint(0, 8), "8..8"},
      {"PastTheDataNothing", true, ChrPoint(0, 12), "none"},
      {"RuleOff", false, ChrPoint(0, 4), "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadBytes(bytes);
    // The control is shared by the cases, so a selection left by the previous one would otherwise
    // show up in those that expect "none".
    control->CancelSelection(false);
    control->SetDoubleClickSelects(c.rule);
    // A full click comes before the double click, in the order a real mouse delivers them. The
    // small drag that follows, with the button still down, must not change what the double click
    // selected.
    Click(c.point);
    Release(c.point);
    Click(c.point, true);
    DragTo(HexPoint(0, 0));
    Release(c.point);
    EXPECT_EQ(Selection(), c.selection);
  }
}

// ---- paste ---------------------------------------------------------------------------------------

TEST_F(EditRulesTest, PasteOverwritesInOverwriteModeAsOneChange) {
  struct Case {
    const char* name;
    Rules rules;
    std::string selection;  // "" for none, else first..last as two digits
    std::string clip;
    std::string bytes;
    int32_t caret;
  } cases[] = {
      {"OverTheBytesFromTheCaret", {.pasteOverwrites = true}, "", "xy", "AxyD", 3},
      {"GrowingPastTheEnd", {.pasteOverwrites = true}, "", "xyz12", "Axyz12", 5},
      {"OverTheSelectionsStart", {.pasteOverwrites = true}, "23", "xyz", "ABxyz", 4},
      {"InsertModeInserts", {.pasteOverwrites = true, .insertMode = true}, "", "xy", "AxyBCD", 1},
      {"RuleOffInserts", {}, "", "xy", "AxyBCD", 1},
      {"BehindTheEndIsTheAppendPosition", {.appendAtEnd = true, .pasteOverwrites = true}, "", "xyz", "Axyz", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadBytes({'A', 'B', 'C', 'D'});
    control->CancelSelection(false);
    Apply(c.rules);
    control->SetOffset(1);
    // The digits become inclusive ends, so "23" selects bytes 2 and 3. The paste then starts at 2
    // instead of at the caret's earlier offset 1.
    if (!c.selection.empty()) control->SetSelection(c.selection[0] - '0', c.selection[1] - '0', true);
    SetClipboardText(c.clip);
    events.Clear();
    Press('V', ssCtrl);
    EXPECT_EQ(Bytes(), Bytes_(c.bytes.begin(), c.bytes.end()));
    EXPECT_EQ(control->GetOffset(), c.caret);
    const std::vector<std::string> fired = events.Take();
    ASSERT_FALSE(fired.empty());
    EXPECT_EQ(fired.front(), "change");
    // One undo must restore everything and leave the history empty, also when the paste both
    // replaced bytes and made the data longer.
    ASSERT_TRUE(control->Undo());
    EXPECT_EQ(Bytes(), (Bytes_{'A', 'B', 'C', 'D'}));
    EXPECT_FALSE(control->CanUndo());
  }
}

}  // namespace
