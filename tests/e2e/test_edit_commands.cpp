// SPDX-License-Identifier: MIT
// quindle-edit's history and clipboard commands and its command line from the outside: a
// hundred undo steps, the modified mark that follows the history back to the saved bytes, both
// redo keys, Copy as Hex, Paste Hex, Paste Over, --help and --version without a display, and a
// normal run that prints nothing on standard error.
#include "EditorSession.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// Drives a running editor with real key presses and judges it by what it leaves outside itself:
// the bytes it saves, its window title, the clipboard, its exit code and its standard error. The
// window tests open a file, send keys and then compare. The keys go to another process, so the
// title checks poll instead of reading once. The last tests run the program to its end without a
// display and read its captured output.
TEST_F(EditorOnX, FiftyTypedBytesAreUndoneStepByStep) {
  const std::string zeros(64, '\0');
  ASSERT_NO_FATAL_FAILURE(Open(zeros));
  // Fifty bytes, two digits each: a hundred changes, as many as the history keeps.
  X.Type(std::string(100, '7'));
  // Each digit is an undo step of its own, so 99 undos would leave the first digit behind and save
  // 70 as the first byte.
  std::vector<std::string> undos(100, "ctrl+z");
  X.Keys(undos);
  ExpectSavedAs(zeros);
}

TEST_F(EditorOnX, UndoingBackToTheSavedBytesClearsTheModifiedMarkAndRedoingSetsItAgain) {
  ASSERT_NO_FATAL_FAILURE(Open(FourBytes));
  X.Type("9");
  EXPECT_TRUE(PollUntil([&] { return X.WindowTitle(Window) == "data.bin* - quindle-edit"; }));
  X.Keys({"ctrl+z"});
  EXPECT_TRUE(PollUntil([&] { return X.WindowTitle(Window) == "data.bin - quindle-edit"; }));
  X.Keys({"ctrl+shift+z"});
  EXPECT_TRUE(PollUntil([&] { return X.WindowTitle(Window) == "data.bin* - quindle-edit"; }));
  // Closing asks only while the bytes differ from the saved ones.
  X.Keys({"ctrl+z", "alt+f", "x"});
  EXPECT_EQ(Editor->WaitForExit(), 0);
}

TEST_F(EditorOnX, CtrlShiftZRedoesAsCtrlYDoes) {
  ASSERT_NO_FATAL_FAILURE(Open(FourBytes));
  X.Type("77");
  // Typing 77 takes the first byte from 00 to 70 and then to 77. Two undos return it to 00 and one
  // redo brings back only the first digit, hence 70.
  X.Keys({"ctrl+z", "ctrl+z", "ctrl+shift+z"});
  ExpectSavedAs(std::string("\x70\x11\x22\x33", 4));
}

TEST_F(EditorOnX, CopyAsHexPutsTheSelectedBytesAsHexText) {
  ASSERT_NO_FATAL_FAILURE(Open(std::string("\xde\xad\xbe\xef\x00", 5)));
  // Both ends count: 0 to 3 selects four bytes, and the fifth, 00, stays out of the copied text.
  ASSERT_NO_FATAL_FAILURE(Do(SelectBytes(0, 3)));
  X.Keys({"alt+e", "h"});
  ExpectClipboard(TextFormat, "DE AD BE EF");
}

struct THexPasteCase {
  const char* Name;
  std::string Offered;
  std::string After;  // empty: refused with a message
};

void PrintTo(const THexPasteCase& c, std::ostream* os) { *os << c.Name; }

class EditorOnXHexPaste : public EditorOnX, public testing::WithParamInterface<THexPasteCase> {};

TEST_P(EditorOnXHexPaste, InsertsTheBytesAtTheCaretOrRefusesTheTextAndChangesNothing) {
  const THexPasteCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open(FourBytes));
  // The content of an X clipboard is served by the program that owns it, so the owner has to live
  // until the paste is done.
  const std::unique_ptr<TChildProcess> owner = X.OfferOnClipboard(TextFormat, c.Offered, Scratch.File("offered"));
  // Right moves by one digit, so two of them put the caret on byte 1 and the pasted bytes land
  // behind the leading 00.
  X.Keys({"Right", "Right", "alt+e", "x"});
  if (c.After.empty()) {
    ASSERT_NO_FATAL_FAILURE(Do({DialogOpens(MessageTitle), Keys("Return"), DialogCloses()}));
    // A title without the star shows that the refused paste changed nothing, with no save needed
    // to find out.
    EXPECT_TRUE(PollUntil([&] { return X.WindowTitle(Window) == "data.bin - quindle-edit"; }));
    return;
  }
  ExpectSavedAs(c.After);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorOnXHexPaste,
    testing::Values(THexPasteCase{"PairsWithBlanks", "DE AD be ef", std::string("\x00\xde\xad\xbe\xef\x11\x22\x33", 8)},
                    THexPasteCase{"SeparatorsAnd0xAndLineBreaks", "0xde,0xad;\nbe-ef:01",
                                  std::string("\x00\xde\xad\xbe\xef\x01\x11\x22\x33", 9)},
                    THexPasteCase{"OneLongGroup", "deadbeef", std::string("\x00\xde\xad\xbe\xef\x11\x22\x33", 8)},
                    THexPasteCase{"TextThatIsNoHex", "hello", ""}, THexPasteCase{"AnOddDigit", "de a", ""}),
    [](const testing::TestParamInfo<THexPasteCase>& info) { return std::string(info.param.Name); });

