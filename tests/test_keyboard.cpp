// SPDX-License-Identifier: MIT
// Keyboard commands driven through the headless input delivery: the key tables with the options
// on and off, the Ctrl+K / Ctrl+Q prefix machine, bookmarks, page and scroll keys (small windows
// included), Home/End and the named caret moves.
#include "tests/support/QuindleFixture.h"

#include "host/Backend.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace quindle;

namespace {

// Option masks for the tables below. kAll has hoAutoHideSelection on, so every set derived from it
// keeps that behaviour unless the bit is taken out, as only kNoAutoHide does. kNoCaret clears
// hoEditing together with hoShowCaret, so its rows describe both options being off at once.
constexpr TQuindleOptions kAll = AllQuindleOptions;
constexpr TQuindleOptions kNoCaret = kAll & ~OptionBit(hoShowCaret) & ~OptionBit(hoEditing);
constexpr TQuindleOptions kNoSelect = kAll & ~OptionBit(hoAllowSelect);
constexpr TQuindleOptions kNoAutoHide = kAll & ~OptionBit(hoAutoHideSelection);

// Key delivery for any window size.
class KeyInputTest : public QuindleTest {
 protected:
  // One key press as the platform delivers it: key down, its character if it makes one, key up.
  void Press(WORD key, TShiftState shift = 0) {
    // The order matters because the command runs on key down and the prefix machine and typing run
    // on the character that follows. CharacterOfKey gives 0 for a key without a character, and
    // then no character is delivered.
    DeliverKeyDown(*control, key, shift);
    if (char c = CharacterOfKey(key, shift)) DeliverChar(*control, c);
    DeliverKeyUp(*control, key, shift);
  }
  // Sends bare characters with no key down or key up around them. Control codes such as \x0b
  // therefore reach the prefix machine directly, and no Ctrl key command can run beside them.
  void Chars(const std::string& text) {
    for (char c : text) DeliverChar(*control, c);
  }

  // 100 bytes (seven rows, the last one short), the caret on the first digit of byte 20 in the
  // hex area, the view starting at row 1, no selection, no events recorded.
  void StartInTheMiddle(TQuindleOptions options = kAll) {
    // The load comes first because the offset and the top row refer to its data. Seven rows in a
    // five-row window give a last top row of 2, so starting at row 1 leaves one row of scrolling
    // each way: Ctrl+Up ends at 0 and Ctrl+Down at 2.
    LoadCounting(100);
    control->SetOffset(20);
    control->SetTopRow(1);
    control->SetOptions(options);
    // Cleared last, so that events fired by the set-up calls above are not counted against the key
    // under test.
    events.Clear();
  }

