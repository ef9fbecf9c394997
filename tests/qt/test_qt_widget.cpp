// SPDX-License-Identifier: MIT
// QuindleWidget: the control inside a Qt widget, its Qt-shaped programming interface (the bytes,
// the editing state and the searches, with signals that carry their values and refusals that
// change nothing), its stored properties as Qt properties with the control's defaults, the
// control on the system clipboard, the palette's colours and the accessible interface.
#include "tests/qt/QuindleWidgetFixture.h"

#include "Quindle/Quindle.h"
#include "QuindleQt/QuindleAccessible.h"
#include "QuindleQt/QuindleWidget.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>
#include <QMetaProperty>
#include <QCursor>
#include <QMimeData>
#include <QTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

using namespace quindle;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {


// The test compares addresses, not equal values. The other tests reach the control's Qt widgets
// through backend by window handle, and those handles mean something only in the backend object
// that made them.
TEST_F(QuindleWidgetTest, UsesTheInstalledQtBackend) { EXPECT_EQ(&QuindleQtBackend(), backend.get()); }

TEST_F(QuindleWidgetTest, TheControlsWindowFillsTheWidgetInItsLayout) {
  QWidget* controlWindow = backend->Widget(hex().Handle());
  // An assertion, not an expectation, because the next lines dereference the pointer and a null
  // would end the whole run instead of this test.
  ASSERT_NE(controlWindow, nullptr);
  EXPECT_EQ(controlWindow->parentWidget(), widget);
  EXPECT_EQ(controlWindow->size(), widget->size());
  window->resize(500, 200);
  Settle();
  // The sizes are compared with the widget's own and not with 500 by 200, so margins of the layout
  // around the widget do not matter.
  EXPECT_EQ(hex().Width(), widget->width());
  EXPECT_EQ(hex().Height(), widget->height());
}

TEST_F(QuindleWidgetTest, ARecreatedWindowTakesThePlaceOfTheOldInTheWidget) {
  const HWND before = hex().Handle();
  // Read while the old window still exists: after the border changes, the old handle no longer
  // leads to a widget.
  const int clientWithEdge = backend->ClientSize(before).cx;
  widget->setCtl3D(false);  // a plain border instead of the client edge: a new window
  Settle();
  const HWND after = hex().Handle();
  ASSERT_NE(after, before);
  EXPECT_EQ(backend->Widget(before), nullptr);
  QWidget* controlWindow = backend->Widget(after);
  ASSERT_NE(controlWindow, nullptr);
  EXPECT_EQ(controlWindow->parentWidget(), widget);
  EXPECT_EQ(controlWindow->size(), widget->size());
  // The client edge takes 2 pixels on each side and the plain border 1, so the client area gains 4
  // - 2 = 2 pixels in width. The widget itself keeps its size.
  EXPECT_EQ(backend->ClientSize(after).cx, clientWithEdge + 2);
  // The focus proxy has to move along with the window. A proxy left on the old window would mean
  // that setFocus() on the widget no longer brings the keys to the control.
  EXPECT_EQ(widget->focusProxy(), controlWindow);
}

TEST_F(QuindleWidgetTest, DraggingTheThumbPastSixteenBitsScrollsToTheRowDraggedTo) {
  Load(std::string(16 * 200000, '\x5A'));  // 200000 rows
  QScrollBar* bar = backend->ScrollBar(hex().Handle(), SB_VERT);
  ASSERT_NE(bar, nullptr);
  // The range must reach past 65535 for the test to prove anything. Position 150000 cut to 16 bits
  // would be 150000 - 2 * 65536 = 18928, and the top row would show it.
  ASSERT_GT(bar->maximum(), 150000);
  // With the slider marked as down, a new slider position counts as a drag by the user, so the
  // control is told the way a real drag tells it and not through a plain setValue().
  bar->setSliderDown(true);
  bar->setSliderPosition(150000);
  EXPECT_EQ(hex().GetTopRow(), 150000);
  bar->setSliderDown(false);
  Settle();
  // Checked again after the release, because the end of a drag is a separate notice to the control
  // and must not send the view to another row.
  EXPECT_EQ(hex().GetTopRow(), 150000);
  EXPECT_EQ(bar->value(), 150000);
}

TEST_F(QuindleWidgetTest, TheAutomaticScrollOfADragStopsWhenTheButtonIsReleased) {
  Load(std::string(16 * 1000, '\x11'));
  QWidget* client = backend->ClientWidget(hex().Handle());
  QWindow* screenWindow = window->windowHandle();
  // The mouse events go to the top-level window, so points in the client widget are mapped to that
  // window's coordinates first. The 4 pixels place the press inside the first byte's first digit
  // in the top row.
  const QPoint press = client->mapTo(window.get(), QPoint(hex().GetHexAreaLeft() + 4, 4));
  const QPoint below = client->mapTo(window.get(), QPoint(hex().GetHexAreaLeft() + 4, client->height() + 6));  // on the bar below the rows
  QTest::mousePress(screenWindow, Qt::LeftButton, {}, press);
  Settle();
  // The press alone must not scroll; otherwise the single row counted at the end could come from
  // the press and not from the drag.
  ASSERT_EQ(hex().GetTopRow(), 0);
  // The release comes while the scroll pauses between its steps; the pointer stays below.
  QTimer::singleShot(0, [&] { QTest::mouseRelease(screenWindow, Qt::LeftButton, {}, below); });
  // The zero timer set above fires only once events are processed again, so the release is not
  // sent ahead of the move but arrives while the drag is being handled.
  QCursor::setPos(window->mapToGlobal(below));
  QTest::mouseMove(screenWindow, below);
  Settle();
  // Exactly one step: the drag scrolled a row before the release was seen. A scroll that went on
  // while the pointer stayed below would give a larger row.
  EXPECT_EQ(hex().GetTopRow(), 1);
  EXPECT_FALSE(IsMouseButtonDown(VK_LBUTTON));
  // The drag began on the first byte and ended in a lower row, so the selection spans more than
  // one full row of 16 bytes.
  EXPECT_GT(hex().GetSelLength(), 16);
}

TEST_F(QuindleWidgetTest, TypingIntoTheWidgetChangesTheBytesAndSaysSo) {
  Load(std::string(32, '\0'));
  QSignalSpy changed(widget, &QuindleWidget::dataChanged);
  widget->setFocus();
  Settle();
  // The keys go straight to the control's own window. Each character is one hex digit: the 4 fills
  // the high half of byte 0 and the a the low half, which gives 0x4A.
  QTest::keyClicks(backend->Widget(hex().Handle()), "4a");
  Settle();
  const auto* data = static_cast<const uint8_t*>(hex().GetDataAddr());
  EXPECT_EQ(data[0], 0x4A);
  // At least one, since the test does not settle whether two digits typed into the same byte are
  // signalled once or twice.
  EXPECT_GE(changed.count(), 1);
}

TEST_F(QuindleWidgetTest, EveryPropertyStartsAtTheControlsDefaultAndResetsToIt) {
  struct Case {
    const char* name;
    // Any value that differs from the default will do. One equal to the default would fail the
    // check that the write had an effect.
    QVariant other;
  };
  const Case cases[] = {
      {"borderStyle", QVariant::fromValue(QuindleWidget::NoBorder)},
      {"scrollBars", QVariant::fromValue(QuindleWidget::VerticalScrollBar)},
      {"tabStop", false},
      {"color", QColor(Qt::gray)},
      {"ctl3D", false},
      {"controlFont", QFont("DejaVu Sans Mono")},
      {"drawCharStyle", QVariant::fromValue(QuindleWidget::DotForSpecialChars)},
      {"undoLimit", 3},
      {"options", QVariant::fromValue(QuindleWidget::Options(QuindleWidget::Editing))},
      {"addressBackColor", QColor(Qt::red)},
      {"addressForeColor", QColor(Qt::red)},
      {"hexBackColor", QColor(Qt::red)},
      {"hexForeColor", QColor(Qt::red)},
      {"charBackColor", QColor(Qt::red)},
      {"charForeColor", QColor(Qt::red)},
      {"caretBackColor", QColor(Qt::red)},
      {"caretForeColor", QColor(Qt::red)},
      {"selectionBackColor", QColor(Qt::red)},
      {"selectionForeColor", QColor(Qt::red)},
  };
  // A widget that nobody has written to supplies the defaults, so this test holds no copy of them;
  // their actual values are checked in ThePropertiesReadTheControlsDefaults.
  const QuindleWidget fresh;
  for (const Case& c : cases) {
    const QMetaObject& meta = QuindleWidget::staticMetaObject;
    const QMetaProperty property = meta.property(meta.indexOfProperty(c.name));
    // An unknown name gives index -1 and with it an invalid property, so a renamed property stops
    // the test here with its name.
    ASSERT_TRUE(property.isValid()) << c.name;
    EXPECT_TRUE(property.isResettable()) << c.name;
    const QVariant initial = property.read(&fresh);
    ASSERT_TRUE(property.write(widget, c.other)) << c.name;
    // Without this check a writer that did nothing would pass, because the reset below would then
    // find the default still in place.
    EXPECT_NE(property.read(widget), initial) << c.name;
    ASSERT_TRUE(property.reset(widget)) << c.name;
    EXPECT_EQ(property.read(widget), initial) << c.name;
  }
}

TEST_F(QuindleWidgetTest, TheUtf8StyleDrawsASequencesCharacterOnItsFirstByte) {
  // The code page is shared by the whole process, so it is kept here and put back at the end for
  // the tests that follow.
  const int saved = SystemCodePage();
  SetSystemCodePage(CP_WINDOWS_1252);
  widget->setData(QByteArray("a\x80\xE2\x82\xAC", 5));  // the euro sign in Windows-1252, then in UTF-8
  // Gives the picture of one character cell in the first row, where column and byte offset are the
  // same. The font has a fixed pitch, so the width of one letter serves for each column.
  auto cell = [&](int col) {
    Settle();
    const QImage image = backend->ClientWidget(hex().Handle())->grab().toImage();
    const int w = hex().Canvas()->TextWidth("H"), h = hex().Canvas()->TextHeight("H");
    return image.copy(hex().GetChrAreaLeft() + col * w, 0, w, h);
  };
  widget->setDrawCharStyle(QuindleWidget::GeneralChars);
  // Byte 1 is 0x80, the euro sign in the code page. Its picture is the pattern that the UTF-8
  // drawing is compared with, so no font's glyph has to be known here.
  const QImage euro = cell(1);
  // The style is set by the name of its enumerator, as a form or a style sheet gives it, which
  // works only while the enumeration is known to Qt's meta-object system.
  ASSERT_TRUE(widget->setProperty("drawCharStyle", "Utf8Chars"));
  EXPECT_EQ(hex().GetDrawCharStyle(), dcUtf8);
  EXPECT_EQ(cell(2), euro);
  EXPECT_NE(cell(1), euro);  // a stray continuation byte now
  EXPECT_NE(cell(3), cell(2));
  // Bytes 3 and 4 are the 0x82 and 0xAC that continue the sequence. They look alike and unlike
  // byte 2, so the character is drawn once and not repeated on each of its bytes.
  EXPECT_EQ(cell(4), cell(3));
  SetSystemCodePage(saved);
}

TEST_F(QuindleWidgetTest, ThePropertiesReadTheControlsDefaults) {
  struct Case {
    const char* name;
    QVariant value;
  };
  const Case cases[] = {
      {"borderStyle", QVariant::fromValue(QuindleWidget::SingleBorder)},
      {"scrollBars", QVariant::fromValue(QuindleWidget::BothScrollBars)},
      {"tabStop", true},
      {"color", QColor(Qt::white)},
      {"ctl3D", true},
      {"drawCharStyle", QVariant::fromValue(QuindleWidget::DoubleByteChars)},
      {"undoLimit", 10},
      {"options", QVariant::fromValue(QuindleWidget::Options(QuindleWidget::Editing | QuindleWidget::ShowCaret |
                                                             QuindleWidget::AutoHideSelection |
                                                             QuindleWidget::AllowSelect))},
      {"addressBackColor", QColor(Qt::white)},
      {"addressForeColor", QColor(Qt::blue)},
      {"hexBackColor", QColor(Qt::white)},
      {"hexForeColor", QColor(Qt::black)},
      {"charBackColor", QColor(Qt::white)},
      {"charForeColor", QColor(Qt::black)},
      {"caretBackColor", QColor(Qt::blue)},
      {"caretForeColor", QColor(Qt::white)},
      {"selectionBackColor", QColor(0, 0, 128)},
      {"selectionForeColor", QColor(Qt::white)},
  };
  for (const Case& c : cases) EXPECT_EQ(widget->property(c.name), c.value) << c.name;
  // The default font is reported as the family drawn, the system's fixed-pitch one, at 16 pixels
  // given in points, so that a form that stores it gives the same size back.
  const QFont font = widget->controlFont();
  // The layer is asked for the same font, 16 pixels high (a negative height is the height of the
  // characters), and answers with the family that really stands in for it.
  EXPECT_EQ(font.family(), QString::fromStdString(backend->FontInfo(TFontSpec{"Fixedsys", -16}).FaceName));
  EXPECT_NE(font.family(), "Fixedsys");
  // 16 pixels at 96 dots per inch are 16 * 72 / 96 = 12 points.
  EXPECT_EQ(font.pointSizeF(), 12.0);
}

TEST_F(QuindleWidgetTest, PropertyWritersReachTheControl) {
  widget->setSelectionBackColor(QColor(0x12, 0x34, 0x56));
  // QColor takes red, green, blue, while TColor holds blue in the high byte and red in the low
  // one: 12, 34, 56 becomes 0x563412.
  EXPECT_EQ(hex().GetColors()->GetSelectionColor(0), static_cast<TColor>(0x563412));
  widget->setOptions(QuindleWidget::ShowCaret);
  // Equality with a single bit shows that the writer replaces the whole set: Editing, which is on
  // by default, is gone and not merely joined by ShowCaret.
  EXPECT_EQ(hex().GetOptions(), OptionBit(hoShowCaret));
  widget->setScrollBars(QuindleWidget::NoScrollBars);
  EXPECT_EQ(hex().GetScrollBars(), ssNone);
  // With no scroll bar left, the client area is narrower than the widget only by the edge, 2
  // pixels on each side.
  EXPECT_EQ(backend->ClientSize(hex().Handle()).cx, widget->width() - 4);  // the client edge alone
  widget->setUndoLimit(2);
  EXPECT_EQ(hex().GetUndoLimit(), 2);
}

TEST_F(QuindleWidgetTest, AProportionalFontIsRefusedAndTheFontStaysAsItWas) {
  const QFont before = widget->controlFont();
  EXPECT_FALSE(widget->setControlFont(QFont("DejaVu Sans")));
  EXPECT_EQ(widget->controlFont(), before);
  // The control still holds the name it was given, although controlFont() reports the family drawn
  // in its place. A refused font must not replace that stored name.
  EXPECT_EQ(hex().GetFont()->Name(), "Fixedsys");

  QFont mono("DejaVu Sans Mono");
  mono.setPixelSize(20);
  mono.setBold(true);
  EXPECT_TRUE(widget->setControlFont(mono));
  EXPECT_EQ(hex().GetFont()->Name(), "DejaVu Sans Mono");
  // A pixel size of 20 becomes the height -20: the negative sign marks the height of the
  // characters, not of the whole line.
  EXPECT_EQ(hex().GetFont()->Height(), -20);
  EXPECT_EQ(hex().GetFont()->Style(), 1u << fsBold);
}

TEST_F(QuindleWidgetTest, DisablingTheWidgetDisablesTheControl) {
  widget->setEnabled(false);
  // The state is changed on the Qt widget but read from the control, which keeps an enabled flag
  // of its own that has to follow in both directions.
  EXPECT_FALSE(hex().Enabled());
  widget->setEnabled(true);
  EXPECT_TRUE(hex().Enabled());
}

TEST_F(QuindleWidgetTest, CopyPutsExactlyTheSelectedBytesUnderTheSharedMimeTypeBesideTheText) {
  Load(std::string("\x00\x41\xFF\x42\x10\x11", 6));
  // The control's SetSelection takes the first and the last offset, both included: 1 to 3 is the
  // three bytes 41 FF 42. The widget's setSelection() takes a start and a length instead.
  hex().SetSelection(1, 3, true);
  hex().CopyToClipboard();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  // The comparison covers the length as well, so neither a closing zero nor padding may follow the
  // bytes in the private format.
  EXPECT_EQ(data->data("application/x-qt-windows-mime;value=\"Quindle Clipboard Format\""),
            QByteArray("\x41\xFF\x42", 3));
  EXPECT_TRUE(data->hasText());
}

TEST_F(QuindleWidgetTest, TextFromAnotherProgramIsPastedIntoTheControl) {
  Load(std::string(8, '\0'));
  // Only text is offered here, without the control's private format, so CanPaste() and the paste
  // have to make do with the text.
  QGuiApplication::clipboard()->setText("xyz");
  ASSERT_TRUE(hex().CanPaste());
  hex().SetOffset(2);
  hex().PasteFromClipboard();
  // The string is built with an explicit size because the data begins with zero bytes; built from
  // the pointer alone it would end at the first of them.
  std::string bytes(static_cast<const char*>(hex().GetDataAddr()), static_cast<size_t>(hex().GetDataSize()));
  EXPECT_NE(bytes.find("xyz"), std::string::npos);
}

// ---- the Qt interface: the bytes

TEST_F(QuindleWidgetTest, SetDataStartsAnUnmodifiedDocumentWithTheCaretOnTheFirstByte) {
  ASSERT_TRUE(widget->setData("0123456789"));
  widget->setCursorPosition(4);
  widget->setSelection(2, 3);
  // Together these calls leave the caret away from 0, a selection, a modified document and an undo
  // step, so that the next setData() has something to reset in each respect.
  widget->insert(0, "x");
  Record();
  ASSERT_TRUE(widget->setData(QByteArray("ABCDEFGH")));
  // The bytes come first and the state that follows from them after. Nothing had been undone, so
  // no change of the redo state is reported.
  EXPECT_THAT(Signals(), ElementsAre("data", "cursor 0", "selection -1 0", "unmodified", "cannot undo"));
  EXPECT_EQ(widget->data(), QByteArray("ABCDEFGH"));
  EXPECT_EQ(widget->dataSize(), 8);
  EXPECT_EQ(widget->errorString(), "");
  // Empty data is empty; under the control's own rule it is the one byte 0x00.
  ASSERT_TRUE(widget->setData(QByteArray()));
  EXPECT_EQ(widget->dataSize(), 0);
  // From here on the control insists on at least one byte, so the same empty array is stored
  // differently.
  widget->setAllowEmpty(false);
  ASSERT_TRUE(widget->setData(QByteArray()));
  EXPECT_EQ(widget->data(), QByteArray(1, '\0'));
}

TEST_F(QuindleWidgetTest, EachChangeOfTheBytesIsOneUndoableStepAndSaysSo) {
  widget->setData("ABCDEFGH");
  Record();
  struct Case {
    const char* name;
    // A function and not a result, because each change must run inside the loop, on the bytes the
    // case before it left.
    std::function<bool()> change;
    QByteArray after;
  };
  // Each case starts from the result above it. Offset 10 equals the size after the first insert
  // and is a valid place to insert. The two-argument replace keeps the length, while the last case
  // puts one byte in place of the four at 3 to 6, DEFG, and shortens the data from 9 bytes to 6.
  const Case cases[] = {
      {"insert", [&] { return widget->insert(2, "xy"); }, "ABxyCDEFGH"},
      {"insert at the end", [&] { return widget->insert(10, "!"); }, "ABxyCDEFGH!"},
      {"remove", [&] { return widget->remove(0, 2); }, "xyCDEFGH!"},
      {"overwrite", [&] { return widget->replace(1, "YC"); }, "xYCDEFGH!"},
      {"replace a range", [&] { return widget->replace(3, 4, "-"); }, "xYC-H!"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.change()) << c.name << ": " << widget->errorString().toStdString();
    EXPECT_EQ(widget->data(), c.after) << c.name;
  }
  // Five changes give five data signals, but the modified and undo states change only with the
  // first and are reported once. Signals() also empties the list, so later checks see only what
  // came after.
  EXPECT_THAT(Signals(), ElementsAre("data", "modified", "can undo", "data", "data", "data", "data"));
  EXPECT_EQ(widget->dataAt(1, 3), QByteArray("YC-"));
  // Offset 6 is the end of the six bytes. With length 0 it is a valid range and gives an empty
  // array.
  EXPECT_EQ(widget->dataAt(6, 0), QByteArray());
  // Undone one by one, the changes give back each earlier state.
  for (auto c = std::rbegin(cases) + 1; c != std::rend(cases); ++c) {
    // The last case's result is what the widget holds now, so the loop starts one before it. Four
    // undos lead back through the earlier results, and a fifth, after the loop, reaches the loaded
    // bytes.
    widget->undo();
    EXPECT_EQ(widget->data(), c->after) << c->name;
  }
  widget->undo();
  EXPECT_EQ(widget->data(), QByteArray("ABCDEFGH"));
  const std::vector<std::string> undos = Signals();
  EXPECT_EQ(undos.front(), "data");
  // The last undo comes back to the loaded bytes: unmodified again.
  EXPECT_THAT(std::vector<std::string>(undos.end() - 3, undos.end()), ElementsAre("data", "cannot undo", "unmodified"));
  // The redo state changes with the first undo only, so its signal lies somewhere before the last
  // three and is searched for.
  EXPECT_NE(std::find(undos.begin(), undos.end(), "can redo"), undos.end());
  EXPECT_FALSE(widget->canUndo());
  EXPECT_TRUE(widget->canRedo());
  widget->redo();
  EXPECT_EQ(widget->data(), QByteArray("ABxyCDEFGH"));
  EXPECT_THAT(Signals(), ElementsAre("data", "modified", "can undo"));
}

TEST_F(QuindleWidgetTest, OverwritingBytesWithTheSameBytesIsNoChange) {
  widget->setData("ABCD");
  Record();
  // Asking for what is already there counts as success, as do the empty insert and the removal of
  // no bytes below, but it must not use up an undo step or mark the document modified.
  EXPECT_TRUE(widget->replace(1, "BC"));
  EXPECT_TRUE(widget->insert(2, QByteArray()));
  EXPECT_TRUE(widget->remove(3, 0));
  EXPECT_THAT(Signals(), IsEmpty());
  EXPECT_FALSE(widget->canUndo());
  EXPECT_FALSE(widget->isModified());
}

TEST_F(QuindleWidgetTest, ValuesOutsideTheDataAreRefusedWithTheReasonAndChangeNothing) {
  // Under the control's own rules, which keep a byte and the caret on one.
  widget->setAllowEmpty(false);
  // With this off, the caret may stand only on a byte, so in eight bytes offset 7 is its last
  // place. The default would allow offset 8 too.
  widget->setAppendAtEnd(false);
  widget->setData("ABCDEFGH");
  widget->setCursorPosition(3);
  widget->setSelection(1, 2);
  Record();
  struct Case {
    // Each call is turned into a value that is true only if it was not refused. Searches refuse
    // with -1 and dataAt() with a null array, hence the comparisons in those cases.
    std::function<bool()> call;
    const char* error;
  };
  // The large offsets guard against a cut to 32 bits: 4294967296 would turn into 0, a valid
  // offset, and 2147483648 into a negative one with another message. For ranges, the offset plus
  // the length counts: 6 + 3 = 9 is past 8 bytes, although 6 alone is not.
  const Case cases[] = {
      {[&] { return widget->insert(-1, "a"); }, "insert: offset -1 is negative"},
      {[&] { return widget->insert(9, "a"); }, "insert: offset 9 lies past the end of the data (8 bytes)"},
      {[&] { return widget->insert(4294967296, "a"); }, "insert: offset 4294967296 lies past the end of the data (8 bytes)"},
      {[&] { return widget->remove(2, -1); }, "remove: length -1 is negative"},
      {[&] { return widget->remove(6, 3); }, "remove: 3 bytes from offset 6 run past the end of the data (8 bytes)"},
      {[&] { return widget->remove(0, 8); }, "remove: the data cannot lose every byte"},
      {[&] { return widget->replace(7, "ab"); }, "replace: 2 bytes from offset 7 run past the end of the data (8 bytes)"},
      {[&] { return widget->replace(-2, 1, "a"); }, "replace: offset -2 is negative"},
      {[&] { return widget->replace(0, 8, ""); }, "replace: the data cannot lose every byte"},
      {[&] { return widget->setCursorPosition(8); }, "setCursorPosition: offset 8 lies past the end of the data (8 bytes)"},
      {[&] { return widget->setCursorPosition(-1); }, "setCursorPosition: offset -1 is negative"},
      {[&] { return widget->setSelection(7, 2); }, "setSelection: 2 bytes from offset 7 run past the end of the data (8 bytes)"},
      {[&] { return widget->setSelection(2147483648, 1); }, "setSelection: offset 2147483648 lies past the end of the data (8 bytes)"},
      {[&] { return !widget->dataAt(4, 5).isNull(); }, "dataAt: 5 bytes from offset 4 run past the end of the data (8 bytes)"},
      {[&] { return widget->indexOf("A", -1) != -1; }, "indexOf: offset -1 is negative"},
      {[&] { return widget->indexOfInteger(1, 9) != -1; }, "indexOfInteger: offset 9 lies past the end of the data (8 bytes)"},
      {[&] { return widget->indexOfInteger(-1) != -1; }, "indexOfInteger: -1 does not fit in uint32 (0 to 4294967295)"},
      {[&] { return widget->indexOfText(QStringLiteral("\u0436"), 0) != -1; },
       "indexOfText: the text cannot be written in the character area's code page 1252"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.call()) << c.error;
    // The full wording is compared: the name of the call, the values as passed in and the size of
    // the data are part of what the host gets to see.
    EXPECT_EQ(widget->errorString().toStdString(), c.error);
    EXPECT_EQ(widget->data(), QByteArray("ABCDEFGH")) << c.error;
    EXPECT_EQ(widget->cursorPosition(), 3) << c.error;
    EXPECT_EQ(widget->selectionStart(), 1) << c.error;
    EXPECT_EQ(widget->selectionLength(), 2) << c.error;
  }
  EXPECT_THAT(Signals(), IsEmpty());
  EXPECT_FALSE(widget->canUndo());
  EXPECT_FALSE(widget->isModified());
  // The next call that succeeds clears the reason.
  EXPECT_TRUE(widget->insert(8, "I"));
  // Offset 8 was refused for the caret but is accepted by insert(), which may also add behind the
  // last byte.
  EXPECT_EQ(widget->errorString(), "");
}

TEST_F(QuindleWidgetTest, FilesLoadAndSaveAndAFailureKeepsTheData) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("data.bin");
  widget->setData("ABC");
  // This makes the document modified, so that saving it has a change of state to signal.
  widget->insert(3, "D");
  Record();
  ASSERT_TRUE(widget->saveFile(path)) << widget->errorString().toStdString();
  // Saving clears only the modified state. No change of the undo state is signalled, so the steps
  // made before the save can still be undone.
  EXPECT_THAT(Signals(), ElementsAre("unmodified"));
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("ABCD"));

  widget->setData("other");
  // The call is made only to empty the record, so that the next check sees the signals of
  // loadFile() alone.
  Signals();
  ASSERT_TRUE(widget->loadFile(path)) << widget->errorString().toStdString();
  EXPECT_EQ(widget->data(), QByteArray("ABCD"));
  // The setData() just before already left the caret at 0, no selection, an unmodified document
  // and no undo step, so the bytes are the one thing that changes here.
  EXPECT_THAT(Signals(), ElementsAre("data"));

  // A modified document with an undo step is what a failed load could destroy, so it is set up
  // before the two failures.
  widget->replace(0, "Z");
  Signals();
  EXPECT_FALSE(widget->loadFile(dir.filePath("missing.bin")));
  EXPECT_THAT(widget->errorString().toStdString(), ::testing::HasSubstr("missing.bin"));
  EXPECT_FALSE(widget->saveFile(dir.filePath("no/such/folder/out.bin")));
  EXPECT_FALSE(widget->errorString().isEmpty());
  EXPECT_EQ(widget->data(), QByteArray("ZBCD"));
  EXPECT_TRUE(widget->isModified());
  EXPECT_TRUE(widget->canUndo());
  EXPECT_THAT(Signals(), IsEmpty());
}

