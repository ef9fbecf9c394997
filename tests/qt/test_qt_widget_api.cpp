// SPDX-License-Identifier: MIT
// QuindleWidget's whole programming interface beyond the bytes: the state signalled after every
// key, click and wheel turn, the range of each change, the clean state through undo and redo,
// overwrite mode, bookmarks, change marks, the searches in both directions with their refusals,
// Replace All, export, the undo limit, the fonts, a NOTIFY signal for every property, and the
// repaint of many edits coalesced into one.
#include "tests/qt/QuindleWidgetFixture.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QStyle>
#include <QWheelEvent>

#include <gmock/gmock.h>

#include <functional>

using namespace quindle;
using ::testing::ElementsAre;

namespace {

// Drives the widget with Qt events and calls Settle() after each input helper, so assertions see
// the finished state. Keys and the wheel go straight to the control's own widget, while the mouse
// goes through the top-level window, which is why cell positions are mapped into window
// coordinates.
class QuindleWidgetApiTest : public QuindleWidgetTest {
 protected:
  QWidget* Screen() { return backend->Widget(hex().Handle()); }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Screen(), static_cast<Qt::Key>(key), modifiers);
    Settle();
  }
  // Sends one key click per character and settles once after the last, so the two digits of a byte
  // reach the control before anything is checked.
  void Type(const char* text) {
    QTest::keyClicks(Screen(), text);
    Settle();
  }
  // A point of the control's client area as the top-level window has it, for mouse events that
  // Qt routes as the window system's (with the buttons held between press and release).
  QPoint InWindow(int x, int y) { return backend->ClientWidget(hex().Handle())->mapTo(window.get(), QPoint(x, y)); }
  // Aims one pixel inside the byte's first digit and at half the row's height. A byte takes three
  // character widths, two digits and a blank. The row counts from the top of the view, so
  // CellOf(2, 3) is offset 2 * 16 + 3 = 35 only while the first row is on top.
  QPoint CellOf(int row, int column) {
    const int w = hex().Canvas()->TextWidth("H"), h = hex().Canvas()->TextHeight("H");
    return InWindow(hex().GetHexAreaLeft() + 3 * column * w + 1, row * h + h / 2);
  }
  // A positive count turns toward the end of the data: one notch is 120 units and a negative angle
  // scrolls down, so Wheel(3) sends -360.
  void Wheel(int notches) {
    const QPointF at(50, 50);
    QWheelEvent event(at, Screen()->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Screen(), &event);
    Settle();
  }
};

// ---- the state after every input

