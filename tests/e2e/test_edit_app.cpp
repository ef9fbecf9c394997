// SPDX-License-Identifier: MIT
// quindle-edit from the outside: keys, mouse drags and wheel turns in its window on a private X
// server, the saved file's bytes, the system clipboard as other programs see it, its message
// boxes, and the pixels of the window it renders without a display.
#include "EditorSession.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace {

// One row of the table below: the file holds Before, Steps are played into the window in order,
// and the saved file must equal After byte for byte. Name is also the generated test's name, so it
// has to be unique and made of letters and digits.
struct TKeysCase {
  const char* Name;
  std::string Before;
  std::vector<TStep> Steps;
  std::string After;
};

// GoogleTest finds this overload by argument type and prints the case's name in its reports;
// without it the parameter would appear as a dump of the struct's raw bytes.
void PrintTo(const TKeysCase& c, std::ostream* os) { *os << c.Name; }

// EditorOnX is already a test fixture, used directly by the TEST_F tests below, so the parameter
// comes in through WithParamInterface, which adds no second testing::Test base as TestWithParam
// would.
class EditorOnXKeys : public EditorOnX, public testing::WithParamInterface<TKeysCase> {};

TEST_P(EditorOnXKeys, SavesTheBytesTheKeysLeave) {
  const TKeysCase& c = GetParam();
  // A fatal failure inside a helper only returns from that helper; the wrapper ends the test as
  // well, so no keys go to a window that did not open.
  ASSERT_NO_FATAL_FAILURE(Open(c.Before));
  ASSERT_NO_FATAL_FAILURE(Do(c.Steps));
  ExpectSavedAs(c.After);
}