// ---- the Qt interface: the editing state

TEST_F(QuindleWidgetTest, TheCursorPositionIsSignalledWhenTheCaretComesOntoAnotherByte) {
  widget->setData(QByteArray(40, 'a'));
  Record();
  EXPECT_TRUE(widget->setCursorPosition(17));
  EXPECT_TRUE(widget->setCursorPosition(17));
  // The caret moves by a digit, but the position is counted in bytes and stays 17, so no signal is
  // due.
  hex().MoveCaret(1, false);  // onto the second digit of the same byte
  EXPECT_TRUE(widget->setProperty("cursorPosition", 39));
  hex().SetOffset(2);  // through the control
  // Four moves to a byte and one within a byte give three signals: the repeated 17 and the second
  // digit are silent, while the move made directly on the control is reported like the others.
  EXPECT_THAT(Signals(), ElementsAre("cursor 17", "cursor 39", "cursor 2"));
  EXPECT_EQ(widget->cursorPosition(), 2);
  EXPECT_EQ(widget->property("cursorPosition").toLongLong(), 2);
}

TEST_F(QuindleWidgetTest, TheSelectionIsSignalledWithItsStartAndLengthWhenItChanges) {
  widget->setData(QByteArray(40, 'a'));
  QSignalSpy spy(widget, &QuindleWidget::selectionChanged);
  EXPECT_EQ(widget->selectionStart(), -1);
  EXPECT_EQ(widget->selectionLength(), 0);
  widget->setSelection(5, 3);
  widget->setSelection(5, 3);
  widget->selectAll();
  hex().SetSelection(10, 11, true);
  // A length of 0 clears the selection whatever the offset, and the cleared state is reported as
  // start -1, not 10.
  widget->setSelection(10, 0);
  widget->setSelection(10, 0);
  // Six calls but four changes, since the two repeats are silent. It is an assertion because the
  // loop below reads one expected entry for each signal.
  ASSERT_EQ(spy.count(), 4);
  const QList<QList<QVariant>> expected{{5LL, 3LL}, {0LL, 40LL}, {10LL, 2LL}, {-1LL, 0LL}};
  for (int i = 0; i < spy.count(); ++i) EXPECT_EQ(spy.at(i), expected.at(i)) << i;
  widget->setSelection(8, 4);
  EXPECT_EQ(widget->property("selectionStart").toLongLong(), 8);
  EXPECT_EQ(widget->property("selectionLength").toLongLong(), 4);
  // The caret and the selection stay apart.
  EXPECT_EQ(widget->cursorPosition(), 0);
}

