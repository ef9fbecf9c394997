// SPDX-License-Identifier: MIT
// quindle-edit's insert mode, data inspector and Replace from the outside: real keys on a private
// X server, and the bytes Ctrl+S then saves.
#include "EditorSession.h"

namespace {

struct TFeatureCase {
  const char* Name;
  std::string Before;
  std::vector<TStep> Steps;
  std::string After;
};

void PrintTo(const TFeatureCase& c, std::ostream* os) { *os << c.Name; }

class EditorFeatureKeys : public EditorOnX, public testing::WithParamInterface<TFeatureCase> {};

TEST_P(EditorFeatureKeys, SavesTheBytesTheKeysLeave) {
  const TFeatureCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open(c.Before));
  ASSERT_NO_FATAL_FAILURE(Do(c.Steps));
  ExpectSavedAs(c.After);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorFeatureKeys,
    testing::Values(
        TFeatureCase{"InsertKeyThenDigitsInsertABytesBeforeTheCaret", FourBytes, {Keys("Right Right Insert"), Text("ab")},
                     std::string("\x00\xab\x11\x22\x33", 5)},
        TFeatureCase{"InsertedCharactersGoInAfterTab", FourBytes, {Keys("Insert Tab"), Text("Hi")},
                     std::string("Hi\x00\x11\x22\x33", 6)},
        TFeatureCase{"UndoTakesBackAWholeInsertedByte", FourBytes, {Keys("Insert"), Text("abcd"), Keys("ctrl+z")},
                     std::string("\xab\x00\x11\x22\x33", 5)},
        TFeatureCase{"DeleteInInsertModeTakesTheCaretByte", FourBytes, {Keys("Insert Right Right Delete")},
                     std::string("\x00\x22\x33", 3)},
        TFeatureCase{"BackspaceInInsertModeTakesTheByteBefore", FourBytes, {Keys("Insert Right Right BackSpace")},
                     std::string("\x11\x22\x33", 3)},
        TFeatureCase{"InsertTwiceIsOverwriteAgainWhereDeleteDoesNothing", FourBytes, {Keys("Insert Insert Delete"), Text("5")},
                     std::string("\x50\x11\x22\x33", 4)},
        // Ctrl+I goes to the inspector's first line (Int8); three lines on is UInt16.
        TFeatureCase{"TheInspectorWritesATypedValueAtTheCaret", FourBytes,
                     {Keys("Right Right ctrl+i Tab Tab Tab ctrl+a"), Text("4660"), Keys("Return Escape")},
                     std::string("\x00\x34\x12\x33", 4)},
        TFeatureCase{"TheInspectorRefusesAValueThatDoesNotFit", FourBytes,
                     {Keys("ctrl+i ctrl+a"), Text("300"), Keys("Return"), DialogOpens(MessageTitle), Keys("Return"),
                      DialogCloses(), Keys("Escape")},
                     FourBytes},
        TFeatureCase{"ReplaceAllReplacesEveryHit", "ab cab ab",
                     {Keys("ctrl+h"), DialogOpens("^Replace$"), Text("ab"), Keys("alt+w"), Text("XY"), Keys("alt+l Escape"),
                      DialogCloses()},
                     "XY cXY XY"},
        TFeatureCase{"OneUndoTakesBackAWholeReplaceAll", "ab cab ab",
                     {Keys("ctrl+h"), DialogOpens("^Replace$"), Text("ab"), Keys("alt+w"), Text("XYZ"), Keys("alt+l Escape"),
                      DialogCloses(), Keys("ctrl+z")},
                     "ab cab ab"}),
    [](const testing::TestParamInfo<TFeatureCase>& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

// The right button opens the context menu on the bytes; its Select All, then Ctrl+C, copies all.
TEST_F(EditorOnX, TheRightButtonOpensTheContextMenuWhoseCommandsWork) {
  const std::string bytes("\x10\x20\x30\x40\x50", 5);
  ASSERT_NO_FATAL_FAILURE(Open(bytes));
  TRowLayout rows;
  ASSERT_NO_FATAL_FAILURE(MeasureRows(Scratch, DataFile, rows));
  PointAt(rows.DigitX(2), rows.RowY(0));
  const size_t before = X.Windows(Editor->Pid(), "").size();
  X.Xdotool({"click", "3"});
  // The menu is a window of its own, and it takes the keyboard while it is open: A is Select All's
  // key.
  ASSERT_TRUE(PollUntil([&] { return X.Windows(Editor->Pid(), "").size() > before; })) << "no menu opened";
  X.Keys({"a"});
  X.Keys({"ctrl+c"});
  ExpectClipboard(PrivateFormat, bytes);
}

}  // namespace