// FourBytes is 00 11 22 33, and in the hex area each digit typed fills half a byte and moves the
// caret on: "1f4" makes 1f of the first byte and 41 of the second. Right also moves by one digit
// there, so "Right Right" reaches byte 1, from where "+2" leads to byte 3; ctrl+End stands at
// offset 4, from where "-0x3" leads to byte 1. The find cases type a digit or two at the match, so
// the changed byte shows where the caret landed. Expected bytes with zeros in them need an
// explicit length.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorOnXKeys,
    testing::Values(
        TKeysCase{"HexDigitsOverwriteHalfBytesFromTheCaretOn", FourBytes, {Text("1f4")}, std::string("\x1f\x41\x22\x33", 4)},
        TKeysCase{"CharactersOverwriteWholeBytesAfterTab", FourBytes, {Keys("Tab"), Text("Az~")}, std::string("Az~\x33", 4)},
        TKeysCase{"OtherCharactersChangeNothingInTheHexArea", FourBytes, {Text("gz 5")}, std::string("\x50\x11\x22\x33", 4)},
        TKeysCase{"UndoTakesBackTheLastDigit", FourBytes, {Text("77"), Keys("ctrl+z")}, std::string("\x70\x11\x22\x33", 4)},
        TKeysCase{"RedoWritesAnUndoneDigitAgain", FourBytes, {Text("77"), Keys("ctrl+z ctrl+z ctrl+y")},
                  std::string("\x70\x11\x22\x33", 4)},
        TKeysCase{"CutRemovesTheSelectedBytes", FourBytes, {Keys("shift+Right shift+Right ctrl+x")}, std::string("\x22\x33", 2)},
        TKeysCase{"PasteInsertsCopiedBytesAtTheCaret", FourBytes, {Keys("shift+Right ctrl+c ctrl+End Left Left ctrl+v")},
                  std::string("\x00\x11\x22\x00\x33", 5)},
        TKeysCase{"PasteBehindTheLastByteAppends", FourBytes, {Keys("shift+Right ctrl+c ctrl+End ctrl+v")},
                  std::string("\x00\x11\x22\x33\x00", 5)},
        TKeysCase{"TypingBehindTheLastByteAppends", FourBytes, {Keys("ctrl+End"), Text("1234")},
                  std::string("\x00\x11\x22\x33\x12\x34", 6)},
        TKeysCase{"CtrlDigitGoesToTheBookmarkThatCtrlShiftDigitSet", FourBytes,
                  {Keys("Right Right ctrl+shift+3 ctrl+End ctrl+3"), Text("ab")}, std::string("\x00\xab\x22\x33", 4)},
        TKeysCase{"CtrlQDigitGoesToTheBookmarkThatCtrlKDigitSet", FourBytes,
                  {Keys("Right Right Right Right ctrl+k"), Text("5"), Keys("ctrl+Home ctrl+q"), Text("5cd")},
                  std::string("\x00\x11\xcd\x33", 4)},
        TKeysCase{"GoToOffsetPutsTheCaretOnTheByte", FourBytes,
                  {Keys("ctrl+g"), DialogOpens("^Go to Offset$"), Keys("ctrl+a"), Text("0x3"), Keys("Return"), DialogCloses(),
                   Text("ee")},
                  std::string("\x00\x11\x22\xee", 4)},
        TKeysCase{"GoToOffsetTakesADistanceForwardFromTheCaret", FourBytes,
                  {Keys("Right Right"), Keys("ctrl+g"), DialogOpens("^Go to Offset$"), Keys("ctrl+a"), Text("+2"), Keys("Return"),
                   DialogCloses(), Text("ee")},
                  std::string("\x00\x11\x22\xee", 4)},
        TKeysCase{"GoToOffsetTakesADistanceBackFromTheCaret", FourBytes,
                  {Keys("ctrl+End"), Keys("ctrl+g"), DialogOpens("^Go to Offset$"), Keys("ctrl+a"), Text("-0x3"), Keys("Return"),
                   DialogCloses(), Text("dd")},
                  std::string("\x00\xdd\x22\x33", 4)},
        TKeysCase{"FindPutsTheCaretOnTheFirstMatchInsideAWordByDefault", "xxBC BC yy",
                  {Keys("ctrl+f"), DialogOpens("^Find$"), Text("bc"), Keys("Return"), DialogCloses(), Text("41")},
                  "xxAC BC yy"},
        TKeysCase{"FindOfWholeWordsSkipsTheMatchInsideAWord", "xxBC BC yy",
                  {Keys("ctrl+f"), DialogOpens("^Find$"), Text("bc"), Keys("Tab Tab space Return"), DialogCloses(), Text("41")},
                  "xxBC AC yy"},
        TKeysCase{"FindNextMovesOnToTheFollowingMatch", "ab ab ab",
                  {Keys("ctrl+f"), DialogOpens("^Find$"), Text("ab"), Keys("Return"), DialogCloses(), Keys("F3"), Text("cd")},
                  "ab \xcd" "b ab"},
        TKeysCase{"FindOfHexBytesPutsTheCaretOnThem", std::string("\x00\x11\x22\x33\x44", 5),
                  {Keys("ctrl+f"), DialogOpens("^Find$"), Keys("alt+k Down alt+f"), Text("2233"), Keys("Return"), DialogCloses(),
                   Text("9")},
                  std::string("\x00\x11\x92\x33\x44", 5)},
        TKeysCase{"FindOfAnIntegerPutsTheCaretOnItsLittleEndianBytes", std::string("\x00\x11\x22\x33\x44", 5),
                  {Keys("ctrl+f"), DialogOpens("^Find$"), Keys("alt+k Down Down alt+f"), Text("0x44332211"), Keys("Return"),
                   DialogCloses(), Text("55")},
                  std::string("\x00\x55\x22\x33\x44", 5)}),
    [](const testing::TestParamInfo<TKeysCase>& info) { return std::string(info.param.Name); });

// First and Last are byte offsets and both are included: 0 and 2 select three bytes, and equal
// values select one.
struct TCopyCase {
  const char* Name;
  int First, Last;
  std::string Private;
};

void PrintTo(const TCopyCase& c, std::ostream* os) { *os << c.Name; }

class EditorOnXCopy : public EditorOnX, public testing::WithParamInterface<TCopyCase> {};

TEST_P(EditorOnXCopy, CopyPutsExactlyTheSelectedBytesInThePrivateFormat) {
  const TCopyCase& c = GetParam();
  // The literal is split because B and C are hex digits and would otherwise be read as part of the
  // escape before them. The length of 5 keeps the zero byte from ending the string.
  ASSERT_NO_FATAL_FAILURE(Open(std::string("A\x00" "B\xff" "C", 5)));
  ASSERT_NO_FATAL_FAILURE(Do(SelectBytes(c.First, c.Last)));
  X.Keys({"ctrl+c"});
  ExpectClipboard(PrivateFormat, c.Private);
}