  // Caret position counted in hex digits from 1: byte n has its first digit at 2n + 1 and its
  // second at 2n + 2. Byte 20 gives 41 and 42, and 100 bytes end at 200. One row is 32 positions,
  // so moving up from 41 gives 9.
  int32_t DLen() { return control->GetDLen(); }
  int32_t Top() { return Q::TopRow(*control); }
};

// Adds a ready control to the key helpers. Tests that need another window size derive from
// KeyInputTest instead and call MakeControl themselves.
class KeyboardTest : public KeyInputTest {
 protected:
  void SetUp() override {
    KeyInputTest::SetUp();
    MakeControl();  // 640 x 80: five whole rows
    // Attached after MakeControl because the recorder hooks into the control that call creates. A
    // test that builds its own control has no recorder attached unless it does this too.
    events.Attach(*control);
  }
};

using TinyWindowTest = KeyInputTest;

// ---- the key tables --------------------------------------------------------------------------

struct KeyCase {
  const char* name;
  // Set before the key is pressed. The same key appears under several option sets because it may
  // scroll, move or select depending on them: Down gives DLen 73 under kAll, but only scrolls to
  // row 2 under kNoCaret.
  TQuindleOptions options;
  WORD key;
  TShiftState shift;
  // Which digit the caret lands on depends on the key. End goes to the second digit of the row's
  // last byte, 2 * 31 + 2 = 64, while Ctrl+End goes to the first digit of the last byte, 2 * 99 +
  // 1 = 199.
  int32_t dlen;  // caret afterwards
  // Page keys are cut short by the ends of the data. From top row 1, Page Down can only reach 7 -
  // 5 = 2, so the caret also moves one row, from 41 to 73, and keeps its place on the screen.
  int32_t top;   // first visible row afterwards
  bool inHexArea;
  bool selected;
  // Byte offsets, both ends included, with the starting byte part of the range in either
  // direction: Shift+Up from byte 20 gives 4..20 and Shift+Down gives 20..36. Rows with selected
  // false hold 0, 0 as filler that is not compared.
  int32_t selStart, selEnd;
};

// From byte 20 (DLen 41, row 1, column 4), view at row 1 of seven, five rows visible.
const KeyCase kKeyCases[] = {
    {"UpMovesOneRowAndTheViewFollows", kAll, VK_UP, 0, 9, 0, true, false, 0, 0},
    {"ShiftUpSelectsUpwards", kAll, VK_UP, ssShift, 9, 0, true, true, 4, 20},
    {"UpWithoutCaretScrollsTheViewOnly", kNoCaret, VK_UP, 0, 41, 0, true, false, 0, 0},
    {"ShiftUpWithoutCaretScrollsAndSelectsNothing", kNoCaret, VK_UP, ssShift, 41, 0, true, false, 0, 0},
    {"ShiftUpWithoutAllowSelectMovesOnly", kNoSelect, VK_UP, ssShift, 9, 0, true, false, 0, 0},
    {"DownMovesOneRow", kAll, VK_DOWN, 0, 73, 1, true, false, 0, 0},
    {"ShiftDownSelectsDownwards", kAll, VK_DOWN, ssShift, 73, 1, true, true, 20, 36},
    {"DownWithoutCaretScrollsTheViewOnly", kNoCaret, VK_DOWN, 0, 41, 2, true, false, 0, 0},
    {"LeftStepsOneDigit", kAll, VK_LEFT, 0, 40, 1, true, false, 0, 0},
    {"ShiftLeftSelectsTheBytePassed", kAll, VK_LEFT, ssShift, 40, 1, true, true, 19, 20},
    {"LeftWithoutCaretDoesNothing", kNoCaret, VK_LEFT, 0, 41, 1, true, false, 0, 0},
    {"RightStepsOneDigit", kAll, VK_RIGHT, 0, 42, 1, true, false, 0, 0},
    {"ShiftRightSelectsTheCaretByte", kAll, VK_RIGHT, ssShift, 42, 1, true, true, 20, 20},
    {"ShiftRightWithoutAllowSelectMovesOnly", kNoSelect, VK_RIGHT, ssShift, 42, 1, true, false, 0, 0},
    {"RightWithoutCaretDoesNothing", kNoCaret, VK_RIGHT, 0, 41, 1, true, false, 0, 0},
    {"HomeGoesToTheRowStart", kAll, VK_HOME, 0, 33, 1, true, false, 0, 0},
    {"ShiftHomeSelectsToTheRowStart", kAll, VK_HOME, ssShift, 33, 1, true, true, 16, 20},
    {"HomeWithoutCaretGoesToTheDataStart", kNoCaret, VK_HOME, 0, 1, 0, true, false, 0, 0},
    {"ShiftHomeWithoutCaretSelectsNothing", kNoCaret, VK_HOME, ssShift, 1, 0, true, false, 0, 0},
    {"EndGoesToTheRowEnd", kAll, VK_END, 0, 64, 1, true, false, 0, 0},
    {"ShiftEndSelectsToTheRowEnd", kAll, VK_END, ssShift, 64, 1, true, true, 20, 31},
    {"EndWithoutCaretGoesToTheLastByte", kNoCaret, VK_END, 0, 199, 2, true, false, 0, 0},
    {"PageUpKeepsTheScreenRowAndStopsAtTheTop", kAll, VK_PRIOR, 0, 9, 0, true, false, 0, 0},
    {"ShiftPageUpSelects", kAll, VK_PRIOR, ssShift, 9, 0, true, true, 4, 20},
    {"PageUpWithoutCaretMovesItUnseen", kNoCaret, VK_PRIOR, 0, 9, 0, true, false, 0, 0},
    {"ShiftPageUpWithoutCaretSelectsNothing", kNoCaret, VK_PRIOR, ssShift, 9, 0, true, false, 0, 0},
    {"ShiftPageUpWithoutAllowSelectSelectsNothing", kNoSelect, VK_PRIOR, ssShift, 9, 0, true, false, 0, 0},
    {"PageDownStopsWithTheLastRowAtTheBottom", kAll, VK_NEXT, 0, 73, 2, true, false, 0, 0},
    {"ShiftPageDownSelects", kAll, VK_NEXT, ssShift, 73, 2, true, true, 20, 36},
    {"PageDownWithoutCaretMovesItUnseen", kNoCaret, VK_NEXT, 0, 73, 2, true, false, 0, 0},
    {"CtrlHomeGoesToTheFirstByte", kAll, VK_HOME, ssCtrl, 1, 0, true, false, 0, 0},
    {"CtrlPageUpGoesToTheFirstByte", kAll, VK_PRIOR, ssCtrl, 1, 0, true, false, 0, 0},
    {"CtrlShiftHomeSelectsToTheStart", kAll, VK_HOME, ssCtrl | ssShift, 1, 0, true, true, 0, 20},
    {"CtrlShiftHomeWithoutCaretSelectsNothing", kNoCaret, VK_HOME, ssCtrl | ssShift, 1, 0, true, false, 0, 0},
    {"CtrlEndGoesToTheLastByte", kAll, VK_END, ssCtrl, 199, 2, true, false, 0, 0},
    {"CtrlPageDownGoesToTheLastByte", kAll, VK_NEXT, ssCtrl, 199, 2, true, false, 0, 0},
    {"CtrlShiftEndSelectsToTheEnd", kAll, VK_END, ssCtrl | ssShift, 199, 2, true, true, 20, 99},
    {"CtrlShiftEndWithoutAllowSelectSelectsNothing", kNoSelect, VK_END, ssCtrl | ssShift, 199, 2, true, false, 0, 0},
    {"CtrlUpScrollsAndTheCaretStays", kAll, VK_UP, ssCtrl, 41, 0, true, false, 0, 0},
    {"CtrlShiftUpScrollsLikeCtrlUp", kAll, VK_UP, ssCtrl | ssShift, 41, 0, true, false, 0, 0},
    {"CtrlDownDragsTheCaretAlong", kAll, VK_DOWN, ssCtrl, 73, 2, true, false, 0, 0},
    {"CtrlDownWithoutCaretDragsItUnseen", kNoCaret, VK_DOWN, ssCtrl, 73, 2, true, false, 0, 0},
    {"CtrlLeftStepsOneByte", kAll, VK_LEFT, ssCtrl, 39, 1, true, false, 0, 0},
    {"CtrlRightStepsOneByte", kAll, VK_RIGHT, ssCtrl, 43, 1, true, false, 0, 0},
    {"CtrlShiftRightStepsWithoutSelecting", kAll, VK_RIGHT, ssCtrl | ssShift, 43, 1, true, false, 0, 0},
    {"CtrlRightWithoutCaretStillSteps", kNoCaret, VK_RIGHT, ssCtrl, 43, 1, true, false, 0, 0},
    {"TabSwitchesToTheCharacterArea", kAll, VK_TAB, 0, 41, 1, false, false, 0, 0},
    {"ShiftTabSwitchesLikeTab", kAll, VK_TAB, ssShift, 41, 1, false, false, 0, 0},
    {"TabWithoutCaretStillSwitches", kNoCaret, VK_TAB, 0, 41, 1, false, false, 0, 0},
    {"CtrlASelectsAll", kAll, 'A', ssCtrl, 41, 1, true, true, 0, 99},
    {"CtrlShiftASelectsAll", kAll, 'A', ssCtrl | ssShift, 41, 1, true, true, 0, 99},
    {"CtrlAWithoutAllowSelectSelectsAll", kNoSelect, 'A', ssCtrl, 41, 1, true, true, 0, 99},
    {"CtrlAWithoutCaretSelectsAll", kNoCaret, 'A', ssCtrl, 41, 1, true, true, 0, 99},
    {"ShiftDownWithoutCaretScrollsAndSelectsNothing", kNoCaret, VK_DOWN, ssShift, 41, 2, true, false, 0, 0},
    {"ShiftEndWithoutCaretGoesToTheLastByteSelectingNothing", kNoCaret, VK_END, ssShift, 199, 2, true, false, 0, 0},
    {"ShiftPageDownWithoutCaretSelectsNothing", kNoCaret, VK_NEXT, ssShift, 73, 2, true, false, 0, 0},
    {"CtrlEndWithoutCaretMovesItUnseen", kNoCaret, VK_END, ssCtrl, 199, 2, true, false, 0, 0},
    {"CtrlShiftEndWithoutCaretSelectsNothing", kNoCaret, VK_END, ssCtrl | ssShift, 199, 2, true, false, 0, 0},
    {"CtrlUpWithoutCaretScrollsLikeWithIt", kNoCaret, VK_UP, ssCtrl, 41, 0, true, false, 0, 0},
    {"CtrlLeftWithoutCaretStillSteps", kNoCaret, VK_LEFT, ssCtrl, 39, 1, true, false, 0, 0},
    {"CtrlTabDoesNothing", kAll, VK_TAB, ssCtrl, 41, 1, true, false, 0, 0},
    {"CtrlWithALetterOutsideTheTableDoesNothing", kAll, 'B', ssCtrl, 41, 1, true, false, 0, 0},
    {"AltRightDoesNothing", kAll, VK_RIGHT, ssAlt, 41, 1, true, false, 0, 0},
    {"CtrlAltRightDoesNothing", kAll, VK_RIGHT, ssCtrl | ssAlt, 41, 1, true, false, 0, 0},
    {"AltHomeDoesNothing", kAll, VK_HOME, ssAlt, 41, 1, true, false, 0, 0},
    {"KeyOutsideTheTablesDoesNothing", kAll, VK_INSERT, 0, 41, 1, true, false, 0, 0},
};

// GoogleTest finds this overload by argument type and prints the row's name in failure messages
// instead of a dump of the struct's bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// The fixture does not derive from TestWithParam, so the parameter interface is mixed in beside
// it. Each table row runs as its own test with a fresh control, so no row can depend on the one
// before.
class KeyTableTest : public KeyboardTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTableTest, KeyActsAsItsTableEntrySays) {
  const KeyCase& c = GetParam();
  StartInTheMiddle(c.options);
  Press(c.key, c.shift);
  EXPECT_EQ(DLen(), c.dlen);
  EXPECT_EQ(Top(), c.top);
  EXPECT_EQ(Q::InHexArea(*control), c.inHexArea);
  EXPECT_EQ(Q::Selected(*control), c.selected);
  // The ends are compared only for a visible selection, because the control keeps its stored ends
  // after a selection is hidden and they then say nothing about what is selected.
  if (c.selected) {
    EXPECT_EQ(Q::SelStart(*control), c.selStart);
    EXPECT_EQ(Q::SelEnd(*control), c.selEnd);
  }
  // Compares the size alone: it catches a key that inserts or removes bytes, not one that changes
  // a value.
  EXPECT_EQ(Bytes().size(), 100u);
}

// The row name becomes part of the test name, so it has to be unique in its table and made of
// letters and digits only. A space or a duplicate would be rejected by GoogleTest.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTableTest, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

struct DropCase {
  const char* name;
  WORD key;
  TShiftState shift;
  // Plain moves and Ctrl with Home, End or a page key drop the selection. Ctrl with an arrow and
  // Tab leave it alone, even where the caret is dragged along.
  bool drops;  // removes the selection under hoAutoHideSelection
};