TEST_F(QuindleWidgetTest, ReadOnlyIsTheEditingOptionClearedAndKeepsTheUserFromChangingTheBytes) {
  widget->setData("ABCD");
  Record();
  widget->setReadOnly(true);
  widget->setReadOnly(true);
  EXPECT_EQ(hex().GetOptions() & OptionBit(hoEditing), 0);
  EXPECT_FALSE(widget->options().testFlag(QuindleWidget::Editing));
  EXPECT_TRUE(widget->property("readOnly").toBool());
  // Cut and paste leave the bytes alone; the calls of the interface still change them.
  widget->setSelection(0, 2);
  // Copying is allowed in a read-only document. It also fills the clipboard, so the paste below
  // has bytes it could write and leaves them out only because of the option.
  widget->copy();
  widget->cut();
  widget->paste();
  EXPECT_EQ(widget->data(), QByteArray("ABCD"));
  EXPECT_TRUE(widget->insert(4, "E"));
  // Setting the options as a whole switches read-only off as well, since both go by the same
  // Editing bit, and this is signalled as if setReadOnly(false) had been called.
  widget->setOptions(QuindleWidget::Editing | QuindleWidget::ShowCaret);
  EXPECT_FALSE(widget->isReadOnly());
  EXPECT_THAT(Signals(), ElementsAre("read-only", "selection 0 2", "data", "modified", "can undo", "editable"));
}