// Bytes 0 to 2 are 41 00 42, so a copy that stopped at the zero would come out one byte long.
// Bytes 2 to 4 hold ff, which any detour through text could change. The last case copies a lone
// zero byte, which must not pass for an empty selection.
INSTANTIATE_TEST_SUITE_P(Cases, EditorOnXCopy,
                         testing::Values(TCopyCase{"ZeroBytesIncluded", 0, 2, std::string("A\x00" "B", 3)},
                                         TCopyCase{"HighBytesIncluded", 2, 4, "B\xff" "C"},
                                         TCopyCase{"OneByte", 1, 1, std::string("\x00", 1)}),
                         [](const testing::TestParamInfo<TCopyCase>& info) { return std::string(info.param.Name); });

// The 48 bytes run from c0 to ef without a repeat, so the clipboard content tells exactly which
// range was selected. They fill three rows of 16, and byte 17 is therefore column 1 of the second
// row.
TEST_F(EditorOnX, ADragOverTheHexAreaSelectsTheBytesThatCtrlCCopies) {
  std::string bytes;
  for (int i = 0; i < 48; ++i) bytes += static_cast<char>(0xC0 + i);
  ASSERT_NO_FATAL_FAILURE(Open(bytes));
  TRowLayout rows;
  ASSERT_NO_FATAL_FAILURE(MeasureRows(Scratch, DataFile, rows));
  // From byte 14 on the first row over a byte of the second row to byte 17 at its start.
  PointAt(rows.DigitX(14), rows.RowY(0));
  // Press and release are sent apart so that the moves between them count as a drag. The pointer
  // first goes too far, to byte 21, and then back to byte 17, so the selection has to shrink
  // again: four bytes, ce cf d0 d1, remain.
  X.Xdotool({"mousedown", "1"});
  PointAt(rows.DigitX(5), rows.RowY(1));
  PointAt(rows.DigitX(1), rows.RowY(1));
  X.Xdotool({"mouseup", "1"});
  X.Keys({"ctrl+c"});
  ExpectClipboard(PrivateFormat, bytes.substr(14, 4));
}

// The data is all zeros, so the one byte that differs in the saved file shows which row stood at
// the top of the view. Had nothing scrolled, the digit would land in byte 0 instead of byte 48.
TEST_F(EditorOnX, EachNotchOfTheWheelScrollsTheViewOneRowDown) {
  // More rows than the window's first size shows, so that there is something to scroll.
  const std::string zeros(64 * 16, '\0');
  ASSERT_NO_FATAL_FAILURE(Open(zeros));
  TRowLayout rows;
  ASSERT_NO_FATAL_FAILURE(MeasureRows(Scratch, DataFile, rows));
  // X sends wheel turns to the window under the pointer, so the pointer has to be over the rows
  // before the first notch.
  PointAt(rows.DigitX(8), rows.RowY(4));
  // Button 5 is a wheel turn downwards in X; three clicks of it should move the view by three
  // rows.
  for (int notch = 0; notch < 3; ++notch) X.Xdotool({"click", "5"});
  // A click on the top row of the view puts the caret on the byte there: row 3 of the data.
  PointAt(rows.DigitX(0), rows.RowY(0));
  X.Xdotool({"click", "1"});
  X.Type("f");
  std::string expected = zeros;
  // The digit f fills only the upper half of the byte under the caret, and the lower half stays 0,
  // hence f0.
  expected[3 * 16] = '\xf0';
  ExpectSavedAs(expected);
}