// Two tests read this table. The second one adds Shift to each row marked true and expects the
// caret to move from byte 20, so a new row marked true has to name a key that moves from there.
const DropCase kDropCases[] = {
    {"Up", VK_UP, 0, true},
    {"Down", VK_DOWN, 0, true},
    {"Left", VK_LEFT, 0, true},
    {"Right", VK_RIGHT, 0, true},
    {"Home", VK_HOME, 0, true},
    {"End", VK_END, 0, true},
    {"PageUp", VK_PRIOR, 0, true},
    {"PageDown", VK_NEXT, 0, true},
    {"CtrlHome", VK_HOME, ssCtrl, true},
    {"CtrlEnd", VK_END, ssCtrl, true},
    {"CtrlPageUp", VK_PRIOR, ssCtrl, true},
    {"CtrlPageDown", VK_NEXT, ssCtrl, true},
    {"CtrlUp", VK_UP, ssCtrl, false},
    {"CtrlDown", VK_DOWN, ssCtrl, false},
    {"CtrlLeft", VK_LEFT, ssCtrl, false},
    {"CtrlRight", VK_RIGHT, ssCtrl, false},
    {"Tab", VK_TAB, 0, false},
};

TEST_F(KeyboardTest, PlainMovesDropTheSelectionOnlyUnderAutoHide) {
  for (const DropCase& c : kDropCases) {
    for (TQuindleOptions options : {kAll, kNoAutoHide}) {
      SCOPED_TRACE(std::string(c.name) + (options == kAll ? " with auto-hide" : " without auto-hide"));
      StartInTheMiddle(options);
      // The selection is placed away from the caret, which stays on byte 20, so whatever happens
      // to it comes from the key's own rule and not from the caret touching it.
      control->SetSelection(40, 45, false);
      Press(c.key, c.shift);
      const bool dropped = c.drops && options == kAll;
      EXPECT_EQ(Q::Selected(*control), !dropped);
      // Dropping only hides the selection. The stored ends stay 40 and 45 in both cases, and
      // Ctrl+K H relies on that to show a block again.
      EXPECT_EQ(Q::SelStart(*control), 40);
      EXPECT_EQ(Q::SelEnd(*control), 45);
    }
  }
}

// Auto-hide is still on in kNoCaret, yet the selection stays: without a visible caret Up and Down
// are scroll commands, not caret moves. The view goes from row 1 to 0 or 2 while the caret keeps
// position 41.
TEST_F(KeyboardTest, UpAndDownWithoutCaretScrollAndNeverDropTheSelection) {
  for (WORD key : {VK_UP, VK_DOWN}) {
    StartInTheMiddle(kNoCaret);
    control->SetSelection(40, 45, false);
    Press(key);
    EXPECT_TRUE(Q::Selected(*control));
    EXPECT_EQ(DLen(), 41);
    EXPECT_EQ(Top(), key == VK_UP ? 0 : 2);
  }
}

// Shift turns off the drop that a plain move would make, and the missing hoAllowSelect turns off
// the extension. The caret moves and the old range 40..45 stays visible and unchanged, although
// auto-hide is on.
TEST_F(KeyboardTest, ShiftMovesWithoutAllowSelectNeitherSelectNorCancel) {
  for (const DropCase& c : kDropCases) {
    if (!c.drops) continue;
    SCOPED_TRACE(c.name);
    StartInTheMiddle(kNoSelect);
    control->SetSelection(40, 45, false);
    const int32_t before = DLen();
    Press(c.key, c.shift | ssShift);
    // Without this a key that did nothing at all would satisfy the checks on the selection below.
    EXPECT_NE(DLen(), before);
    EXPECT_TRUE(Q::Selected(*control));
    EXPECT_EQ(Q::SelStart(*control), 40);
    EXPECT_EQ(Q::SelEnd(*control), 45);
  }
}

struct EventOrderCase {
  const char* name;
  WORD key;
  TShiftState shift;
  // The whole expected list in order, so an extra, missing or swapped event fails. An empty list
  // does not mean that nothing moved: Ctrl+Down drags the caret from 41 to 73 and still fires no
  // event.
  std::vector<std::string> events;
};

// From byte 20 with bytes 40..45 selected under hoAutoHideSelection.
const EventOrderCase kEventOrderCases[] = {
    {"RightRemovesTheSelectionBeforeItMoves", VK_RIGHT, 0, {"selection", "caret"}},
    {"ShiftRightChangesTheSelectionBeforeItMoves", VK_RIGHT, ssShift, {"selection", "caret"}},
    {"ShiftUpChangesTheSelectionBeforeItMoves", VK_UP, ssShift, {"selection", "caret"}},
    {"HomeRemovesTheSelectionAndFiresNoCaretMove", VK_HOME, 0, {"selection"}},
    {"ShiftEndChangesTheSelectionAndFiresNoCaretMove", VK_END, ssShift, {"selection"}},
    {"PageDownRemovesTheSelectionAndFiresNoCaretMove", VK_NEXT, 0, {"selection"}},
    {"CtrlEndMovesThenRemovesTheSelection", VK_END, ssCtrl, {"caret", "selection"}},
    {"CtrlShiftHomeMovesThenChangesTheSelection", VK_HOME, ssCtrl | ssShift, {"caret", "selection"}},
    {"CtrlRightOnlyMoves", VK_RIGHT, ssCtrl, {"caret"}},
    {"CtrlDownFiresNothing", VK_DOWN, ssCtrl, {}},
    {"TabFiresNothing", VK_TAB, 0, {}},
    {"CtrlAOnlyChangesTheSelection", 'A', ssCtrl, {"selection"}},
};

TEST_F(KeyboardTest, EachKeyFiresItsEventsInItsOwnOrder) {
  for (const EventOrderCase& c : kEventOrderCases) {
    SCOPED_TRACE(c.name);
    StartInTheMiddle();
    control->SetSelection(40, 45, false);
    // StartInTheMiddle has already cleared the list, but SetSelection runs after it and its own
    // event must not count as the key's.
    events.Clear();
    Press(c.key, c.shift);
    EXPECT_EQ(events.Take(), c.events);
  }
}

// ---- guards ------------------------------------------------------------------------------------

TEST_F(KeyboardTest, OnEmptyDataKeysReachOnlyTheHostsHandlers) {
  std::vector<std::string> host;
  control->OnKeyDown = [&](TObject*, WORD&, TShiftState) { host.push_back("down"); };
  control->OnKeyPress = [&](TObject*, char&) { host.push_back("press"); };
  // Covers a step, a Shift move, a page key, a Ctrl jump, Tab, Select All, the style key, a
  // bookmark and undo. No data is loaded, so the control is still empty when they arrive.
  const std::vector<std::pair<WORD, TShiftState>> keys = {
      {VK_RIGHT, 0}, {VK_DOWN, ssShift}, {VK_NEXT, 0}, {VK_END, ssCtrl}, {VK_TAB, 0}, {'A', ssCtrl}, {'J', ssCtrl},
      {'5', ssCtrl | ssShift}, {'Z', ssCtrl}};
  // Starts at 5 for the five characters sent by Chars after the loop. The loop then adds one for
  // each key that also makes a character.
  long characters = 5;
  for (auto [key, shift] : keys) {
    Press(key, shift);
    if (CharacterOfKey(key, shift)) ++characters;
  }
  // The literals are split because a hex escape takes in every hex digit that follows: \x0b
  // written directly before b would be read as one longer escape. The five characters would set
  // each prefix, end it and then type a digit if data were present.
  Chars(std::string("\x0b" "b" "\x11" "1" "a", 5));
  EXPECT_EQ(std::count(host.begin(), host.end(), "down"), static_cast<long>(keys.size()));
  EXPECT_EQ(std::count(host.begin(), host.end(), "press"), characters);
  EXPECT_TRUE(events.Take().empty());
  EXPECT_TRUE(control->IsEmpty());
  EXPECT_FALSE(Q::CtrlKPending(*control));
  EXPECT_FALSE(Q::CtrlQPending(*control));
  EXPECT_FALSE(Q::Selected(*control));
  // The list holds one Tab and one Ctrl+J, an odd number of each, so a switched area or an
  // advanced style would not cancel itself out and would show here.
  EXPECT_FALSE(Q::InHexArea(*control));
  EXPECT_EQ(Q::DrawCharStyle(*control), dcDblByteChar);
}