TEST_F(QuindleWidgetApiTest, EveryKeyClickAndWheelTurnThatMovesTheCaretSaysWhereItWent) {
  // 200 rows of 16 bytes make 3200, so offset 3200 in the cases below is the place behind the last
  // byte, not a byte.
  widget->setData(QByteArray(16 * 200, 'x'));
  // Starts in the second row, so that the click on the third is a real move.
  widget->setCursorPosition(20);
  struct Case {
    const char* name;
    std::function<void()> input;
    qint64 expected;  // -1: wherever the control put it, as long as the signal says so
  };
  // The order matters: the cases share one widget and go on from where the one before left the
  // caret. The click leaves 35, Home takes that to the row's start at 32, and End to 32 + 15 = 47.
  const Case cases[] = {
      {"a click on the third row", [&] {  // while the view shows the first rows
         QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, CellOf(2, 3));
         Settle();
       }, 35},
      {"Home", [&] { Key(Qt::Key_Home); }, 32},  // on the row clicked
      {"End", [&] { Key(Qt::Key_End); }, 47},
      {"Right", [&] { Key(Qt::Key_Right); }, -1},
      {"Down", [&] { Key(Qt::Key_Down); }, -1},
      {"Page Down", [&] { Key(Qt::Key_PageDown); }, -1},
      {"Page Up", [&] { Key(Qt::Key_PageUp); }, -1},
      {"Ctrl+End: behind the last byte", [&] { Key(Qt::Key_End, Qt::ControlModifier); }, 16 * 200},
      {"Ctrl+Home", [&] { Key(Qt::Key_Home, Qt::ControlModifier); }, 0},
      {"Ctrl+Page Down", [&] { Key(Qt::Key_PageDown, Qt::ControlModifier); }, 16 * 200},
      {"the wheel", [&] { Wheel(3); }, -1},
      {"a drag down two rows", [&] {
         QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, CellOf(0, 1));
         QTest::mouseMove(window->windowHandle(), CellOf(2, 5));
         QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, CellOf(2, 5));
         Settle();
       }, -1},
      {"a load", [&] { widget->setData(QByteArray(16 * 200, 'y')); }, 0},
  };
  QSignalSpy spy(widget, &QuindleWidget::cursorPositionChanged);
  for (const Case& c : cases) {
    const qint64 before = widget->cursorPosition();
    spy.clear();
    c.input();
    // The position is read from the control itself, so that the signal and the widget's property
    // are both checked against the source and not against each other.
    const qint64 after = hex().GetOffset();
    if (c.expected >= 0) {
      EXPECT_EQ(after, c.expected) << c.name;
    }
    // Input that leaves the caret in place must stay silent. This also serves the cases with -1,
    // where the control may decide not to move it.
    if (after == before) {
      EXPECT_EQ(spy.count(), 0) << c.name;
      continue;
    }
    // One signal for one step; a drag moves the caret at the press and again as it goes.
    ASSERT_GE(spy.count(), 1) << c.name;
    // The exemption hangs on the word "drag" in the case's name; renaming that case would hold it
    // to a single signal.
    if (std::string(c.name).find("drag") == std::string::npos) {
      EXPECT_EQ(spy.count(), 1) << c.name;
    }
    EXPECT_EQ(spy.last().at(0).toLongLong(), after) << c.name;
    EXPECT_EQ(widget->cursorPosition(), after) << c.name;
  }
  // The drag's selection was signalled as it stands.
  widget->setCursorPosition(0);
  // With no selection and the caret at the start, the drag below has to produce the selection
  // itself.
  widget->setSelection(0, 0);
  QSignalSpy selections(widget, &QuindleWidget::selectionChanged);
  // Picks the drag by its place, second from the end. A case added behind it, or a new order,
  // would run some other input here.
  cases[std::size(cases) - 2].input();
  ASSERT_GE(selections.count(), 1);
  EXPECT_EQ(selections.last().at(0).toLongLong(), widget->selectionStart());
  EXPECT_EQ(selections.last().at(1).toLongLong(), widget->selectionLength());
  // The drag goes from column 1 of the first row to column 5 of the third, offsets 1 to 37 with
  // the view at the top. More than 16 bytes shows that it crossed rows, without fixing whether the
  // byte under the pointer counts.
  EXPECT_GT(widget->selectionLength(), 16);
}

TEST_F(QuindleWidgetApiTest, EachChangeSaysWhichBytesItTouched) {
  widget->setData("ABCDEFGH");
  QSignalSpy spy(widget, &QuindleWidget::dataChanged);
  struct Case {
    const char* name;
    std::function<void()> change;
    qint64 offset, length;
  };
  // Each change works on the result of the one before, so the expected ranges follow from the
  // running size. "ABxyEFGH" with three bytes inserted at 3 has 11, hence 3 and 11 - 3 = 8.
  // Removing two at 1 leaves 9, hence 1 and 8. Removing the last byte leaves 8, so the range
  // starts at the new end and is empty.
  const Case cases[] = {
      {"an overwrite: its bytes", [&] { widget->replace(2, "xy"); }, 2, 2},
      {"an insertion: to the end", [&] { widget->insert(3, "123"); }, 3, 8},
      {"a removal: to the end", [&] { widget->remove(1, 2); }, 1, 8},
      {"a removal at the end", [&] { widget->remove(8, 1); }, 8, 0},
      {"a typed digit: its byte", [&] { widget->setCursorPosition(4); Type("f"); }, 4, 1},
      {"an undo of the digit", [&] { widget->undo(); }, 4, 1},
      {"a load: every byte", [&] { widget->setData("0123456789"); }, 0, 10},
  };
  for (const Case& c : cases) {
    spy.clear();
    c.change();
    // Stops the test on a wrong count, because the lines after it read the first signal and would
    // index an empty list.
    ASSERT_EQ(spy.count(), 1) << c.name;
    EXPECT_EQ(spy.at(0).at(0).toLongLong(), c.offset) << c.name;
    EXPECT_EQ(spy.at(0).at(1).toLongLong(), c.length) << c.name;
  }
}