TEST_F(EditorOnX, DraggingTheVerticalBarsThumbToTheBottomShowsTheLastRows) {
  const int dataRows = 96;
  const std::string zeros(dataRows * 16, '\0');
  ASSERT_NO_FATAL_FAILURE(Open(zeros));
  TRowLayout rows;
  ASSERT_NO_FATAL_FAILURE(MeasureRows(Scratch, DataFile, rows));
  // The expected offset further down is computed from the rows that do not fit. With as many
  // visible rows as data rows nothing would scroll, and with more the index would be negative.
  ASSERT_LT(rows.VisibleRows(), dataRows) << "the last rows must lie below the first view";
  // The thumb starts right below the bar's upper arrow; the pointer goes on past the bar's end.
  PointAt(rows.BarX(), rows.Top + 20);
  X.Xdotool({"mousedown", "1"});
  // Letting go two rows below the view pushes the thumb against its end stop, so the result does
  // not depend on the exact length of the bar or of the thumb.
  PointAt(rows.BarX(), rows.Bottom + 2 * rows.CellHeight);
  X.Xdotool({"mouseup", "1"});
  PointAt(rows.DigitX(0), rows.RowY(0));
  X.Xdotool({"click", "1"});
  X.Type("f");
  std::string expected = zeros;
  // At the bottom the last data row is the last visible one, so the top row is the total less the
  // visible rows. With 30 visible rows, for example, that is row 66 and byte 1056.
  expected[(dataRows - rows.VisibleRows()) * 16] = '\xf0';
  ExpectSavedAs(expected);
}

TEST_F(EditorOnX, CopyPutsTheTextFormBesideThePrivateFormat) {
  ASSERT_NO_FATAL_FAILURE(Open(std::string("A\x00" "B\xff" "C", 5)));
  ASSERT_NO_FATAL_FAILURE(Do(SelectBytes(2, 4)));
  X.Keys({"ctrl+c"});
  ExpectClipboard(PrivateFormat, "B\xff" "C");
  // The text form is the same bytes read in the character area's code page (Windows-1252).
  EXPECT_EQ(X.Clipboard(TextFormat), "B\xc3\xbf" "C");
  // Both formats have to be on offer from the same copy. The list of targets shows that the
  // private one is still announced after the text form has been fetched.
  const std::vector<std::string> targets = X.ClipboardTargets();
  EXPECT_NE(std::find(targets.begin(), targets.end(), PrivateFormat), targets.end());
}

// Target is the clipboard format the other program offers and Offered its raw content, UTF-8 for
// the text form. After is the whole saved file, not only the inserted part.
struct TPasteCase {
  const char* Name;
  std::vector<TStep> Before;  // what the user does first
  std::string Target;
  std::string Offered;
  std::string After;
};

void PrintTo(const TPasteCase& c, std::ostream* os) { *os << c.Name; }

class EditorOnXPaste : public EditorOnX, public testing::WithParamInterface<TPasteCase> {};

TEST_P(EditorOnXPaste, PasteFromAnotherProgramInsertsItsBytesAtTheCaret) {
  const TPasteCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open(FourBytes));
  // Under X the clipboard's content stays with the program that offers it and is handed over on
  // request. The process therefore has to live until the paste has fetched the data, and this
  // variable holds it to the end of the test.
  const std::unique_ptr<TChildProcess> owner = X.OfferOnClipboard(c.Target, c.Offered, Scratch.File("offered"));
  // OfferOnClipboard returns a value, so a failure it recorded is looked up here before any key is
  // sent.
  ASSERT_FALSE(HasFailure());
  ASSERT_NO_FATAL_FAILURE(Do(c.Before));
  // Two Rights pass the two digits of byte 0, so the paste goes in at offset 1, between 00 and 11,
  // and overwrites nothing.
  X.Keys({"Right", "Right", "ctrl+v"});
  ExpectSavedAs(c.After);
}

// Text is converted to the code page chosen for the character area: the UTF-8 pair c3 a9 becomes
// the single byte e9 in Windows-1252, and two three-byte characters become two bytes each in
// Shift-JIS and GBK. The private format skips that conversion, so its zeros, ff and 0a arrive
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorOnXPaste,
    testing::Values(TPasteCase{"TextInWindows1252ByDefault", {}, TextFormat, "X\xc3\xa9", std::string("\x00X\xe9\x11\x22\x33", 6)},
                    TPasteCase{"TextInShiftJisOnceChosenInTheViewMenu", {Keys("alt+v p s")}, TextFormat,
                               "\xe6\x97\xa5\xe6\x9c\xac", std::string("\x00\x93\xfa\x96\x7b\x11\x22\x33", 8)},
                    TPasteCase{"TextInGbkOnceChosenInTheViewMenu", {Keys("alt+v p g")}, TextFormat,
                               "\xe4\xb8\xad\xe6\x96\x87", std::string("\x00\xd6\xd0\xce\xc4\x11\x22\x33", 8)},
                    TPasteCase{"PrivateFormatByteForByte", {}, PrivateFormat, std::string("\x00\xff\x0a\x00", 4),
                               std::string("\x00\x00\xff\x0a\x00\x11\x22\x33", 8)}),
    [](const testing::TestParamInfo<TPasteCase>& info) { return std::string(info.param.Name); });