TEST_F(KeyboardTest, KeyTakenByTheHostsOnKeyDownRunsNoCommand) {
  StartInTheMiddle();
  std::vector<std::string> order;
  // The key is passed by reference, and setting it to 0 tells the control that the host has used
  // it. Otherwise the three keys below would move the caret twice and select everything.
  control->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
    order.push_back("host");
    key = 0;
  };
  // Caret moves go into the same list as the host's calls, so a command that ran in spite of the
  // zeroed key would appear between the host entries.
  control->SetOnCaretMove([&](TObject*) { order.push_back("caret"); });
  Press(VK_RIGHT);
  Press(VK_END, ssCtrl);
  Press('A', ssCtrl);
  EXPECT_EQ(DLen(), 41);
  EXPECT_FALSE(Q::Selected(*control));
  EXPECT_EQ(order, (std::vector<std::string>{"host", "host", "host"}));
}

TEST_F(KeyboardTest, HostsOnKeyDownFiresBeforeTheCommand) {
  StartInTheMiddle();
  // This handler leaves the key unchanged, so the command still runs. Writing into the shared
  // recorder makes the order of the two visible.
  control->OnKeyDown = [&](TObject*, WORD&, TShiftState) { events.Add("keydown"); };
  Press(VK_RIGHT);
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"keydown", "caret"}));
}

// ---- prefix machine ----------------------------------------------------------------------------

struct PrefixCase {
  const char* name;
  // Raw control codes, \x0b for Ctrl+K and \x11 for Ctrl+Q, followed by ordinary characters. They
  // are separate literals so that a following a or b is not swallowed by the hex escape.
  std::string chars;
  bool kPending;
  bool qPending;
  bool typed;  // the hex digit "a" reached the data
};

// The two flags are independent: a prefix sets its own and leaves the other. An ordinary character
// ends one pending prefix, K before Q whatever order they came in. For \x0b\x11 followed by aa,
// the first a ends K, the second ends Q, and neither is typed.
const PrefixCase kPrefixCases[] = {
    {"CtrlKSetsK", "\x0b", true, false, false},
    {"CtrlQSetsQ", "\x11", false, true, false},
    {"SecondCtrlKChangesNothing", "\x0b\x0b", true, false, false},
    {"CtrlKThenCtrlQSetsBoth", "\x0b\x11", true, true, false},
    {"CtrlQThenCtrlKSetsBoth", "\x11\x0b", true, true, false},
    {"SecondCtrlQChangesNothing", "\x11\x11", false, true, false},
    {"WithBothPendingInEitherOrderTheKCommandComesFirst", "\x11\x0b" "a", false, true, false},
    {"PrefixWhileBothPendingChangesNothing", "\x0b\x11\x0b\x11", true, true, false},
    {"CharacterAfterCtrlKIsConsumed", "\x0b" "a", false, false, false},
    {"CharacterAfterCtrlQIsConsumed", "\x11" "a", false, false, false},
    {"WithBothPendingTheKCommandComesFirst", "\x0b\x11" "a", false, true, false},
    {"WithBothPendingTheSecondCharacterEndsQ", "\x0b\x11" "aa", false, false, false},
    {"CtrlBAfterCtrlKEndsThePrefix", "\x0b\x02", false, false, false},
    {"CharacterAfterAnEndedPrefixIsTyped", "\x0b" "xa", false, false, true},
    {"CharacterWithoutPrefixIsTyped", "a", false, false, true},
};

void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.name; }

class PrefixTest : public KeyboardTest, public ::testing::WithParamInterface<PrefixCase> {};

TEST_P(PrefixTest, PrefixFlagsFollowTheCharacterStream) {
  const PrefixCase& c = GetParam();
  StartInTheMiddle();
  Chars(c.chars);
  EXPECT_EQ(Q::CtrlKPending(*control), c.kPending);
  EXPECT_EQ(Q::CtrlQPending(*control), c.qPending);
  // Counting data puts 0x14 in byte 20 and the caret is on its first digit. A typed a replaces the
  // high half and gives 0xA4, while a consumed one leaves 0x14.
  EXPECT_EQ(Bytes()[20], c.typed ? 0xA4 : 0x14);
  // A character used up by a prefix must leave no undo step, even when it names no command.
  EXPECT_EQ(control->CanUndo(), c.typed);
}

INSTANTIATE_TEST_SUITE_P(Chars, PrefixTest, ::testing::ValuesIn(kPrefixCases),
                         [](const ::testing::TestParamInfo<PrefixCase>& info) { return std::string(info.param.name); });

TEST_F(KeyboardTest, FocusAndOtherInputLeaveAPendingPrefix) {
  StartInTheMiddle();
  Chars("\x0b");
  // This moves the caret to the second digit of byte 20 and leaves the prefix pending. If the
  // later a were typed, the byte would become 0x1A, so the final 0x14 shows that the prefix
  // consumed it.
  Press(VK_RIGHT);
  DeliverMouseDown(*control, mbLeft, 0, 2, 2, false);  // address area: no hit
  DeliverMouseUp(*control, mbLeft, 0, 2, 2);
  // Changes byte 0, away from byte 20, which is checked at the end.
  control->ModifyData(0, "\xff", 1, true);
  EXPECT_TRUE(Q::CtrlKPending(*control));
  Chars("a");
  EXPECT_FALSE(Q::CtrlKPending(*control));
  EXPECT_EQ(Bytes()[20], 0x14);
}

TEST_F(KeyboardTest, CharacterTakenByTheHostStillEndsAPendingPrefix) {
  StartInTheMiddle();
  // Only b is taken, so the a sent later still gets through. The zeroed character ends the prefix
  // but carries no command with it.
  control->OnKeyPress = [](TObject*, char& key) {
    if (key == 'b') key = 0;
  };
  Chars("\x0b" "b");
  EXPECT_FALSE(Q::CtrlKPending(*control));
  // The caret is on byte 20, so a block start that had been set would read 20 here.
  EXPECT_EQ(Q::SelStart(*control), 0);  // no block start was set
  Chars("a");                           // so the next character is typed
  EXPECT_EQ(Bytes()[20], 0xA4);
}

// ---- block commands ----------------------------------------------------------------------------

TEST_F(KeyboardTest, CtrlKBlockCommandsSetShowAndHideTheBlock) {
  StartInTheMiddle();
  control->SetSelection(2, 5, false);
  control->CancelSelection(false);  // hidden, stored ends 2..5
  control->SetOffset(30);
  // B replaces only the stored start. The pair becomes 30..5, which is not a valid range, so
  // nothing is shown until an end at or after 30 is set.
  Chars("\x0b" "b");
  EXPECT_EQ(Q::SelStart(*control), 30);
  EXPECT_FALSE(Q::Selected(*control));  // the stored end lies before the new start
  control->SetOffset(37);
  // K sets the end to the caret's byte, and 30..37 is now in order, so the block appears. Upper
  // and lower case letters run the same command.
  Chars("\x0b" "K");
  EXPECT_TRUE(Q::Selected(*control));
  EXPECT_EQ(Q::SelStart(*control), 30);
  EXPECT_EQ(Q::SelEnd(*control), 37);
  Chars("\x0b" "h");
  EXPECT_FALSE(Q::Selected(*control));
  // H works as a toggle over the stored ends: the first one hid the block and this one brings
  // 30..37 back without either end being set again.
  Chars("\x0b" "H");
  EXPECT_TRUE(Q::Selected(*control));
  EXPECT_EQ(Q::SelEnd(*control), 37);
  control->SetOffset(33);
  Chars("\x0b" "B");
  EXPECT_EQ(Q::SelStart(*control), 33);
  EXPECT_EQ(Q::SelEnd(*control), 37);
  events.Clear();
  // W has no block command here. Each W still uses up its prefix, but it fires no event and
  // changes neither the block nor the data.
  Chars("\x0b" "w" "\x0b" "W");
  EXPECT_TRUE(events.Take().empty());
  EXPECT_EQ(Q::SelStart(*control), 33);
}