TEST_F(QuindleWidgetApiTest, UndoAndRedoBackToTheCleanStateMakeTheDataUnmodifiedAgain) {
  widget->setData("ABCD");
  Record();
  // One digit changes only the high half of the byte, 0x41 to 0x11, and the caret stays. The
  // second digit makes it 0x12 and moves the caret to 1. Each digit is an undo step of its own,
  // which is what lets the clean state lie between them.
  Type("1");
  widget->setModified(false);  // as a save does: the clean state is here now
  Type("2");
  widget->undo();
  widget->undo();  // before the clean state: modified
  widget->redo();
  widget->redo();
  // Typed, marked clean, typed; undone past the clean state and redone back over it.
  EXPECT_THAT(Signals(), ElementsAre("modified", "can undo", "data", "unmodified",              // 1, clean
                                     "cursor 1", "modified", "data",                            // 2
                                     "data", "can redo", "cursor 0", "unmodified",              // undo to clean
                                     "data", "modified", "cannot undo",                         // undo past it
                                     "data", "can undo", "unmodified",                          // redo to clean
                                     "data", "modified", "cannot redo", "cursor 1"));           // redo past it
  // The literal is split because a hex escape takes in every hex digit that follows, and B, C and
  // D are hex digits.
  EXPECT_EQ(widget->data(), QByteArray("\x12" "BCD"));
  // Marked modified by the host, the data has no clean state until it is marked unmodified.
  widget->setModified(true);
  // The undo lands on the contents that were clean before the host's mark, and even that must not
  // make the data unmodified.
  widget->undo();
  widget->redo();
  EXPECT_TRUE(widget->isModified());
}

TEST_F(QuindleWidgetApiTest, TheInsertKeySwitchesBetweenOverwritingAndInserting) {
  widget->setData("AB");
  Record();
  EXPECT_TRUE(widget->overwriteMode());
  Key(Qt::Key_Insert);
  EXPECT_FALSE(widget->overwriteMode());
  // While inserting, the two digits build one new byte in front of "AB" rather than two.
  Type("7f");
  EXPECT_EQ(widget->data(), QByteArray("\x7f" "AB"));
  widget->setOverwriteMode(true);
  // Setting the mode it already has must not signal, which is why "overwrite" is counted once
  // below.
  widget->setOverwriteMode(true);
  // Typing adds signals of its own between the two switches, so the test counts the mode signals
  // and pins the first and last instead of comparing the whole list.
  const std::vector<std::string> emitted = Signals();
  EXPECT_EQ(std::count(emitted.begin(), emitted.end(), "insert"), 1);
  EXPECT_EQ(std::count(emitted.begin(), emitted.end(), "overwrite"), 1);
  EXPECT_EQ(emitted.front(), "insert");
  EXPECT_EQ(emitted.back(), "overwrite");
}

TEST_F(QuindleWidgetApiTest, TheWidgetsEditingRulesAreThoseOfOtherEditors) {
  struct Case {
    const char* name;
    QByteArray before;
    std::function<void()> keys;
    QByteArray after;
    qint64 selectionLength;
  };
  // A single digit fills the high half: in an empty document "7" gives 0x70, and "0" typed on 'B'
  // (0x42) gives 0x02 because the low half is kept. Lengths are passed for some of the arrays so
  // that their size does not rest on a terminator.
  const Case cases[] = {
      {"typing behind the last byte appends", "ABCD", [&] { Key(Qt::Key_End, Qt::ControlModifier); Type("1234"); },
       QByteArray("ABCD\x12\x34"), 0},
      {"an empty document takes its first byte", "", [&] { Type("7"); }, QByteArray("\x70", 1), 0},
      {"Shift+Down selects one row, not the caret's byte", QByteArray(64, 'x'), [&] { Key(Qt::Key_Down, Qt::ShiftModifier); },
       QByteArray(64, 'x'), 16},
      {"Right steps by a byte in the hex column", "ABCD", [&] { Key(Qt::Key_Right); Type("0"); }, QByteArray("A\x02" "CD", 4), 0},
  };
  for (const Case& c : cases) {
    // A load puts the caret back at 0, so these cases, unlike a running sequence, do not depend on
    // their order.
    widget->setData(c.before);
    c.keys();
    EXPECT_EQ(widget->data(), c.after) << c.name;
    EXPECT_EQ(widget->selectionLength(), c.selectionLength) << c.name;
  }
  // Each is a property with the control's rule a switch away.
  widget->setData("");
  EXPECT_EQ(widget->dataSize(), 0);
  QSignalSpy spy(widget, &QuindleWidget::editingRulesChanged);
  widget->setAllowEmpty(false);
  EXPECT_EQ(spy.count(), 1);
  // The load of nothing still succeeds with the rule switched; it is the result that differs, one
  // zero byte instead of none.
  ASSERT_TRUE(widget->setData(""));
  EXPECT_EQ(widget->data(), QByteArray(1, '\0')) << "the control's one byte of empty data";
}