// The dump of FourBytes with addresses: the hex area padded to 48 characters, the character
// area to 16, non-printable bytes as dots.
const std::string FourBytesDump =
    "00000000: 00 11 22 33 " + std::string(36, ' ') + "..\"3" + std::string(12, ' ') + "\n";

TEST_F(EditorOnX, ExportToTheClipboardPutsTheHexDumpThere) {
  ASSERT_NO_FATAL_FAILURE(Open(FourBytes));
  X.Keys({"alt+f", "e", "c"});
  ExpectClipboard(TextFormat, FourBytesDump);
}

TEST_F(EditorOnX, ExportToAFileWritesTheHexDumpIntoIt) {
  ASSERT_NO_FATAL_FAILURE(Open(FourBytes));
  const std::string dump = Scratch.File("dump.txt");
  ASSERT_NO_FATAL_FAILURE(
      Do({Keys("alt+f e f"), DialogOpens("^Export Hex Dump$"), Text(dump), Keys("Return"), DialogCloses()}));
  std::string written;
  // The dialog may be gone before the file is complete, so the file is read again until it
  // matches. The last content read is kept for the failure message.
  EXPECT_TRUE(PollUntil([&] { return (written = ReadFileBytes(dump)) == FourBytesDump; })) << written;
}

// An empty document is a valid one to save: the file ends up with no bytes and no message box
// appears. The undo comes after that save, so saving must not discard the undo history.
TEST_F(EditorOnX, CuttingEveryByteLeavesAnEmptyDocumentThatSavesAsNoBytesAndUndoBringsThemBack) {
  ASSERT_NO_FATAL_FAILURE(Open(FourBytes));
  X.Keys({"ctrl+a", "ctrl+x"});
  ExpectClipboard(PrivateFormat, FourBytes);
  ExpectSavedAs("");
  EXPECT_TRUE(X.Windows(Editor->Pid(), MessageTitle).empty());
  X.Keys({"ctrl+z"});
  ExpectSavedAs(FourBytes);
}

TEST_F(EditorOnX, ASaveThatFailsIsReportedAndKeepsTheChangesForTheNextSave) {
  // The file gets a folder of its own, named before Open, so that the folder alone can be moved
  // away while the scratch directory stays usable.
  DataFile = Scratch.File("folder/data.bin");
  ASSERT_NO_FATAL_FAILURE(Open(FourBytes));
  // With its folder gone the file cannot be written (permissions would not stop root).
  std::filesystem::rename(Scratch.File("folder"), Scratch.File("moved"));
  ASSERT_NO_FATAL_FAILURE(Do({Text("9"), Keys("ctrl+s"), DialogOpens(MessageTitle), Keys("Return"), DialogCloses()}));
  // The asterisk marks unsaved changes, so it has to survive the failed save.
  EXPECT_EQ(X.WindowTitle(Window), "data.bin* - quindle-edit");
  std::filesystem::rename(Scratch.File("moved"), Scratch.File("folder"));
  // Once the folder is back, the old bytes must still be there: the failed attempt has not touched
  // them. The next save then writes the 90, which shows that the edit was kept in the editor.
  EXPECT_EQ(ReadFileBytes(DataFile), FourBytes);
  ExpectSavedAs(std::string("\x90\x11\x22\x33", 4));
  EXPECT_TRUE(PollUntil([&] { return X.WindowTitle(Window) == "data.bin - quindle-edit"; }));
}