TEST_F(KeyboardTest, BlockStartAndEndNeedAllowSelectAndShowCaretButHideDoesNot) {
  // Either option missing is enough to block B and K. With the caret on byte 20 they would
  // otherwise have moved an end away from 40..45. H only changes visibility and works under both
  // sets.
  for (TQuindleOptions options : {kNoSelect, kNoCaret}) {
    StartInTheMiddle(options);
    control->SetSelection(40, 45, false);
    events.Clear();
    Chars("\x0b" "b" "\x0b" "k");
    EXPECT_TRUE(events.Take().empty());
    EXPECT_EQ(Q::SelStart(*control), 40);
    EXPECT_EQ(Q::SelEnd(*control), 45);
    Chars("\x0b" "h");
    EXPECT_FALSE(Q::Selected(*control));
  }
}

// ---- bookmarks ---------------------------------------------------------------------------------

TEST_F(KeyboardTest, CtrlShiftDigitStoresABookmarkAndCtrlDigitGoesToIt) {
  StartInTheMiddle();
  Press(VK_TAB);  // character area
  Press('5', ssCtrl | ssShift);
  EXPECT_TRUE(control->BookmarkExists(5));
  // Back to the hex area and then off to the last byte, so that going to the bookmark has to
  // restore both the position and the area it was stored in.
  Press(VK_TAB);
  Press(VK_END, ssCtrl);
  Press('5', ssCtrl);
  EXPECT_EQ(DLen(), 41);
  EXPECT_FALSE(Q::InHexArea(*control));
  EXPECT_EQ(Bytes()[20], 0x14);  // neither key typed anything
}

TEST_F(KeyboardTest, EachDigitKeyStoresAndGoesToItsOwnBookmark) {
  LoadCounting(100);
  for (int d = 0; d < 10; ++d) {
    // Ten different offsets, 1, 11, up to 91, so a digit key that used a neighbour's slot would
    // land ten bytes away.
    control->SetOffset(d * 10 + 1);
    // The virtual key codes of the main digit keys equal the characters 0 to 9, so adding d to the
    // character 0 gives the key.
    Press(static_cast<WORD>('0' + d), ssCtrl | ssShift);
  }
  for (int d = 9; d >= 0; --d) {
    SCOPED_TRACE(d);
    Press(static_cast<WORD>('0' + d), ssCtrl);
    EXPECT_EQ(control->GetOffset(), d * 10 + 1);
  }
}

// Bookmark 9 is the last of ten, reached by every path on its own offset and not by its
// neighbour's.
TEST_F(KeyboardTest, EveryWayToBookmarkNineReachesItsOwnOffset) {
  const struct {
    const char* name;
    std::function<void()> go;
  } ways[] = {
      {"Ctrl+9", [&] { Press('9', ssCtrl); }},
      {"Ctrl+Q 9", [&] { Chars("\x11" "9"); }},
      {"GotoBookmark(9)", [&] { control->GotoBookmark(9); }},
  };
  for (const auto& way : ways) {
    LoadCounting(100);
    // The neighbour is set to a different offset, so an index that is off by one lands on 30
    // instead of 77. Starting from byte 5 shows that the caret really moved.
    control->SetBookmarkAt(8, 30);
    control->SetBookmarkAt(9, 77);
    ASSERT_TRUE(control->BookmarkExists(9)) << way.name;
    control->SetOffset(5);
    way.go();
    EXPECT_EQ(control->GetOffset(), 77) << way.name;
  }
}

TEST_F(KeyboardTest, BookmarksWorkWithoutShowCaretAndWithoutAllowSelect) {
  for (TQuindleOptions options : {kNoCaret, kNoSelect}) {
    SCOPED_TRACE(options == kNoCaret ? "without hoShowCaret" : "without hoAllowSelect");
    StartInTheMiddle(options);
    Press('4', ssCtrl | ssShift);
    // Stores the same position by the other route, in its own slot, so both ways of storing and
    // both ways of going back are tried under each option set.
    Chars("\x0b" "6");
    control->SetOffset(90);
    Press('4', ssCtrl);
    EXPECT_EQ(DLen(), 41);
    control->SetOffset(90);
    Chars("\x11" "6");
    EXPECT_EQ(DLen(), 41);
  }
}

TEST_F(KeyboardTest, CtrlWithAKeypadDigitDoesNothing) {
  StartInTheMiddle();
  // Only key down is sent, so no digit character can confuse the result. Keypad digits have codes
  // of their own and are not taken as bookmark keys.
  DeliverKeyDown(*control, VK_NUMPAD0 + 5, ssCtrl | ssShift);
  EXPECT_FALSE(control->BookmarkExists(5));
  // The bookmark now exists, on byte 20. The caret staying at 199 below therefore shows that the
  // keypad key was ignored, not that the slot was empty.
  control->SetBookmark(5);
  Press(VK_END, ssCtrl);
  DeliverKeyDown(*control, VK_NUMPAD0 + 5, ssCtrl);
  EXPECT_EQ(DLen(), 199);
}

TEST_F(KeyboardTest, CtrlKAndCtrlQWithADigitStoreAndGo) {
  StartInTheMiddle();
  Chars("\x0b" "7");
  Press(VK_END, ssCtrl);
  Chars("\x11" "7");
  EXPECT_EQ(DLen(), 41);
  Chars("\x11" "8");  // unset bookmark
  EXPECT_EQ(DLen(), 41);
}

TEST_F(KeyboardTest, CtrlKCtrlQThenTwoDigitsStoreAndLaterGo) {
  StartInTheMiddle();
  // With both prefixes pending, K takes the 3 and stores byte 20, and Q stays pending. The
  // Ctrl+Right that follows does not end it, so the next 3 goes to the bookmark just stored.
  Chars("\x0b\x11" "3");
  EXPECT_TRUE(control->BookmarkExists(3));
  EXPECT_TRUE(Q::CtrlQPending(*control));
  Press(VK_RIGHT, ssCtrl);
  EXPECT_EQ(DLen(), 43);
  Chars("3");
  EXPECT_EQ(DLen(), 41);
  EXPECT_FALSE(Q::CtrlQPending(*control));
}

// ---- step moves at the ends --------------------------------------------------------------------

TEST_F(KeyboardTest, RightOnTheLastDigitStaysButStillDropsTheSelection) {
  LoadCounting(100);
  // Position 200 is the second digit of byte 99, the last place the caret can be. Right still
  // handles the selection first, so it drops 10..12 and then finds nowhere to go, which leaves one
  // event.
  control->MoveCaretTo(200, false);
  control->SetSelection(10, 12, false);
  events.Clear();
  Press(VK_RIGHT);
  EXPECT_EQ(DLen(), 200);
  EXPECT_FALSE(Q::Selected(*control));
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"selection"}));
}

// The character area also has a stop on the second digit of the last byte: the first press goes
// from 199 to 200 and fires a caret event, the second changes nothing and fires none.
TEST_F(KeyboardTest, RightInTheCharacterAreaReachesTheLastDigitThenStops) {
  LoadCounting(100);
  Press(VK_TAB);
  control->MoveCaretTo(199, false);
  events.Clear();
  Press(VK_RIGHT);
  EXPECT_EQ(DLen(), 200);
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"caret"}));
  Press(VK_RIGHT);
  EXPECT_EQ(DLen(), 200);
  EXPECT_TRUE(events.Take().empty());
}