TEST_F(EditorOnX, PasteOverWritesTheClipboardsBytesOverThoseAtTheCaretAsOneUndoableChange) {
  ASSERT_NO_FATAL_FAILURE(Open(FourBytes));
  const std::unique_ptr<TChildProcess> owner = X.OfferOnClipboard(PrivateFormat, "\xaa\xbb", Scratch.File("offered"));
  X.Keys({"Right", "Right", "alt+e", "o"});
  ExpectSavedAs(std::string("\x00\xaa\xbb\x33", 4));
  // One undo has to take back both bytes, and the save just before must not have emptied the
  // history.
  X.Keys({"ctrl+z"});
  ExpectSavedAs(FourBytes);
}

// From the last byte Paste Over writes over it and grows the data; from behind it (Ctrl+End) it
// appends.
TEST_F(EditorOnX, PasteOverAtTheEndGrowsTheData) {
  ASSERT_NO_FATAL_FAILURE(Open(FourBytes));
  const std::unique_ptr<TChildProcess> owner = X.OfferOnClipboard(PrivateFormat, "\xaa\xbb", Scratch.File("offered"));
  X.Keys({"ctrl+End", "Left", "Left", "alt+e", "o"});
  ExpectSavedAs(std::string("\x00\x11\x22\xaa\xbb", 5));
  X.Keys({"ctrl+End", "alt+e", "o"});
  ExpectSavedAs(std::string("\x00\x11\x22\xaa\xbb\xaa\xbb", 7));
}

TEST_F(EditorOnX, ANormalRunPrintsNothingOnStandardErrorEvenWithoutARuntimeDirectory) {
  const std::string errors = Scratch.File("stderr.txt");
  const int fd = open(errors.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
  WriteFileBytes(DataFile, FourBytes);
  ASSERT_NO_FATAL_FAILURE(Start({DataFile}, -1, fd, {"-XDG_RUNTIME_DIR"}));
  // The editor was started with this descriptor, so the test's own copy is no longer needed.
  close(fd);
  ASSERT_NO_FATAL_FAILURE(Do({Keys("ctrl+f"), DialogOpens("^Find$"), Keys("Escape"), DialogCloses()}));
  X.Keys({"alt+f", "x"});
  // The file is read only after the exit, so messages printed while closing count too.
  EXPECT_EQ(Editor->WaitForExit(), 0);
  EXPECT_EQ(ReadFileBytes(errors), "");
}

// Qt's own options reach Qt: the style, a style sheet and the platform do not stop the editor,
// and the file after them is the one it opens.
TEST_F(EditorOnX, QtsOwnOptionsAreLeftToQt) {
  WriteFileBytes(DataFile, FourBytes);
  const std::string sheet = Scratch.File("dark.qss");
  WriteFileBytes(sheet, "QMainWindow { background: #202020; }\n");
  ASSERT_NO_FATAL_FAILURE(Start({"-style", "fusion", "-stylesheet=" + sheet, "--platform", "xcb", "-reverse", DataFile}));
  X.Type("9");
  ExpectSavedAs(std::string("\x90\x11\x22\x33", 4));
}

TEST(EditorCommandLineInfo, AScreenshotRunPrintsNothingOnStandardError) {
  TScratchDir scratch;
  WriteFileBytes(scratch.File("data.bin"), FourBytes);
  std::vector<std::string> env = EditorEnvironment(scratch, "DISPLAY=");
  env.push_back("-XDG_RUNTIME_DIR");
  const TRunResult run =
      RunProgram({QUINDLE_EDIT_PROGRAM, scratch.File("data.bin"), "--screenshot", scratch.File("shot.png")}, env);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Err, "");
}

struct TInfoCase {
  const char* Name;
  std::string Option;
  std::string Start;  // of standard output
};

void PrintTo(const TInfoCase& c, std::ostream* os) { *os << c.Name; }

class EditorInfo : public testing::TestWithParam<TInfoCase> {};

TEST_P(EditorInfo, IsAnsweredWithoutADisplay) {
  TScratchDir scratch;
  const TRunResult run = RunProgram({QUINDLE_EDIT_PROGRAM, GetParam().Option}, {"DISPLAY=", "-WAYLAND_DISPLAY", "-QT_QPA_PLATFORM"});
  EXPECT_EQ(run.ExitCode, 0);
  // Searching backwards from position 0 is a starts-with test: it gives 0 or npos, so the rest of
  // the help text is free to change.
  EXPECT_EQ(run.Out.rfind(GetParam().Start, 0), 0u) << run.Out;
  EXPECT_EQ(run.Err, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorInfo,
                         testing::Values(TInfoCase{"Help", "--help", "Usage: quindle-edit [options] [FILE|-]\n"},
                                         TInfoCase{"Version", "--version", "quindle-edit " QUINDLE_VERSION " (MIT licence)\n"}),
                         [](const testing::TestParamInfo<TInfoCase>& info) { return std::string(info.param.Name); });

}  // namespace