TEST_F(QuindleWidgetTest, ModifiedFollowsTheChangesTheSaveAndSetModified) {
  widget->setData("ABCD");
  QSignalSpy spy(widget, &QuindleWidget::modificationChanged);
  widget->replace(0, "x");
  widget->replace(1, "y");
  widget->setModified(false);
  widget->setModified(false);
  widget->setModified(true);
  // The first replace sets the state and the second finds it set; the first setModified(false)
  // clears it and the second changes nothing; the last call sets it again. That makes three
  // changes out of five calls.
  ASSERT_EQ(spy.count(), 3);
  EXPECT_EQ(spy.at(0).at(0).toBool(), true);
  EXPECT_EQ(spy.at(1).at(0).toBool(), false);
  EXPECT_EQ(spy.at(2).at(0).toBool(), true);
  EXPECT_TRUE(widget->property("modified").toBool());
  EXPECT_TRUE(hex().GetModified());
}

TEST_F(QuindleWidgetTest, CutCopyAndPasteMoveTheSelectedBytesThroughTheClipboard) {
  widget->setData("ABCDEF");
  widget->setSelection(1, 2);
  widget->copy();
  widget->setCursorPosition(5);
  // Clears the selection, so that the caret at 5 alone decides where the pasted bytes go.
  widget->setSelection(0, 0);
  Record();
  widget->paste();  // in overwrite mode over the bytes from the caret on, growing the data
  // The two copied bytes start at offset 5: the B replaces the F and the C has no byte to replace,
  // so the data grows from 6 to 7.
  EXPECT_EQ(widget->data(), QByteArray("ABCDEBC"));
  widget->setOverwriteMode(false);
  widget->setCursorPosition(5);
  widget->paste();  // inserted in insert mode
  // The same BC goes in at offset 5 again, but now the bytes already there move up by two, from 7
  // bytes to 9.
  EXPECT_EQ(widget->data(), QByteArray("ABCDEBCBC"));
  widget->setSelection(0, 3);
  widget->cut();
  EXPECT_EQ(widget->data(), QByteArray("DEBCBC"));
  const std::vector<std::string> emitted = Signals();
  // One signal for each of the two pastes and the cut. The first paste both replaces a byte and
  // adds one, yet counts as a single change.
  EXPECT_EQ(std::count(emitted.begin(), emitted.end(), "data"), 3);
  EXPECT_NE(std::find(emitted.begin(), emitted.end(), "selection -1 0"), emitted.end());
}