// The first press selects byte 0 while the caret only goes to that byte's second digit. The second
// press takes the caret to position 3, the first digit of byte 1, and the range grows to 0..1.
TEST_F(KeyboardTest, ShiftRightFromTheFirstDigitSelectsByteByByte) {
  LoadCounting(100);
  events.Clear();
  Press(VK_RIGHT, ssShift);
  EXPECT_TRUE(Q::Selected(*control));
  EXPECT_EQ(Q::SelStart(*control), 0);
  EXPECT_EQ(Q::SelEnd(*control), 0);
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"selection", "caret"}));
  Press(VK_RIGHT, ssShift);
  EXPECT_EQ(Q::SelStart(*control), 0);
  EXPECT_EQ(Q::SelEnd(*control), 1);
  EXPECT_EQ(DLen(), 3);
}

// ---- Home and End ------------------------------------------------------------------------------

TEST_F(KeyboardTest, HomeAndEndAlreadyThereDrawAndFireNothing) {
  LoadCounting(100);
  struct Spot {
    const char* name;
    int32_t dlen;
    WORD key;
  } spots[] = {{"first digit of column 0", 33, VK_HOME},
               {"second digit of column 15", 64, VK_END},
               {"second digit of the last byte", 200, VK_END}};
  for (const Spot& s : spots) {
    SCOPED_TRACE(s.name);
    control->MoveCaretTo(s.dlen, false);
    control->SetSelection(1, 2, false);
    events.Clear();
    backend().ClearDrawLog(Window());
    Press(s.key);
    EXPECT_EQ(DLen(), s.dlen);
    // Auto-hide is on, yet the selection stays. Home and End that are already at their target do
    // nothing at all, unlike Right on the last digit, which still drops it.
    EXPECT_TRUE(Q::Selected(*control));
    EXPECT_TRUE(events.Take().empty());
    EXPECT_TRUE(backend().DrawLog(Window()).empty());
  }
}

TEST_F(KeyboardTest, EndOnTheShortLastRowGoesToTheLastByte) {
  LoadCounting(100);
  // Row 6 holds only bytes 96 to 99, so End stops at 2 * 99 + 2 = 200 and not at the row's
  // sixteenth column, which would be 224.
  control->MoveCaretTo(193, false);  // row 6, column 0
  events.Clear();
  Press(VK_END);
  EXPECT_EQ(DLen(), 200);
  EXPECT_TRUE(events.Take().empty());  // Home and End set the caret directly
}

TEST_F(KeyboardTest, HomeAndEndOutsideTheWindowLeaveTheView) {
  LoadCounting(320);
  control->SetOffset(20);
  // The view is moved off the caret, which stays in row 1. End and Home then work on the caret's
  // own row and do not scroll it back into sight.
  control->SetTopRow(10);
  Press(VK_END);
  EXPECT_EQ(DLen(), 64);
  EXPECT_EQ(Top(), 10);
  Press(VK_HOME);
  EXPECT_EQ(DLen(), 33);
  EXPECT_EQ(Top(), 10);
}

// ---- page keys ---------------------------------------------------------------------------------

TEST_F(KeyboardTest, PageKeysOverThreePagesKeepTheScreenRowAndClimbOffTheShortLastRow) {
  LoadCounting(12 * 16 + 4);      // 13 rows, the last holding 4 bytes
  control->MoveCaretTo(2 * (4 * 16 + 10) + 1, false);  // row 4 (bottom row), column 10
  events.Clear();
  struct Step {
    WORD key;
    // State after each press, carried on to the next step. The view moves four rows at a time and
    // stops at 13 - 5 = 8. On the way back the caret stays one screen row higher than it began,
    // because it climbed from row 12 to 11.
    int32_t top, caretRow;
  } steps[] = {{VK_NEXT, 4, 8}, {VK_NEXT, 8, 11},  // row 12 has no column 10: the caret climbs
               {VK_NEXT, 8, 11},                   // last row at the bottom, caret in view: nothing
               {VK_PRIOR, 4, 7}, {VK_PRIOR, 0, 3}, {VK_PRIOR, 0, 3}};
  for (const Step& s : steps) {
    Press(s.key);
    EXPECT_EQ(Top(), s.top);
    EXPECT_EQ(Q::CaretRow(*control), s.caretRow);
    EXPECT_EQ(Q::CaretCol(*control), 10);
    EXPECT_TRUE(Q::CaretHigh(*control));
    // The scroll bar shown by the window has to follow the view on every page move, including the
    // presses that change nothing.
    EXPECT_EQ(backend().ShownScrollBar(Window(), SB_VERT).Pos, s.top);
  }
  EXPECT_TRUE(events.Take().empty());  // page keys never fire OnCaretMove
}