TEST_F(EditorOnX, AFileThatCannotBeOpenedIsReportedAndTheEditorStartsEmpty) {
  // The program is started by hand here because the first window to expect is the message box, not
  // a document. Keeping it in Editor lets the window searches use its process id.
  Editor = std::make_unique<TChildProcess>(std::vector<std::string>{QUINDLE_EDIT_PROGRAM, Scratch.File("missing.bin")},
                                           EditorEnvironment(Scratch, "DISPLAY=" + Server.Display()));
  std::vector<std::string> found;
  ASSERT_TRUE(PollUntil([&] { return !(found = X.Windows(Editor->Pid(), MessageTitle)).empty(); }));
  Focus(found.front());
  X.Keys({"Return"});
  EXPECT_TRUE(PollUntil([&] { return !X.Windows(Editor->Pid(), "^untitled - quindle-edit$").empty(); }));
  // No exit code means the process still runs: with a display, a file that cannot be opened is
  // reported and does not end the editor.
  EXPECT_FALSE(Editor->ExitCode().has_value());
}

TEST_F(EditorOnX, ClosingWithUnsavedChangesAsksAndCancelKeepsTheWindowOpen) {
  ASSERT_NO_FATAL_FAILURE(Open(FourBytes));
  ASSERT_NO_FATAL_FAILURE(Do({Text("9"), Keys("alt+f x"), DialogOpens(MessageTitle), Keys("Escape"), DialogCloses()}));
  EXPECT_FALSE(Editor->ExitCode().has_value());
  EXPECT_EQ(ReadFileBytes(DataFile), FourBytes);
  EXPECT_EQ(X.WindowTitle(Window), "data.bin* - quindle-edit");
}

TEST_F(EditorOnX, ClosingWithUnsavedChangesAsksAndSaveWritesThemBeforeTheEnd) {
  ASSERT_NO_FATAL_FAILURE(Open(FourBytes));
  // Return takes the message box's default answer, which saves. No step waits for the box to
  // close, since the whole program ends with it; the file is read only after the exit, when the
  // write is done.
  ASSERT_NO_FATAL_FAILURE(Do({Text("9"), Keys("alt+f x"), DialogOpens(MessageTitle), Keys("Return")}));
  EXPECT_EQ(Editor->WaitForExit(), 0);
  EXPECT_EQ(ReadFileBytes(DataFile), std::string("\x90\x11\x22\x33", 4));
}

TEST_F(EditorOnX, ClosingWithoutChangesEndsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Open(FourBytes));
  X.Keys({"alt+f", "x"});
  // A question about unsaved changes would wait for an answer and keep the process from ending
  // with 0.
  EXPECT_EQ(Editor->WaitForExit(), 0);
}

// ---- the window rendered without a display

TEST(EditorScreenshot, ShowsTheCaretAndTheSelectionInTheirColoursOnTheirCells) {
  TScratchDir scratch;
  std::string bytes;
  // The values run from 30 to 57 hex, all printable, so the character area shows real glyphs in
  // the caret and selection cells instead of dots.
  for (int i = 0; i < 64; ++i) bytes += static_cast<char>('0' + i % 40);
  WriteFileBytes(scratch.File("data.bin"), bytes);
  const std::string png = scratch.File("shot.png");
  // The caret on byte 0x12 (row 1, column 2), five bytes selected from 0x20 (row 2, column 0).
  const TRunResult run = RunProgram({QUINDLE_EDIT_PROGRAM, scratch.File("data.bin"), "--offset", "0x12", "--select",
                                     "0x20:5", "--screenshot", png},
                                    EditorEnvironment(scratch, "DISPLAY="));
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  TShot shot{QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32)};
  ASSERT_FALSE(shot.Image.isNull());

  // Offset 0x12 is 18, that is 16 + 2, hence column 2.
  const int caretCol = 2, selectionCount = 5;
  // The caret byte in the character area, in the caret colours (white on blue). The address
  // text is blue too, so only the right two thirds are searched.
  const QRect caretChar = shot.Box(qRgb(0, 0, 255), shot.Image.width() / 3, shot.Image.width());
  ASSERT_FALSE(caretChar.isEmpty()) << "no cell in the caret colours";
  const int w = caretChar.width(), h = caretChar.height();
  ASSERT_GT(w, 3);
  ASSERT_GT(h, w);
  // Everything else is measured from the caret's cell, whose size is that of one character. The
  // hex area lies 48 cells to the left, 16 bytes of two digits and a gap. With a cell 8 pixels
  // wide and its left edge at 500, the character area starts at 484 and the hex area at 100, and
  // byte 2's first digit is at 148.
  const int charLeft = caretChar.left() - caretCol * w;  // column 0 of the character area
  const int hexLeft = charLeft - 48 * w;                 // column 0 of the hex area

  // The platform caret inverts the first digit of the byte in the hex area: white turns black.
  const QRect highDigit(hexLeft + 3 * caretCol * w, caretChar.top(), w, h);
  // An inverted cell is mostly black background around a light digit, while a normal one is black
  // only along the digit's strokes. The two limits leave room for differences between fonts.
  EXPECT_GT(shot.Share(qRgb(0, 0, 0), highDigit), 0.6);
  EXPECT_LT(shot.Share(qRgb(0, 0, 0), highDigit.translated(w, 0)), 0.4) << "the second digit is not inverted";

  // The selection, white on navy, on the next row: five bytes in each area.
  const QRgb navy = qRgb(0, 0, 128);
  EXPECT_EQ(shot.Box(navy, charLeft, shot.Image.width()), QRect(charLeft, caretChar.top() + h, selectionCount * w, h));
  // Five bytes take three cells each, but the gap after the last one is not highlighted, which
  // leaves 14 cells.
  EXPECT_EQ(shot.Box(navy, 0, charLeft), QRect(hexLeft, caretChar.top() + h, (3 * selectionCount - 1) * w, h));
}