// ---- bookmarks and change marks

TEST_F(QuindleWidgetApiTest, BookmarksAreSetListedVisitedAndClearedByNumber) {
  widget->setData(QByteArray(64, '\0'));
  // Moved before the recording starts, so that the signal list below holds no "cursor 5".
  widget->setCursorPosition(5);
  Record();
  // Without an offset the bookmark goes to the caret, here 5.
  ASSERT_TRUE(widget->setBookmark(0));
  ASSERT_TRUE(widget->setBookmark(9, 40));
  // Two numbers may mark the same byte: 3 joins 0 at offset 5 and does not replace it.
  Key(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);  // at the caret too
  EXPECT_EQ(widget->bookmarks(), (QMap<int, qint64>{{0, 5}, {3, 5}, {9, 40}}));
  ASSERT_TRUE(widget->gotoBookmark(9));
  EXPECT_EQ(widget->cursorPosition(), 40);
  ASSERT_TRUE(widget->clearBookmark(0));
  EXPECT_EQ(widget->bookmarkOffset(0), -1);
  // The list is exact: three bookmarks set, one visit, one cleared. Visiting moves the caret but
  // does not count as a change of the bookmarks.
  EXPECT_THAT(Signals(), ElementsAre("bookmarks", "bookmarks", "bookmarks", "cursor 40", "bookmarks"));

  struct Refusal {
    std::function<bool()> call;
    const char* error;
  };
  // The bounds are tried just outside: numbers 10 and -1, and offset 64 in 64 bytes, whose last
  // byte is 63. Bookmark 0 can serve as the unset one because it was cleared above.
  const Refusal refusals[] = {
      {[&] { return widget->setBookmark(10); }, "setBookmark: bookmark 10 does not exist: they are numbered 0 to 9"},
      {[&] { return widget->setBookmark(1, 64); }, "setBookmark: offset 64 lies past the end of the data (64 bytes)"},
      {[&] { return widget->gotoBookmark(0); }, "gotoBookmark: bookmark 0 is not set"},
      {[&] { return widget->clearBookmark(-1); }, "clearBookmark: bookmark -1 does not exist: they are numbered 0 to 9"},
  };
  for (const Refusal& r : refusals) {
    EXPECT_FALSE(r.call()) << r.error;
    EXPECT_EQ(widget->errorString().toStdString(), r.error);
  }
  // A refusal must leave the bookmarks alone and signal nothing. The earlier call of Signals()
  // took the recorded ones with it, so the empty list covers the refusals alone.
  EXPECT_EQ(widget->bookmarks(), (QMap<int, qint64>{{3, 5}, {9, 40}}));
  EXPECT_TRUE(Signals().empty());
}

TEST_F(QuindleWidgetApiTest, ChangedBytesAreMarkedUntilTheMarksAreClearedWhileTheDataStaysModified) {
  widget->setData("ABCDEF");
  QSignalSpy spy(widget, &QuindleWidget::markChangesChanged);
  widget->setMarkChanges(true);
  widget->setMarkChanges(true);
  EXPECT_EQ(spy.count(), 1);
  // Gives "ABxyEF": the marks must cover offsets 2 and 3 and nothing beside them.
  widget->replace(2, "xy");
  EXPECT_FALSE(widget->isChanged(1));
  EXPECT_TRUE(widget->isChanged(2));
  EXPECT_TRUE(widget->isChanged(3));
  EXPECT_FALSE(widget->isChanged(6));  // past the end
  // Marks and the modified state are separate: dropping the marks does not declare the data saved.
  widget->clearChangeMarks();
  EXPECT_FALSE(widget->isChanged(2));
  EXPECT_TRUE(widget->isModified());
}

// ---- searches and Replace All