TEST_F(QuindleWidgetTest, TheNewPropertiesNotifyAndStayOutOfForms) {
  struct Case {
    const char* property;
    const char* notify;
    bool designable;
  };
  const Case cases[] = {
      {"cursorPosition", "cursorPositionChanged", false}, {"selectionStart", "selectionChanged", false},
      {"selectionLength", "selectionChanged", false},     {"modified", "modificationChanged", false},
      {"readOnly", "readOnlyChanged", true},
  };
  const QMetaObject& meta = QuindleWidget::staticMetaObject;
  for (const Case& c : cases) {
    const QMetaProperty p = meta.property(meta.indexOfProperty(c.property));
    ASSERT_TRUE(p.isValid()) << c.property;
    // Both selection properties name the same signal, which carries start and length together, so
    // a binding to either one is told of each change.
    EXPECT_EQ(p.notifySignal().name(), c.notify) << c.property;
    EXPECT_EQ(p.isDesignable(), c.designable) << c.property;
    // The position, the selection and the modified state belong to a session, not to a design, so
    // they are neither offered nor saved there. Read-only is a setting and is both.
    EXPECT_EQ(p.isStored(), c.designable) << c.property;
  }
}

// ---- the Qt interface: search

TEST_F(QuindleWidgetTest, TheSearchesAnswerTheOffsetOfTheFirstHitAndMoveNothing) {
  // Offsets matter below: a space stands at 2, 6 and 10, Abc starts at 3 and abc at 7.
  QByteArray bytes("ab Abc abc ");  // 0..10
  bytes += QByteArray("\x01\x00\x00\x00", 4);  // 11: 1 as a 32-bit integer
  bytes += QByteArray("\xFE\xFF", 2);          // 15: -2 as a 16-bit integer
  // Close to 1.0 but not equal, so a search for 1.0 finds it only with a tolerance.
  const double stored = 1.0005;
  bytes += QByteArray(reinterpret_cast<const char*>(&stored), 8);  // 17
  bytes += QByteArray("A\0B\0", 4);                                // 25: "AB" in UTF-16LE
  widget->setData(bytes);
  widget->setCursorPosition(20);
  // The range is bytes 6 to 10, so of the words only the abc at 7 lies inside it.
  widget->setSelection(6, 5);  // " abc "
  Record();

  using Text = QuindleWidget::TextSearchOptions;
  Text anyCaseWholeWords;
  anyCaseWholeWords.caseSensitivity = Qt::CaseInsensitive;
  anyCaseWholeWords.wholeWords = true;
  Text wholeWords;
  wholeWords.wholeWords = true;
  Text utf16;
  utf16.utf16 = true;
  utf16.caseSensitivity = Qt::CaseInsensitive;
  Text inSelection = anyCaseWholeWords;
  inSelection.inSelection = true;
  QuindleWidget::HexSearchOptions wildcards;
  wildcards.wildcards = true;
  QuindleWidget::IntegerSearchOptions int16;
  int16.type = QuindleIntegerType::Int16;
  QuindleWidget::FloatSearchOptions exactFloat;
  exactFloat.useTolerance = false;
  // The searches run while the table is being filled, so all of them are done before the first
  // result is compared.
  struct Case {
    const char* name;
    qint64 found;
    qint64 expected;
  };
  // The whole-word search in any case stops at Abc (3) and the exact one goes on to 7. From offset
  // 8 the hit at 7 already lies behind the start, so the selection has none left. With wildcards
  // on, the 3F matches the FF at 16. Searching for no bytes succeeds at the start offset itself.
  const Case cases[] = {
      {"bytes", widget->indexOf("bc"), 4},
      {"bytes from an offset", widget->indexOf("bc", 5), 8},
      {"bytes not there", widget->indexOf("zz"), -1},
      {"no bytes at the start", widget->indexOf(QByteArray(), 3), 3},
      {"text, whole words, any case", widget->indexOfText("abc", 0, anyCaseWholeWords), 3},
      {"text, whole words, this case", widget->indexOfText("abc", 0, wholeWords), 7},
      {"text exactly, anywhere by default", widget->indexOfText("b"), 1},
      {"text exactly, so not in another case", widget->indexOfText("ABC"), -1},
      {"text in UTF-16", widget->indexOfText("ab", 0, utf16), 25},
      {"text in the selection", widget->indexOfText("ABC", 0, inSelection), 7},
      {"text in the selection from past it", widget->indexOfText("ABC", 8, inSelection), -1},
      {"hex", widget->indexOfHex("0100"), 11},
      {"hex with a wildcard", widget->indexOfHex("FE3F", 0, wildcards), 15},
      {"integer", widget->indexOfInteger(1), 11},
      {"integer, 16 bits", widget->indexOfInteger(-2, 0, int16), 15},
      {"float within the tolerance", widget->indexOfFloat(1.0), 17},
      {"float, exact", widget->indexOfFloat(1.0, 0, exactFloat), -1},
      {"from the end", widget->indexOf("A", widget->dataSize()), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, c.expected) << c.name;
  // A search without a hit and a refused one both answer -1. Only the error text, empty here,
  // tells them apart.
  EXPECT_EQ(widget->errorString(), "");
  EXPECT_THAT(Signals(), IsEmpty());
  EXPECT_EQ(widget->cursorPosition(), 20);
  EXPECT_EQ(widget->selectionStart(), 6);
  EXPECT_EQ(widget->selectionLength(), 5);
  // The control's own search options stay as the host left them.
  EXPECT_TRUE(hex().TextSearchOptions.WholeWord);
  // The calls above used other cases, wildcards, integer types and tolerances. Those apply to one
  // call each and must not remain in the options that the control's own searches use.
  EXPECT_FALSE(hex().TextSearchOptions.MatchCase);
  EXPECT_FALSE(hex().HexSearchOptions.UseWildcard);
  EXPECT_EQ(hex().IntSearchOptions.IntType, itLongWord);
  EXPECT_TRUE(hex().FloatSearchOptions.UseTolerance);
  // Without a selection, a search in the selection finds nothing.
  widget->setSelection(0, 0);
  EXPECT_EQ(widget->indexOfText("abc", 0, inSelection), -1);
  EXPECT_EQ(widget->errorString(), "");
}

TEST_F(QuindleWidgetTest, ASearchLeavesTheViewTheScrollBarAndTheCaretsDigitAsTheyWere) {
  QByteArray bytes(16 * 2000, 'q');
  // The hit lies in row 1500, column 3, at offset 24003, far outside the rows in view, so a search
  // that scrolled to its hit would show.
  bytes.replace(16 * 1500 + 3, 4, "find");
  widget->setData(bytes);
  widget->setCursorPosition(40);
  hex().MoveCaret(1, false);  // the caret on the second digit of byte 40
  hex().SetTopRow(700);       // the view far from the caret and from the hit
  QScrollBar* bar = backend->ScrollBar(hex().Handle(), SB_VERT);
  ASSERT_NE(bar, nullptr);
  // Brings the scroll bar to the same row as the view, so that its value is known before the
  // search.
  hex().UpdateScrollPos(skVertical, 700);
  const int64_t dlen = hex().GetDLen();
  Record();
  EXPECT_EQ(widget->indexOf("find", 100), 16 * 1500 + 3);
  // A miss runs on to the end of the data and is tried as well as a hit, because either could
  // leave the view somewhere else.
  EXPECT_EQ(widget->indexOf("nowhere", 100), -1);
  EXPECT_EQ(hex().GetTopRow(), 700);
  EXPECT_EQ(bar->value(), 700);
  EXPECT_EQ(hex().GetDLen(), dlen);
  EXPECT_EQ(widget->cursorPosition(), 40);
  EXPECT_THAT(Signals(), IsEmpty());
}

// ---- colours from the palette

class QuindleWidgetPaletteTest : public QuindleWidgetTest {
 protected:
  void SetUp() override {
    // The application's palette outlives the test. It is read before anything changes it, so that
    // TearDown() can put it back.
    saved = QApplication::palette();
    QuindleWidgetTest::SetUp();
    // 64 bytes fill four rows, which gives the tests a second row to look at.
    widget->setData(QByteArray(64, 'a'));
    dark = saved;
    // Only the roles for the background, the text and the addresses are changed; the others stay
    // as in the saved palette.
    dark.setColor(QPalette::Base, QColor(0x20, 0x22, 0x24));
    dark.setColor(QPalette::Text, QColor(0xE0, 0xE2, 0xE4));
    dark.setColor(QPalette::Link, QColor(0x60, 0xB0, 0xFF));
  }
  void TearDown() override {
    QApplication::setPalette(saved);
    QuindleWidgetTest::TearDown();
  }
  // The colour of the blank between the first two bytes of the second row, which is drawn in
  // the hex area's back colour, and the address area's first pixel of that row.
  TColor HexGapPixel() {
    // A new palette reaches the control through events, so these are handled before the picture is
    // taken.
    Settle();
    const QImage image = backend->ClientWidget(hex().Handle())->grab().toImage();
    const int w = hex().Canvas()->TextWidth("H"), h = hex().Canvas()->TextHeight("H");
    // A byte takes two digits and a blank, so the middle of the blank is 2.5 cells from the left
    // edge of the hex area. The height of 1.5 rows is the middle of the second row, away from the
    // caret on byte 0.
    return PixelOf(image, hex().GetHexAreaLeft() + 2 * w + w / 2, h + h / 2);
  }
  QPalette saved, dark;
};

TEST_F(QuindleWidgetPaletteTest, ADarkApplicationPaletteGivesADarkHexArea) {
  QApplication::setPalette(dark);
  EXPECT_EQ(HexGapPixel(), LayerColorOf(qRgb(0x20, 0x22, 0x24)));
  EXPECT_EQ(hex().GetCharAttrByRowCol(1, 0, true),
            GetCharAttr(LayerColorOf(qRgb(0xE0, 0xE2, 0xE4)), LayerColorOf(qRgb(0x20, 0x22, 0x24))));
  // Addresses take the palette's link colour for their text, on the same base colour as the bytes.
  EXPECT_EQ(hex().GetColors()->DrawnAddressColor(),
            GetCharAttr(LayerColorOf(qRgb(0x60, 0xB0, 0xFF)), LayerColorOf(qRgb(0x20, 0x22, 0x24))));
  // The stored colours, which a form keeps, are the defaults still.
  EXPECT_EQ(widget->hexBackColor(), QColor(Qt::white));
  QApplication::setPalette(saved);
  // The way back is tested too: a colour taken from the first dark palette and kept would show
  // here.
  EXPECT_EQ(HexGapPixel(), LayerColorOf(saved.color(QPalette::Base).rgb()));
}

TEST_F(QuindleWidgetPaletteTest, AColourTheHostSetsWinsOverThePalette) {
  widget->setHexBackColor(QColor(0x80, 0x10, 0x10));
  QApplication::setPalette(dark);
  EXPECT_EQ(HexGapPixel(), LayerColorOf(qRgb(0x80, 0x10, 0x10)));
  // Only the colour that was set is fixed. The text of the same area still follows the palette.
  EXPECT_EQ(hex().GetCharAttrByRowCol(1, 0, true).ForeColor, LayerColorOf(qRgb(0xE0, 0xE2, 0xE4)));
  // Resetting gives the area back to the palette, which is dark by now, so the pixel becomes the
  // dark base and not the white of the stored default.
  widget->resetHexBackColor();
  EXPECT_EQ(HexGapPixel(), LayerColorOf(qRgb(0x20, 0x22, 0x24)));
}

TEST_F(QuindleWidgetPaletteTest, TheWidgetsOwnPaletteIsFollowedToo) {
  // Only this widget's palette changes here, not the application's, so the colours must be taken
  // from the widget.
  widget->setPalette(dark);
  EXPECT_EQ(HexGapPixel(), LayerColorOf(qRgb(0x20, 0x22, 0x24)));
}

TEST_F(QuindleWidgetPaletteTest, AddressesTakeTheTextColourWhereTheLinkColourWouldNotStandOut) {
  dark.setColor(QPalette::Link, QColor(0, 0, 0xFF));  // the light theme's blue on the dark base
  // The palette is changed before it is installed, because setPalette() takes a copy and later
  // changes to dark would not reach the application.
  QApplication::setPalette(dark);
  Settle();
  EXPECT_EQ(hex().GetColors()->DrawnAddressColor().ForeColor, LayerColorOf(qRgb(0xE0, 0xE2, 0xE4)));
}

// ---- accessibility

TEST_F(QuindleWidgetTest, TheAccessibleInterfaceIsAnEditableTextOfTheBytesInHex) {
  widget->setData(QByteArray("\x00\x01\x41\xFF\x10", 5));
  widget->setCursorPosition(2);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::EditableText);
  EXPECT_EQ(iface->text(QAccessible::Name), "Hex editor");
  widget->setAccessibleName("Firmware image");
  // A name given by the host takes the place of the built-in one, through an interface that was
  // already fetched.
  EXPECT_EQ(iface->text(QAccessible::Name), "Firmware image");
  EXPECT_EQ(iface->text(QAccessible::Description), "5 bytes");
  EXPECT_EQ(iface->text(QAccessible::Value), "Offset 2 (0x2), byte 0x41 (65)");
  EXPECT_TRUE(iface->state().editable);
  widget->setReadOnly(true);
  EXPECT_TRUE(iface->state().readOnly);
  EXPECT_FALSE(iface->state().editable);

  QAccessibleTextInterface* text = iface->textInterface();
  ASSERT_NE(text, nullptr);
  // Reading leaves the reason of the program's last refused call alone.
  EXPECT_FALSE(widget->insert(-1, "a"));
  iface->text(QAccessible::Value);
  text->text(0, 5);
  EXPECT_EQ(widget->errorString(), "insert: offset -1 is negative");
  // Two digits for each byte and a blank between bytes, none at the end: 5 * 3 - 1 = 14. Byte n
  // therefore starts at character 3 * n.
  EXPECT_EQ(text->characterCount(), 14);
  EXPECT_EQ(text->text(0, 14), "00 01 41 FF 10");
  // The end is not included: characters 4 to 9 are the second digit of 01, a blank, 41, a blank
  // and the first F.
  EXPECT_EQ(text->text(4, 10), "1 41 F");
  EXPECT_EQ(text->cursorPosition(), 6);
  hex().MoveCaret(1, false);  // the second digit
  EXPECT_EQ(text->cursorPosition(), 7);
  int start = 0, end = 0;
  // A word is a byte's two digits with the blank behind them: character 4 lies in byte 1, which
  // covers 3 up to 6.
  EXPECT_EQ(text->textAtOffset(4, QAccessible::WordBoundary, &start, &end), "01 ");
  EXPECT_EQ(start, 3);
  EXPECT_EQ(end, 6);
  EXPECT_EQ(text->textAfterOffset(4, QAccessible::WordBoundary, &start, &end), "41 ");
  EXPECT_EQ(text->textBeforeOffset(4, QAccessible::WordBoundary, &start, &end), "00 ");
  EXPECT_EQ(text->textAtOffset(13, QAccessible::CharBoundary, &start, &end), "0");

  EXPECT_EQ(text->selectionCount(), 0);
  widget->setSelection(1, 2);
  EXPECT_EQ(text->selectionCount(), 1);
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 3);
  // Bytes 1 and 2 end after the second digit of byte 2, at 2 * 3 + 2 = 8. The blank behind them is
  // not part of the selection.
  EXPECT_EQ(end, 8);
  // Set through the interface: every byte with a character in the range.
  text->setSelection(0, 7, 10);
  // Characters 7 to 9 are the second digit of byte 2, a blank and the first digit of byte 3. Both
  // bytes are touched, so both are selected whole.
  EXPECT_EQ(widget->selectionStart(), 2);
  EXPECT_EQ(widget->selectionLength(), 2);
  text->removeSelection(0);
  EXPECT_EQ(widget->selectionLength(), 0);
  text->setCursorPosition(12);
  EXPECT_EQ(widget->cursorPosition(), 4);
  // The caret's cell on the screen leads back to the caret's character.
  const QRect cell = text->characterRect(12);
  ASSERT_FALSE(cell.isEmpty());
  EXPECT_EQ(text->offsetAtPoint(cell.center()), 12);
}