TEST(EditorScreenshot, ShowsTheVerticalBarRightOfTheRowsWithItsThumbWhereTheViewIs) {
  TScratchDir scratch;
  const std::string data = scratch.File("data.bin");
  WriteFileBytes(data, std::string(5000, 'q'));  // 313 rows, far more than the window holds
  TRowLayout rows;
  ASSERT_NO_FATAL_FAILURE(MeasureRows(scratch, data, rows));
  // The rows end left of a strip that has room for the bar.
  ASSERT_GE(rows.Width - rows.RowsRight(), 16) << "the rows reach the window's right edge";

  // The view at the start and at the end of the data: only the bar's thumb tells them apart
  // in that strip, so a bar that is not drawn leaves both strips alike.
  const auto strip = [&](const std::string& offset) {
    // The offset is part of the name so that the second picture does not replace the first.
    const std::string png = scratch.File("shot" + offset + ".png");
    const TRunResult run = RenderEditor(scratch, {data, "--offset", offset, "--screenshot", png});
    // An ASSERT would not compile in a lambda that returns an image, so a failed run is only
    // recorded here.
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    const QImage image = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    return image.copy(rows.RowsRight(), rows.Top, rows.Width - rows.RowsRight(), 10 * rows.CellHeight);
  };
  const QImage atStart = strip("0"), atEnd = strip("4999");
  // A missing first picture would differ from a good second one and let the comparison below
  // succeed for the wrong reason.
  ASSERT_FALSE(atStart.isNull());
  EXPECT_TRUE(atStart != atEnd) << "the strip right of the rows looks the same at the start and at the end";
}

// The picture's format follows the name's suffix; a suffix that names no format Qt writes gives
// a PNG. Every form holds the same pixels.
TEST(EditorScreenshot, IsWrittenInTheFormatItsNameNamesWithTheSamePixels) {
  TScratchDir scratch;
  const std::string data = scratch.File("data.bin");
  WriteFileBytes(data, std::string("any bytes at all"));
  struct TCase {
    const char* name;
    const char* magic;
  };
  const TCase cases[] = {{"shot.png", "\x89PNG"}, {"shot.bmp", "BM"}, {"shot.ppm", "P6"}, {"shot.picture", "\x89PNG"}};
  QImage first;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = scratch.File(c.name);
    const TRunResult run = RenderEditor(scratch, {data, "--screenshot", file});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Only as many bytes as the signature has are compared. None of the signatures contains a zero
    // byte, so strlen gives their full length.
    EXPECT_EQ(ReadFileBytes(file).substr(0, std::strlen(c.magic)), c.magic);
    const QImage image = QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    // The PNG comes first in the table and becomes the reference. The comparison is exact, so only
    // formats that lose no pixel data can be added.
    if (first.isNull()) first = image;
    EXPECT_TRUE(image == first) << "the pixels differ from the PNG's";
  }
}