TEST_F(QuindleWidgetApiTest, BackwardSearchesGiveTheLastHitAtOrBeforeTheirStart) {
  // "ab" starts at 0, 3 and 6. The integers are appended with explicit lengths because their zero
  // bytes would otherwise end the literals.
  QByteArray bytes("ab ab ab");
  bytes += QByteArray("\x02\x00\x00\x00", 4);  // 8: 2 as a 32-bit integer
  bytes += QByteArray("\x02\x00\x00\x00", 4);  // 12
  widget->setData(bytes);
  struct Case {
    const char* name;
    qint64 found, expected;
  };
  // The searches run while this table is built, not in the loop. A start limits where a hit may
  // begin, not where it ends: from 5 the hit at 6 is too late and 3 is found, from 3 the hit at 3
  // still counts, and the integer at 12 is out of reach from 11.
  const Case cases[] = {
      {"bytes from the end", widget->lastIndexOf("ab"), 6},
      {"bytes from an offset", widget->lastIndexOf("ab", 5), 3},
      {"bytes starting at the offset", widget->lastIndexOf("ab", 3), 3},
      {"bytes before the first", widget->lastIndexOf("ab", -1 + 1), 0},
      {"text", widget->lastIndexOfText("b a", 6), 4},
      {"hex", widget->lastIndexOfHex("02 00"), 12},
      {"integer", widget->lastIndexOfInteger(2, 11), 8},
      {"nothing there", widget->lastIndexOf("zz"), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, c.expected) << c.name;
  // The last search found nothing, yet there is no error: a miss is an answer, not a refusal.
  EXPECT_EQ(widget->errorString(), "");
}

TEST_F(QuindleWidgetApiTest, HexPatternsTakeBlanksBetweenPairsAndAnythingElseIsRefusedWithTheReason) {
  // The length is given because the data begins with a zero byte. "DEAD" then lies at 1 and "BEEF"
  // at 3.
  widget->setData(QByteArray("\x00\xde\xad\xbe\xef", 5));
  struct Case {
    const char* pattern;
    qint64 expected;
    const char* error;
  };
  // Case does not matter, and blanks may stand around pairs but not inside one. Positions in the
  // messages count characters of the pattern from 0, so the blank in "D EAD" is at 1.
  const Case cases[] = {
      {"DEAD", 1, ""},
      {"de ad  be", 1, ""},
      {" BEEF ", 3, ""},
      {"zz", -1, "indexOfHex: \"zz\" is not hex bytes: \"z\" at position 0 is not a hex digit"},
      {"DEA", -1, "indexOfHex: \"DEA\" is not hex bytes: 3 hex digits: a byte takes two"},
      {"D EAD", -1, "indexOfHex: \"D EAD\" is not hex bytes: a blank at position 1 splits a byte's two digits"},
      {"", -1, "indexOfHex: \"\" is not hex bytes: no hex digits"},
      {"0x00", -1, "indexOfHex: \"0x00\" is not hex bytes: \"x\" at position 1 is not a hex digit"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(widget->indexOfHex(c.pattern), c.expected) << c.pattern;
    // A refused pattern returns -1 as a miss does; only the error text tells them apart, so it is
    // compared for the accepted patterns too.
    EXPECT_EQ(widget->errorString().toStdString(), c.error) << c.pattern;
  }
}

TEST_F(QuindleWidgetApiTest, TextIsSearchedForInTheEncodingTheCharacterAreaShows) {
  // Five bytes: 'x', three for the Chinese character, and 'y'. The hit expected below is therefore
  // a byte offset, 1.
  const QByteArray utf8 = QStringLiteral("x\u4e2dy").toUtf8();
  widget->setData(utf8);
  EXPECT_EQ(widget->indexOfText(QStringLiteral("\u4e2d")), -1);  // not in Windows-1252
  // Text that the encoding cannot express is refused with a reason, unlike text that is merely
  // absent.
  EXPECT_NE(widget->errorString(), "");
  widget->setDrawCharStyle(QuindleWidget::Utf8Chars);
  EXPECT_EQ(widget->indexOfText(QStringLiteral("\u4e2dy")), 1);
  // The successful search has cleared the error left by the refused one.
  EXPECT_EQ(widget->errorString(), "");
}

TEST_F(QuindleWidgetApiTest, ReplaceAllIsOneUndoableChangeAndRefusesAReadOnlyDocument) {
  widget->setData("ab cab ab");
  struct Case {
    const char* name;
    QByteArray before, after;
    bool inSelection;
    qint64 count;
    QByteArray result;
  };
  const Case cases[] = {
      {"the same length", "ab", "XY", false, 3, "XY cXY XY"},
      {"longer", "ab", "123", false, 3, "123 c123 123"},
      {"shorter", "ab", "", false, 3, " c "},
      {"in the selection", "ab", "--", true, 1, "ab c-- ab"},
      {"nothing found", "zz", "y", false, 0, "ab cab ab"},
  };
  for (const Case& c : cases) {
    widget->setData("ab cab ab");
    // Covers offsets 3 to 6. Of the hits at 0, 4 and 7 only the one at 4 lies inside, hence a
    // count of 1 and "ab c-- ab".
    if (c.inSelection) widget->setSelection(3, 4);  // "cab "
    EXPECT_EQ(widget->replaceAll(c.before, c.after, c.inSelection), c.count) << c.name;
    EXPECT_EQ(widget->data(), c.result) << c.name;
    // Without a hit this call made no change, so there is no step of its own to undo.
    if (c.count == 0) continue;
    // A single undo must bring back all three replacements, also where the new bytes have another
    // length and the later hits have shifted.
    widget->undo();
    EXPECT_EQ(widget->data(), QByteArray("ab cab ab")) << c.name;
  }
  widget->setReadOnly(true);
  // -1 stands for a refusal, so that it cannot be taken for 0, a search without hits.
  EXPECT_EQ(widget->replaceAll("ab", "XY"), -1);
  EXPECT_EQ(widget->errorString(), "replaceAll: the data is read-only");
  EXPECT_EQ(widget->data(), QByteArray("ab cab ab"));
}

// ---- export

TEST_F(QuindleWidgetApiTest, ExportWritesTheSelectionOrEveryByteInEachFormat) {
  // Bytes 41 00 FF 27, chosen to test a zero, a byte above ASCII and a quote that Python has to
  // escape. The length keeps the zero from ending the data.
  widget->setData(QByteArray("A\0\xff'", 4));
  widget->setSelection(1, 2);
  using F = QuindleWidget::ExportFormat;
  struct Case {
    const char* name;
    F format;
    bool selectionOnly;
    QByteArray expected;
  };
  // The paddings add up to a row of 16 * 3 = 48 columns and 16 characters: 11 + 37 and 4 + 12. The
  // selection starts at column 1 and keeps its place in the row, so three blanks stand for the
  // byte before it. The 41 blanks after "00 FF" are 40 to fill the 48 columns and one for that
  // byte's character.
  const Case cases[] = {
      // The control's dump lines: both areas padded to a whole row, other bytes than ASCII as dots.
      {"hex dump", F::HexDump, false, "00000000: 41 00 FF 27" + QByteArray(37, ' ') + "A..'" + QByteArray(12, ' ') + "\n"},
      {"hex dump without addresses", F::HexDumpNoAddress, true, "   00 FF" + QByteArray(41, ' ') + ".." + QByteArray(13, ' ') + "\n"},
      {"C array", F::CArray, true, "const unsigned char data[2] = {\n    0x00, 0xFF\n};\n"},
      {"Python bytes", F::PythonBytes, false, "b'A\\x00\\xff\\''\n"},
      {"base64", F::Base64, false, "QQD/Jw==\n"},
      {"raw", F::Raw, true, QByteArray("\0\xff", 2)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(widget->exportData(c.format, c.selectionOnly).toStdString(), c.expected.toStdString()) << c.name;
  widget->setSelection(0, 0);
  // An empty selection falls back to the whole data, so the result equals the full base64 export
  // above.
  EXPECT_EQ(widget->exportData(F::Base64, true), "QQD/Jw==\n") << "without a selection: every byte";

  QBuffer buffer;
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
  EXPECT_TRUE(widget->exportTo(&buffer, F::CArray));
  EXPECT_EQ(buffer.data(), widget->exportData(F::CArray));
  buffer.close();
  // The same buffer once closed: the export reports failure and names the device as the reason.
  EXPECT_FALSE(widget->exportTo(&buffer, F::CArray));
  EXPECT_EQ(widget->errorString(), "exportTo: the device is not open for writing");
}

// ---- properties

TEST_F(QuindleWidgetApiTest, AnUndoLimitOutsideItsRangeIsRefusedAndTheHistoryKept) {
  widget->setData("AB");
  widget->replace(0, "x");
  QSignalSpy spy(widget, &QuindleWidget::undoLimitChanged);
  // The values next to both ends of the range, -1 and 101.
  for (int limit : {-1, QuindleWidget::MaxUndoLimit + 1}) {
    EXPECT_FALSE(widget->setUndoLimit(limit)) << limit;
    EXPECT_EQ(widget->errorString(), QStringLiteral("setUndoLimit: %1 is outside 0 to 100").arg(limit));
  }
  EXPECT_EQ(widget->undoLimit(), 10);
  // The replacement can still be undone, so a refused limit has not dropped the history on its
  // way.
  EXPECT_TRUE(widget->canUndo());
  EXPECT_TRUE(widget->setUndoLimit(QuindleWidget::MaxUndoLimit));
  // The spy was there during the refusals as well; the one signal belongs to the accepted limit.
  EXPECT_EQ(spy.count(), 1);
}

TEST_F(QuindleWidgetApiTest, AFontSetOnTheWidgetIsTheControlsAndAProportionalOneGivesWayToTheFixedFont) {
  QSignalSpy spy(widget, &QuindleWidget::controlFontChanged);
  QFont mono("DejaVu Sans Mono");
  mono.setPixelSize(20);
  widget->setFont(mono);
  Settle();
  EXPECT_EQ(hex().GetFont()->Name(), "DejaVu Sans Mono");
  // The control's height is the pixel size with a minus sign, 20 as -20 and later 14 as -14.
  EXPECT_EQ(hex().GetFont()->Height(), -20);
  EXPECT_EQ(widget->errorString(), "");
  EXPECT_EQ(spy.count(), 1);

  QFont sans("DejaVu Sans");
  sans.setPixelSize(14);
  widget->setFont(sans);
  Settle();
  // QFontInfo gives the family actually used, while the system font may carry only an alias.
  const QString fixed = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
  EXPECT_EQ(QString::fromStdString(hex().GetFont()->Name()), fixed);
  EXPECT_EQ(hex().GetFont()->Height(), -14);
  EXPECT_EQ(widget->errorString(),
            QStringLiteral("setFont: \"DejaVu Sans\" is not fixed-pitch; the control draws \"%1\" at its size instead").arg(fixed));

  // Unlike setFont, this call puts no other font in place: it returns false and the control keeps
  // the font it had, still at -14.
  EXPECT_FALSE(widget->setControlFont(sans));
  EXPECT_EQ(widget->errorString(), "setControlFont: \"DejaVu Sans\" is refused: Font must have the same width");
  EXPECT_EQ(hex().GetFont()->Height(), -14);
}

TEST_F(QuindleWidgetApiTest, AFontInheritedFromTheWindowLeavesTheControlsFontAlone) {
  const std::string before = hex().GetFont()->Name();
  QFont sans("DejaVu Sans");
  sans.setPixelSize(30);
  // Qt hands a window's font down to its children. Only a font set on the widget itself may reach
  // the control.
  window->setFont(sans);
  Settle();
  EXPECT_EQ(hex().GetFont()->Name(), before);
}

TEST_F(QuindleWidgetApiTest, EveryPropertyOfTheWidgetHasANotifySignalThatFiresOnceForAChange) {
  const QMetaObject& meta = QuindleWidget::staticMetaObject;
  int own = 0;
  // Starts at the offset of the class's own properties, leaving out those inherited from its Qt
  // bases.
  for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i, ++own)
    EXPECT_TRUE(meta.property(i).hasNotifySignal()) << meta.property(i).name();
  // Keeps the loop above from passing because it found next to nothing to check.
  EXPECT_GT(own, 20);

  struct Case {
    const char* property;
    QVariant value;
  };
  // The cases build on each other in one widget, and each value must differ from the one in force
  // at its turn, or the first write would have nothing to signal.
  const Case cases[] = {
      {"borderStyle", QVariant::fromValue(QuindleWidget::NoBorder)},
      {"scrollBars", QVariant::fromValue(QuindleWidget::VerticalScrollBar)},
      {"tabStop", false},
      {"color", QColor(Qt::yellow)},
      {"ctl3D", false},
      {"drawCharStyle", QVariant::fromValue(QuindleWidget::Utf8Chars)},
      {"undoLimit", 5},
      {"options", QVariant::fromValue(QuindleWidget::Options(QuindleWidget::ShowCaret | QuindleWidget::AllowSelect))},
      {"hexForeColor", QColor(Qt::darkRed)},
      {"selectionBackColor", QColor(Qt::darkGreen)},
      {"changedColor", QColor(Qt::magenta)},
      {"overwriteMode", false},
      {"markChanges", true},
      {"readOnly", false},  // the options above took editing away
      {"bytesPerLine", 32},
      {"addressOffset", QVariant::fromValue(quint64(0xFFFFFFFF00000000ull))},
      {"addressWidth", 12},
      {"showAddress", false},
      {"showCharacters", false},
      {"fitBytesPerLine", true},
  };
  for (const Case& c : cases) {
    const QMetaProperty p = meta.property(meta.indexOfProperty(c.property));
    ASSERT_TRUE(p.isValid()) << c.property;
    // The signal comes from the property's own declaration, so a new case needs just a name and a
    // value, and a property tied to the wrong signal fails here.
    QSignalSpy spy(widget, p.notifySignal());
    ASSERT_TRUE(p.write(widget, c.value)) << c.property;
    ASSERT_TRUE(p.write(widget, c.value)) << c.property;  // the same value again: no signal
    EXPECT_EQ(spy.count(), 1) << c.property;
    EXPECT_EQ(p.read(widget), c.value) << c.property;
  }
}

TEST_F(QuindleWidgetApiTest, RowsThatFitTheWidthFollowItAndSaySo) {
  widget->setData(QByteArray(1000, 'x'));
  widget->setCursorPosition(500);
  QSignalSpy spy(widget, &QuindleWidget::bytesPerLineChanged);
  widget->setFitBytesPerLine(true);
  Settle();
  const int wide = widget->bytesPerLine();
  EXPECT_EQ(wide % 8, 0);
  window->resize(window->width() / 2, window->height());
  Settle();
  const int narrow = widget->bytesPerLine();
  EXPECT_LT(narrow, wide);
  // Settling the new width may take more than one step, so the count is open; the last signal must
  // carry the final value.
  ASSERT_GE(spy.count(), 1);
  EXPECT_EQ(spy.last().at(0).toInt(), narrow);
  EXPECT_EQ(widget->cursorPosition(), 500) << "the caret stays on its byte";
  // Refusals leave the layout as it was.
  EXPECT_FALSE(widget->setBytesPerLine(0));
  EXPECT_EQ(widget->errorString(), "setBytesPerLine: 0 is outside 1 to 256");
  EXPECT_FALSE(widget->setAddressWidth(17));
  EXPECT_EQ(widget->errorString(), "setAddressWidth: 17 is outside 0 to 16");
  // Neither refused call may disturb the fitted rows.
  EXPECT_EQ(widget->bytesPerLine(), narrow);
  // Turning the fit off brings back 16 bytes per row instead of keeping the fitted number.
  widget->setFitBytesPerLine(false);
  EXPECT_EQ(widget->bytesPerLine(), 16);
}

TEST_F(QuindleWidgetApiTest, TheSystemColoursFollowANewApplicationPalette) {
  // Style and palette belong to the whole application, so both are kept to be put back for the
  // tests that follow.
  const QPalette before = QApplication::palette();
  const QString style = QApplication::style()->name();
  QPalette dark = before;
  dark.setColor(QPalette::Base, QColor(0x11, 0x22, 0x33));
  // TColor holds blue in the high byte and red in the low one, so the colour 11 22 33 reads
  // 0x332211. This stops the test before the style is touched, so leaving here needs no restoring.
  ASSERT_NE(ColorToRGB(clWindow), static_cast<TColor>(0x332211));  // the colours as they were, read once
  // A new style and palette together, as an application's theme switch gives them.
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setPalette(dark);
  Settle();
  // The window behind the rows (clWindow) and the areas at their defaults take the new base.
  EXPECT_EQ(ColorToRGB(clWindow), static_cast<TColor>(0x332211));
  EXPECT_EQ(hex().GetColors()->DrawnHexColor().BackColor, static_cast<TColor>(0x332211));
  // The checks above do not end the test when they fail, so this point is reached. As in the
  // switch, the style comes first and the palette last, so that the palette set here is the one
  // that stays.
  QApplication::setStyle(style);
  QApplication::setPalette(before);
  Settle();
}

// ---- repaints

TEST_F(QuindleWidgetApiTest, EditsInARowRepaintOnceWhenTheEventLoopComesBack) {
  widget->setData(QByteArray(4096, '\0'));
  // Lets the load finish its own repaint, so that the open update seen below can come only from
  // the edits.
  Settle();
  // One byte at the start of each of the first 100 rows, the last at 99 * 16 = 1584, without
  // returning to the event loop in between.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(widget->replace(i * 16, "\x41"));
  // The bracket of the edits is still open: nothing has been drawn of them yet.
  EXPECT_TRUE(hex().IsUpdating());
  // Only the drawing waits: the data can be read back at once while the update is still open.
  EXPECT_EQ(widget->dataAt(16 * 99, 1), QByteArray("\x41"));
  Settle();
  EXPECT_FALSE(hex().IsUpdating());
  // What the window shows now is what a full repaint draws.
  const QImage coalesced = Screen()->grab().toImage();
  // Forces a full redraw to compare with. A row that the combined repaint had missed would differ
  // between the two images.
  hex().Invalidate();
  Settle();
  EXPECT_EQ(Screen()->grab().toImage(), coalesced);
}

}  // namespace