TEST_F(QuindleWidgetTest, AssistiveTechnologyHearsOfTheCaretTheSelectionAndTheText) {
  widget->setData("ABCDEFGH");
  // The events are about the widget that has the focus, if it lies inside the control. The focus
  // is cleared so that this test sees the other case.
  if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  ASSERT_EQ(QApplication::focusWidget(), nullptr);
  std::vector<std::string> heard;
  std::vector<QObject*> subjects;
  // The observer writes to local variables by reference, so it must be removed before they go out
  // of scope.
  QuindleAccessible::SetEventObserver([&](QAccessibleEvent* e) {
    std::string line;
    // The type decides which event class the object has, so each cast is made only under its own
    // type.
    switch (e->type()) {
      case QAccessible::TextCaretMoved:
        line = "caret " + std::to_string(static_cast<QAccessibleTextCursorEvent*>(e)->cursorPosition());
        break;
      case QAccessible::TextSelectionChanged: {
        auto* s = static_cast<QAccessibleTextSelectionEvent*>(e);
        line = "selection " + std::to_string(s->selectionStart()) + " " + std::to_string(s->selectionEnd());
        break;
      }
      case QAccessible::ValueChanged:
        line = "value " + static_cast<QAccessibleValueChangeEvent*>(e)->value().toString().toStdString();
        break;
      case QAccessible::TextInserted:
        line = "inserted " + static_cast<QAccessibleTextInsertEvent*>(e)->textInserted().toStdString() + " at " +
               std::to_string(static_cast<QAccessibleTextInsertEvent*>(e)->changePosition());
        break;
      case QAccessible::TextRemoved:
        line = "removed " + static_cast<QAccessibleTextRemoveEvent*>(e)->textRemoved().toStdString();
        break;
      case QAccessible::TextUpdated: {
        auto* u = static_cast<QAccessibleTextUpdateEvent*>(e);
        line = "updated " + u->textRemoved().toStdString() + " to " + u->textInserted().toStdString();
        break;
      }
      case QAccessible::DescriptionChanged: line = "description"; break;
      default: line = "other"; break;
    }
    subjects.push_back(e->object());
    heard.push_back(line);
  });
  widget->setCursorPosition(2);
  widget->setSelection(1, 2);
  widget->insert(0, "\x7F");
  widget->remove(0, 1);
  widget->replace(2, "z");
  QuindleAccessible::SetEventObserver(nullptr);
  // Each change of the bytes gives three events: the description, the value at the caret, then the
  // text. The caret stays on offset 2, character 6, while the insert moves B under it and the
  // removal brings C back, so the value changes without a caret event.
  EXPECT_THAT(heard, ElementsAre("caret 6", "value Offset 2 (0x2), byte 0x43 (67)", "selection 3 8", "description",
                                 "value Offset 2 (0x2), byte 0x42 (66)", "inserted 7F at 0", "description",
                                 "value Offset 2 (0x2), byte 0x43 (67)", "removed 7F", "description",
                                 "value Offset 2 (0x2), byte 0x7A (122)", "updated 43 to 7A"));
  // Without the focus the events are about the widget itself.
  for (QObject* subject : subjects) EXPECT_EQ(subject, widget);
}