// Arguments holds everything behind the program's name, the data file included, because some cases
// name another file or two.
struct TCommandLineCase {
  const char* Name;
  std::vector<std::string> Arguments;  // after the data file; "@" stands for the scratch directory
  std::string Message;                 // the line on stderr, "@" again for the scratch directory
};

void PrintTo(const TCommandLineCase& c, std::ostream* os) { *os << c.Name; }

// The text is taken by value, so the table keeps its "@". Every occurrence is replaced, as the
// message about two files needs, and each search starts at the front again, so the directory's
// path must not contain an "@" itself.
std::string InScratch(std::string text, const TScratchDir& scratch) {
  for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, scratch.Path());
  return text;
}

class EditorCommandLine : public testing::TestWithParam<TCommandLineCase> {};

TEST_P(EditorCommandLine, RefusesBadInputWithAMessageAndWritesNoPicture) {
  const TCommandLineCase& c = GetParam();
  TScratchDir scratch;
  // The data file exists in every case, so that the refusal can only come from the argument under
  // test.
  WriteFileBytes(scratch.File("data.bin"), FourBytes);
  std::vector<std::string> argv{QUINDLE_EDIT_PROGRAM};
  for (const std::string& a : c.Arguments) argv.push_back(InScratch(a, scratch));
  const TRunResult run = RunProgram(argv, EditorEnvironment(scratch, "DISPLAY="));
  EXPECT_EQ(run.ExitCode, 2);
  // The message may stand anywhere in stderr, so other output there does no harm, and a case can
  // give just the start of the usage text.
  EXPECT_NE(run.Err.find(InScratch(c.Message, scratch)), std::string::npos) << run.Err;
  EXPECT_FALSE(std::filesystem::exists(scratch.File("shot.png")));
}

// 0x100000000 is the first value that no longer fits in 32 bits, and "1:0" is well formed but
// selects nothing; both are refused like text that is no number. The case without a screenshot
// option fails because the display variable is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorCommandLine,
    testing::Values(
        TCommandLineCase{"AnOffsetThatIsNoNumber", {"@/data.bin", "--offset", "12x", "--screenshot", "@/shot.png"},
                         "quindle-edit: bad --offset 12x\n"},
        TCommandLineCase{"AnOffsetBeyond32Bits", {"@/data.bin", "--offset", "0x100000000", "--screenshot", "@/shot.png"},
                         "quindle-edit: bad --offset 0x100000000\n"},
        TCommandLineCase{"ASelectionWithoutALength", {"@/data.bin", "--select", "5", "--screenshot", "@/shot.png"},
                         "quindle-edit: bad --select 5 (START:LENGTH)\n"},
        TCommandLineCase{"AnEmptySelection", {"@/data.bin", "--select", "1:0", "--screenshot", "@/shot.png"},
                         "quindle-edit: bad --select 1:0 (START:LENGTH)\n"},
        TCommandLineCase{"ASelectionInTheOldForm", {"@/data.bin", "--select", "1,2", "--screenshot", "@/shot.png"},
                         "quindle-edit: bad --select 1,2 (START:LENGTH)\n"},
        TCommandLineCase{"ASecondFile", {"@/data.bin", "@/data.bin", "--screenshot", "@/shot.png"},
                         "quindle-edit: one file at a time: @/data.bin @/data.bin\nusage: quindle-edit [FILE|-]"},
        TCommandLineCase{"AnUnknownOption", {"@/data.bin", "--frobnicate"}, "quindle-edit: Unknown option 'frobnicate'.\nusage:"},
        TCommandLineCase{"NoDisplayAndNoScreenshot", {"@/data.bin"}, "quindle-edit: no display to open a window on"},
        TCommandLineCase{"AFileThatCannotBeOpened", {"@/missing.bin", "--screenshot", "@/shot.png"},
                         "quindle-edit: Cannot open @/missing.bin: Cannot open file \"@/missing.bin\". No such file or directory\n"},
        TCommandLineCase{"APictureThatCannotBeWritten", {"@/data.bin", "--screenshot", "@/no/shot.png"},
                         "quindle-edit: cannot write @/no/shot.png\n"}),
    [](const testing::TestParamInfo<TCommandLineCase>& info) { return std::string(info.param.Name); });

}  // namespace