TEST_F(KeyboardTest, PageKeysOverThreePagesKeepTheCaretOnTheSecondScreenRow) {
  LoadCounting(14 * 16 + 10);  // 15 rows, three pages of V - 1 = 4 rows beyond the first view
  // Byte 28 on its second digit, so the digit as well as the column has to survive paging. The
  // last row holds only columns 0 to 9, but the caret never reaches it: with the view at its last
  // top row, 15 - 5 = 10, it is in row 11.
  control->MoveCaretTo(2 * (1 * 16 + 12) + 2, false);  // row 1, column 12, second digit
  ASSERT_EQ(Top(), 0);
  struct Step {
    const char* name;
    WORD key;
    int32_t top, caretRow;
  } steps[] = {{"first page down", VK_NEXT, 4, 5},       {"second page down", VK_NEXT, 8, 9},
               {"last page: the last row at the bottom", VK_NEXT, 10, 11},
               {"nothing further down", VK_NEXT, 10, 11}, {"first page up", VK_PRIOR, 6, 7},
               {"second page up", VK_PRIOR, 2, 3},        {"the view stops at row 0", VK_PRIOR, 0, 1},
               {"nothing further up", VK_PRIOR, 0, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    Press(s.key);
    EXPECT_EQ(Top(), s.top);
    EXPECT_EQ(Q::CaretRow(*control), s.caretRow);
    EXPECT_EQ(Q::CaretCol(*control), 12);
    EXPECT_FALSE(Q::CaretHigh(*control));
  }
}

TEST_F(KeyboardTest, PageKeysDoNothingWhenAllRowsFit) {
  // With every row visible there is nowhere to page to, so the keys must leave the caret alone and
  // draw nothing.
  LoadCounting(80);  // five rows in five visible rows
  control->MoveCaretTo(75, false);
  backend().ClearDrawLog(Window());
  Press(VK_NEXT);
  Press(VK_PRIOR);
  EXPECT_EQ(DLen(), 75);
  EXPECT_TRUE(backend().DrawLog(Window()).empty());
}

TEST_F(KeyboardTest, PageKeysBringTheViewBackToACaretOutsideIt) {
  LoadCounting(320);  // 20 rows
  // Paging counts from the caret when it is out of view: its row moves by four, and it ends on the
  // top screen row if it was above the view or on the bottom one if below. Row 2 with top 10 goes
  // to row 6, top 6. Down from row 17 the row is held at 20 - 5 = 15, giving top 11.
  struct Case {
    const char* name;
    int32_t caretRow, top;
    WORD key;
    int32_t newTop, newCaretRow;
  } cases[] = {
      {"page down, caret above", 2, 10, VK_NEXT, 6, 6},
      {"page down, caret above, near the end", 13, 16, VK_NEXT, 15, 15},
      {"page down, caret below", 8, 0, VK_NEXT, 8, 12},
      {"page down, caret below, near the end", 17, 0, VK_NEXT, 11, 15},
      {"page up, caret above", 6, 10, VK_PRIOR, 2, 2},
      {"page up, caret above, near the start", 3, 10, VK_PRIOR, 0, 0},
      {"page up, caret below", 14, 0, VK_PRIOR, 6, 10},
      {"page up, caret below, near the start", 6, 0, VK_PRIOR, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    control->MoveCaretTo(2 * (c.caretRow * 16 + 3) + 1, false);
    // Has to follow MoveCaretTo, which scrolls the view to the caret and would undo it.
    control->SetTopRow(c.top);
    // Confirms that the start is really out of view. One case uses top 16, which is past 15, the
    // last top row the page keys use, so SetTopRow has to accept it unchanged.
    ASSERT_EQ(Top(), c.top);
    Press(c.key);
    EXPECT_EQ(Top(), c.newTop);
    EXPECT_EQ(Q::CaretRow(*control), c.newCaretRow);
    EXPECT_EQ(Q::CaretCol(*control), 3);
  }
}

// ---- scroll keys -------------------------------------------------------------------------------

TEST_F(KeyboardTest, CtrlUpOnTheBottomRowTakesTheCaretAlongAndStopsAtTheTop) {
  LoadCounting(320);
  control->MoveCaretTo(2 * (9 * 16 + 2) + 1, false);  // row 9: the view scrolls to rows 5..9
  ASSERT_EQ(Top(), 5);
  events.Clear();
  // The view goes from rows 5..9 to 4..8. Row 9 falls out at the bottom, so the caret is pulled to
  // row 8, the new bottom row, without a caret event.
  Press(VK_UP, ssCtrl);
  EXPECT_EQ(Top(), 4);
  EXPECT_EQ(Q::CaretRow(*control), 8);
  EXPECT_TRUE(events.Take().empty());
  // Four of the six presses bring the view from 4 to 0 and the other two have no effect. The caret
  // stays on the bottom screen row, which is then row 4.
  for (int i = 0; i < 6; ++i) Press(VK_UP, ssCtrl);
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(Q::CaretRow(*control), 4);
  backend().ClearDrawLog(Window());
  Press(VK_UP, ssCtrl);
  EXPECT_TRUE(backend().DrawLog(Window()).empty());
}

TEST_F(KeyboardTest, CtrlDownStopsWithTheLastRowAtTheBottom) {
  LoadCounting(100);  // seven rows
  // More presses than there are rows to scroll: the view stops at 7 - 5 = 2. The caret began in
  // row 0 and is pushed down by the top edge.
  for (int i = 0; i < 5; ++i) Press(VK_DOWN, ssCtrl);
  EXPECT_EQ(Top(), 2);
  EXPECT_EQ(Q::CaretRow(*control), 2);
}

// ---- small windows -----------------------------------------------------------------------------

struct SmallWindowCase {
  const char* name;
  // Only whole rows count: 10 pixels give none, 20 give one, 40 give two, 80 give five and 160
  // give ten.
  int clientHeight;  // 16-pixel rows
  int32_t size;
};

// The sizes are chosen around the row limits: data that fills less than a row, data with one row
// more than the window, and last rows as short as one byte, such as 17 or 161 bytes.
const SmallWindowCase kSmallWindows[] = {
    {"NoWholeRowShortData", 10, 40},   {"NoWholeRowLongData", 10, 100},  {"OneRowShortLastRow", 20, 40},
    {"OneRowTwoRows", 20, 17},         {"OneRowOneByte", 20, 1},         {"TwoRowsShortLastRow", 40, 33},
    {"FiveRowsSixRows", 80, 90},       {"FiveRowsSevenRows", 80, 100},   {"FiveRowsEightRows", 80, 125},
    {"TenRowsElevenRows", 160, 161},
};

void PrintTo(const SmallWindowCase& c, std::ostream* os) { *os << c.name; }

class SmallWindowTest : public KeyInputTest, public ::testing::WithParamInterface<SmallWindowCase> {};

// Every page and scroll key, from every caret row and column and every top row, keeps the caret
// on a byte of the data and the top row at or above 0.
TEST_P(SmallWindowTest, PageAndScrollKeysKeepTheCaretInTheDataAndTheTopRowValid) {
  const SmallWindowCase& c = GetParam();
  MakeControl(640, c.clientHeight);
  LoadCounting(c.size);
  const int32_t rows = Q::RowCount(*control);
  const std::vector<std::pair<WORD, TShiftState>> keys = {{VK_NEXT, 0},     {VK_PRIOR, 0},   {VK_DOWN, ssCtrl},
                                                          {VK_UP, ssCtrl},  {VK_NEXT, ssShift}, {VK_PRIOR, ssShift}};
  for (auto [key, shift] : keys) {
    for (int32_t caretRow = 0; caretRow < rows; ++caretRow) {
      for (int32_t col : {0, 7, 15}) {
        for (int32_t top = 0; top < rows; ++top) {
          // Columns that the last row does not have fall back to the last byte. With 17 bytes, row
          // 1 and column 15 would be offset 31 and becomes 16.
          const int32_t offset = std::min(caretRow * 16 + col, c.size - 1);
          // The offset is set before the top row, so the view can be put where the caret is not
          // visible and those starts are tried as well.
          control->SetOffset(offset);
          control->SetTopRow(top);
          SCOPED_TRACE("key " + std::to_string(key) + " shift " + std::to_string(shift) + " caret " +
                       std::to_string(offset) + " top " + std::to_string(Q::TopRow(*control)));
          DeliverKeyDown(*control, key, shift);
          // Assertions instead of expectations stop at the first bad start, since the loops would
          // otherwise repeat one failure very many times.
          ASSERT_GE(Q::TopRow(*control), 0);
          ASSERT_LT(Q::TopRow(*control), rows);
          ASSERT_GE(control->GetOffset(), 0);
          ASSERT_LT(control->GetOffset(), c.size);
          ASSERT_GE(Q::CaretCol(*control), 0);
          ASSERT_LE(Q::CaretCol(*control), 15);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, SmallWindowTest, ::testing::ValuesIn(kSmallWindows),
                         [](const ::testing::TestParamInfo<SmallWindowCase>& info) { return std::string(info.param.name); });

// Every key and the wheel, one after another from every start, in windows of no and of one whole
// row: each key also starts from the states the keys before it left (a view standing past the
// caret row included).
TEST_F(TinyWindowTest, WithoutTwoWholeRowsEveryKeySequenceKeepsTheCaretInTheData) {
  // The keys run one after another without a reset, so their order is part of the test. It mixes
  // jumps, pages, scrolls and steps so that a key meets the view and caret left by different kinds
  // of move.
  const std::vector<std::pair<WORD, TShiftState>> keys = {
      {VK_END, ssCtrl}, {VK_NEXT, 0},     {VK_DOWN, ssCtrl}, {VK_PRIOR, 0},   {VK_UP, 0},        {VK_DOWN, 0},
      {VK_NEXT, 0},     {VK_UP, ssCtrl},  {VK_DOWN, ssShift}, {VK_LEFT, 0},   {VK_RIGHT, 0},     {VK_HOME, 0},
      {VK_END, 0},      {VK_PRIOR, 0},    {VK_HOME, ssCtrl}, {VK_LEFT, ssCtrl}, {VK_RIGHT, ssCtrl}, {VK_NEXT, ssShift}};
  for (int clientHeight : {10, 20}) {
    // Builds a new control for each height, so the data has to be loaded again after it.
    MakeControl(640, clientHeight);
    LoadCounting(40);  // three rows, the last holding 8 bytes
    for (int32_t offset = 0; offset < 40; offset += 3) {
      for (int32_t top = 0; top < 3; ++top) {
        control->SetOffset(offset);
        control->SetTopRow(top);
        for (auto [key, shift] : keys) {
          SCOPED_TRACE("height " + std::to_string(clientHeight) + " from caret " + std::to_string(offset) + " top " +
                       std::to_string(top) + ", key " + std::to_string(key) + " shift " + std::to_string(shift));
          DeliverKeyDown(*control, key, shift);
          ASSERT_GE(Top(), 0);
          // Allows 3, one more than the last row index, because in windows this small the view may
          // stand past the data. Only the caret has to stay inside it.
          ASSERT_LE(Top(), 3);
          ASSERT_GE(control->GetOffset(), 0);
          ASSERT_LT(control->GetOffset(), 40);
          // One notch each way after every key. The wheel may change the top row, which the next
          // key then starts from, but it must never move the caret.
          for (int delta : {-WHEEL_DELTA, WHEEL_DELTA}) {
            const int32_t caret = control->GetOffset();
            // Wheel input carries screen coordinates, so a point inside the client area is
            // converted first.
            DeliverMouseWheel(*control, 0, delta, control->ClientToScreen({100, 5}));
            ASSERT_GE(Top(), 0);
            ASSERT_LE(Top(), 3);
            ASSERT_EQ(control->GetOffset(), caret);
          }
        }
      }
    }
  }
}

TEST_F(KeyboardTest, ShortDataInATallWindowPagesDownFromBelowWithoutANegativeTopRow) {
  LoadCounting(90);  // six rows in a five-row window
  control->MoveCaretTo(2 * (5 * 16 + 2) + 1, false);
  // Puts the caret's row 5 just below rows 0..4. Page Down limits the caret to row 6 - 5 = 1, and
  // placing that on the bottom screen row would need top row -3, so the view is held at 0.
  control->SetTopRow(0);  // caret below the window
  Press(VK_NEXT);
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(Q::CaretRow(*control), 1);
  EXPECT_EQ(Q::CaretCol(*control), 2);
}

TEST_F(TinyWindowTest, OneRowWindowCtrlDownOntoAShortLastRowTakesItsLastByte) {
  MakeControl(640, 20);
  ASSERT_EQ(Q::VisibleRows(*control), 1);
  LoadCounting(40);  // rows 0, 1 and a last row of 8 bytes
  control->MoveCaretTo(2 * 13 + 1, false);  // row 0, column 13
  // The only visible row changes, so the caret has to go with it: byte 13 becomes 29. The next
  // step would be 45, past the 40 bytes, and ends on the first digit of byte 39.
  Press(VK_DOWN, ssCtrl);
  EXPECT_EQ(Top(), 1);
  EXPECT_EQ(control->GetOffset(), 29);
  Press(VK_DOWN, ssCtrl);
  EXPECT_EQ(Top(), 2);
  EXPECT_EQ(control->GetOffset(), 39);
  EXPECT_TRUE(Q::CaretHigh(*control));
}

TEST_F(TinyWindowTest, OneRowWindowPagesOneRowAtATime) {
  MakeControl(640, 20);
  LoadCounting(40);
  control->MoveCaretTo(2 * 13 + 1, false);
  // A page is normally one row less than the window, which would be 0 here, so the step is at
  // least one row.
  Press(VK_NEXT);
  EXPECT_EQ(Top(), 1);
  EXPECT_EQ(control->GetOffset(), 29);
  Press(VK_NEXT);
  EXPECT_EQ(Top(), 2);
  EXPECT_EQ(control->GetOffset(), 39);  // the short last row has no column 13
  Press(VK_NEXT);
  EXPECT_EQ(Top(), 2);
  Press(VK_PRIOR);
  EXPECT_EQ(Top(), 1);
  // Row 1 has a column 13, but the caret goes to column 7. The column is taken from where the
  // short last row left it and the earlier one is not remembered.
  EXPECT_EQ(control->GetOffset(), 23);
}

TEST_F(TinyWindowTest, WindowWithoutAWholeRowNeverMovesTheCaretPastEitherEnd) {
  MakeControl(640, 10);
  ASSERT_EQ(Q::VisibleRows(*control), 0);
  LoadCounting(40);
  control->MoveCaretTo(2 * 13 + 1, false);  // row 0, column 13
  // Each press still moves one row although no whole row is visible: 13, 29, 39, and then nothing
  // more. Going back gives 39, 23, 7, in the column left by the last row.
  for (int i = 0; i < 5; ++i) Press(VK_NEXT);
  EXPECT_EQ(control->GetOffset(), 39);
  EXPECT_EQ(Top(), 2);
  for (int i = 0; i < 5; ++i) Press(VK_PRIOR);
  EXPECT_EQ(control->GetOffset(), 7);
  EXPECT_EQ(Top(), 0);
  for (int i = 0; i < 5; ++i) Press(VK_DOWN, ssCtrl);
  EXPECT_EQ(Top(), 2);
  EXPECT_EQ(control->GetOffset(), 39);
}

// ---- style and named moves ---------------------------------------------------------------------

TEST_F(KeyboardTest, TheSelectionMovesReachAOneByteSelection) {
  LoadCounting(100);
  control->SetOffset(5);
  // Equal ends mean one selected byte, not an empty selection, so both named moves have a target.
  control->SetSelection(30, 30, true);
  control->MoveCaret(mcSelEnd);
  EXPECT_EQ(control->GetOffset(), 30);
  // The first move left the caret on byte 30. It is put back on 5 and the range is set again, so
  // the second move has to reach 30 by itself.
  control->SetOffset(5);
  control->SetSelection(30, 30, true);
  control->MoveCaret(mcSelStart);
  EXPECT_EQ(control->GetOffset(), 30);
}

TEST_F(KeyboardTest, ThreeCtrlJReturnToTheStartingStyle) {
  LoadCounting(100);
  // The starting style is the last one listed, so the third press closes the circle.
  const TDrawCharStyle expected[] = {dcGeneral, dcDotForSpec, dcDblByteChar};
  for (TDrawCharStyle style : expected) {
    Press('J', ssCtrl);
    EXPECT_EQ(Q::DrawCharStyle(*control), style);
  }
}

TEST_F(KeyboardTest, NamedMovesGoToTheSelectionEndsLineEndsAndDataEnds) {
  LoadCounting(100);
  control->SetOffset(20);
  control->MoveCaret(mcSelEnd);
  control->MoveCaret(mcSelStart);
  EXPECT_EQ(DLen(), 41);  // nothing selected: both do nothing
  control->SelectAll();
  control->MoveCaret(mcSelEnd);
  EXPECT_EQ(DLen(), 199);
  control->MoveCaret(mcSelStart);
  EXPECT_EQ(DLen(), 1);
  EXPECT_TRUE(Q::Selected(*control));  // the selection moves stay inside it
  // The caret goes back to the middle of a row, so that the line moves differ from the data moves:
  // 64 and 33 against 199 and 1.
  control->SetOffset(20);
  control->MoveCaret(mcLineEnd);
  EXPECT_EQ(DLen(), 64);
  EXPECT_FALSE(Q::Selected(*control));  // like End without Shift under auto-hide
  control->MoveCaret(mcLineStart);
  EXPECT_EQ(DLen(), 33);
  control->MoveCaret(mcEnd);
  EXPECT_EQ(DLen(), 199);
  control->MoveCaret(mcStart);
  EXPECT_EQ(DLen(), 1);
  // A value outside the modes used here must be ignored and leave the caret where it is.
  control->MoveCaret(static_cast<TMoveCaretMode>(42));
  EXPECT_EQ(DLen(), 1);
}

TEST_F(KeyboardTest, NamedLineMovesWithoutCaretGoToTheDataEnds) {
  LoadCounting(100);
  control->SetOffset(20);
  // Without a visible caret the line moves act as End and Home do in that state and go to the ends
  // of the data, where row 1 would otherwise give 64 and 33.
  control->SetOptions(kNoCaret);
  control->MoveCaret(mcLineEnd);
  EXPECT_EQ(DLen(), 199);
  control->MoveCaret(mcLineStart);
  EXPECT_EQ(DLen(), 1);
}

TEST_F(KeyboardTest, CtrlZAndCtrlYUndoAndRedo) {
  LoadCounting(100);
  // Byte 0 holds 0x00 and the caret is on its first digit, so typing 7 changes the high half to
  // 0x70. Undo and redo then switch between these two values.
  Chars("7");
  EXPECT_EQ(Bytes()[0], 0x70);
  Press('Z', ssCtrl);
  EXPECT_EQ(Bytes()[0], 0x00);
  Press('Y', ssCtrl);
  EXPECT_EQ(Bytes()[0], 0x70);
}

}  // namespace