TEST_F(QuindleWidgetTest, TheFocusedWidgetOfTheControlIsTheSameEditableTextAndTheEventsAreAboutIt) {
  widget->setData("ABCDEFGH");
  widget->setFocus();
  Settle();
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  // The focus goes on to a widget inside the control, and a screen reader asks that one. It must
  // therefore offer the same text as the outer widget.
  ASSERT_NE(focus, widget);
  ASSERT_TRUE(widget->isAncestorOf(focus));
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(focus);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::EditableText);
  EXPECT_TRUE(iface->state().focused);
  ASSERT_NE(iface->textInterface(), nullptr);
  EXPECT_EQ(iface->textInterface()->text(0, 5), "41 42");
  std::vector<QObject*> subjects;
  QuindleAccessible::SetEventObserver([&](QAccessibleEvent* e) { subjects.push_back(e->object()); });
  widget->setCursorPosition(3);
  QuindleAccessible::SetEventObserver(nullptr);
  ASSERT_FALSE(subjects.empty());
  // The position was set on the outer widget, yet the events name the inner one, because assistive
  // technology follows the object that has the focus.
  for (QObject* subject : subjects) EXPECT_EQ(subject, focus);
  EXPECT_EQ(iface->text(QAccessible::Value), "Offset 3 (0x3), byte 0x44 (68)");
}

}  // namespace
