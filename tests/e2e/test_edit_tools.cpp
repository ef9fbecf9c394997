// SPDX-License-Identifier: MIT
// The editor's bookmarks list, context menu, export formats and Help in the real window.
#include "EditorWindowTest.h"

#include "BookmarksDock.h"
#include "ContextMenu.h"
#include "ExportFormats.h"
#include "FindAllPanel.h"
#include "HelpMenu.h"
#include "host/Clipbrd.h"

#include <QMenu>
#include <QStatusBar>
#include <QTreeWidget>

using namespace quindle;

namespace {

using ToolsTest = EditorWindowTest;

// These tests call the editor's tools directly on a real window and look at what a user would get:
// list rows, status bar messages, menu entries, exported text, files and the clipboard. Commands
// are started by triggering actions or emitting a widget's signal instead of moving a mouse. The
// last test puts several tools on screen together, saves a picture of the window and reads its
// pixels to find a bookmark's mark.
TEST_F(ToolsTest, TheBookmarksListShowsEachSetBookmarkAndAClickGoesThere) {
  ASSERT_NO_FATAL_FAILURE(Open("0123456789abcdefXYZ"));
  TCustomQuindle& c = window->Control();
  c.SetOffset(16);
  c.SetBookmark(4);
  c.SetOffset(2);
  c.SetBookmark(1);
  Feature<TBookmarksDock>("bookmarksDock")->Refresh();
  auto* list = Part<QTreeWidget>("bookmarksList");
  ASSERT_EQ(list->topLevelItemCount(), 2);
  // Bookmark 4 was set first but is listed second, so the order is not that of setting; number and
  // offset give the same order here.
  EXPECT_EQ(list->topLevelItem(0)->text(0), "1");
  EXPECT_EQ(list->topLevelItem(0)->text(1), "0x00000002");
  EXPECT_EQ(list->topLevelItem(0)->text(2), "32 33 34 35 36 37 38 39");
  // The bytes column shows up to eight bytes from the bookmark on; offset 16 of 19 leaves only X,
  // Y and Z.
  EXPECT_EQ(list->topLevelItem(1)->text(2), "58 59 5A");
  emit list->itemClicked(list->topLevelItem(1), 0);
  // The caret stood at 2 after the last SetOffset, so 16 can only come from the click.
  EXPECT_EQ(c.GetOffset(), 16);
}

TEST_F(ToolsTest, GoingToABookmarkThatIsNotSetSaysSoInTheStatusBar) {
  ASSERT_NO_FATAL_FAILURE(Open("abc"));
  window->Control().SetOffset(1);
  GoToBookmark(*window, 6);
  EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), "Bookmark 6 is not set (Ctrl+Shift+6 sets it).");
  EXPECT_EQ(window->Control().GetOffset(), 1);
  // The key the control takes itself says the same.
  WORD key = '7';
  window->Control().OnKeyDown(&window->Control(), key, ssCtrl);
  EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), "Bookmark 7 is not set (Ctrl+Shift+7 sets it).");
}

TEST_F(ToolsTest, TheContextMenuOffersTheEditingCommandsBookmarksAndGoToOffset) {
  ASSERT_NO_FATAL_FAILURE(Open("abcdef"));
  // Both ends belong to the selection: 1 and 2 select "bc", which is why the cut below leaves
  // "adef".
  window->Control().SetSelection(1, 2, true);
  QMenu* menu = BuildContextMenu(*window);
  QStringList texts;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) texts << QString(a->text()).remove('&');
  ASSERT_FALSE(texts.isEmpty());
  EXPECT_EQ(texts.first(), "Cut");
  for (const QString& t : {QString("Cut"), QString("Copy"), QString("Paste"), QString("Select All"), QString("Set Bookmark"),
                           QString("Go to Offset...")})
    EXPECT_TRUE(texts.contains(t)) << t.toStdString() << " missing from " << texts.join(", ").toStdString();
  // Cut cuts exactly as Edit > Cut does.
  for (QAction* a : menu->actions())
    if (QString(a->text()).remove('&') == "Cut") a->trigger();
  Settle();
  EXPECT_EQ(Bytes(), "adef");
  // The test disposes of the menu itself, and only after the last use of its actions.
  delete menu;
}

TEST(ExportFormats, EachFormatWritesTheBytesAsItsLanguageReadsThem) {
  // Holds the awkward bytes, a zero, one above 0x7F, a quote and a backslash; the explicit length
  // 5 keeps the text from ending at the zero.
  const std::string bytes("A\x00\xff'\\", 5);
  EXPECT_EQ(ExportAs(TExportFormat::CArray, bytes),
            "const unsigned char data[5] = {\n    0x41, 0x00, 0xFF, 0x27, 0x5C\n};\n");
  EXPECT_EQ(ExportAs(TExportFormat::PythonBytes, bytes), "b'A\\x00\\xff\\'\\\\'\n");
  // 41 00 FF gives "QQD/", and the two bytes left over, 27 5C, give "J1w" with one "=" to fill the
  // group of four.
  EXPECT_EQ(ExportAs(TExportFormat::Base64, bytes), "QQD/J1w=\n");
  EXPECT_EQ(ExportAs(TExportFormat::Raw, bytes), bytes);
  EXPECT_EQ(ExportAs(TExportFormat::CArray, ""), "const unsigned char data[0] = {\n};\n");
  // A line holds twelve bytes, so the thirteenth shows the break, with no comma after the last
  // byte.
  const std::string thirteen(13, '\x01');
  EXPECT_EQ(ExportAs(TExportFormat::CArray, thirteen),
            "const unsigned char data[13] = {\n"
            "    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,\n    0x01\n};\n");
}

TEST_F(ToolsTest, ExportTakesTheSelectionOrElseEverythingToAFileOrTheClipboard) {
  ASSERT_NO_FATAL_FAILURE(Open("hello"));
  QString error;
  const QString target = scratch.filePath("out.py");
  ASSERT_TRUE(ExportToFile(*window, TExportFormat::PythonBytes, target, error)) << error.toStdString();
  std::ifstream in(target.toStdString());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "b'hello'\n");
  window->Control().SetSelection(1, 2, true);
  ASSERT_TRUE(ExportToClipboard(*window, TExportFormat::Base64, error)) << error.toStdString();
  // Only the selected "el" is encoded, not the whole "hello" that went to the file before.
  EXPECT_EQ(quindle::host::Clipboard().GetAsText(), "ZWw=\n");
  // The directory missing/dir was not created, so the file cannot be opened and the error must be
  // filled in.
  EXPECT_FALSE(ExportToFile(*window, TExportFormat::Raw, scratch.filePath("missing/dir/out.bin"), error));
  EXPECT_TRUE(error.startsWith("Cannot export to")) << error.toStdString();
}

TEST_F(ToolsTest, KeyboardShortcutsListTheControlsKeysAndEveryEditorShortcut) {
  const auto keys = KeyboardShortcuts(*window);
  QStringList does;
  for (const auto& [key, what] : keys) does << what;
  for (const char* expected : {"Switch between the hex and the character area", "Go to a bookmark", "Insert Mode", "Zoom In",
                               "Find All...", "Replace...", "Keyboard Shortcuts"})
    EXPECT_TRUE(does.contains(expected)) << expected;
  // Every action with a shortcut is listed.
  for (QAction* action : window->findChildren<QAction*>()) {
    if (action->shortcut().isEmpty()) continue;
    // The list shows an action's text without the mnemonic's & and without anything behind a tab,
    // so the text is cut the same way before the comparison.
    EXPECT_TRUE(does.contains(QString(action->text()).remove('&').section('\t', 0, 0))) << action->text().toStdString();
  }
  EXPECT_TRUE(AboutText().startsWith("quindle-edit " QUINDLE_VERSION));
  EXPECT_TRUE(AboutText().contains("MIT licence")) << AboutText().toStdString();
  // qVersion() reports the Qt library loaded at run time, which may differ from the one compiled
  // against.
  EXPECT_TRUE(AboutText().contains(QStringLiteral("running on Qt %1").arg(qVersion()))) << AboutText().toStdString();
}

}  // namespace

namespace {

// The window with the inspector, a Find All list and a bookmark's mark, written to
// editor-features.png beside the test program for a person to look at; the test checks that
// each of them is on the picture.
TEST_F(ToolsTest, TheWindowShowsTheInspectorAFindAllListAndABookmarkMarkTogether) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes += "Quindle row " + std::to_string(i) + " \x01\x02\xff\xfe ";
  ASSERT_NO_FATAL_FAILURE(Open(bytes));
  TCustomQuindle& c = window->Control();
  // 0x42 is 66 = 4 * 16 + 2, so the bookmark lies on row 4, the row asked for further down.
  c.SetOffset(0x42);
  c.SetBookmark(2);
  // With whole words only, "row 1" would not match inside "row 10" to "row 19", and the list would
  // not reach its 11 hits.
  c.TextSearchOptions.WholeWord = false;
  // A changed pair of bytes first: a change after Find All would clear its list.
  c.ModifyData(0x21, "!!", 2, true);
  auto* panel = Feature<TFindAllPanel>("findResultsDock");
  TSearchRequest request;
  request.Kind = TSearchKind::Text;
  request.Pattern = "row 1";
  request.Shown = "row 1";
  panel->FindAll(request);
  emit Part<QTreeWidget>("findResults")->itemClicked(Part<QTreeWidget>("findResults")->topLevelItem(0), 0);
  Wait();
  const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Saved before the checks below, so the picture is there to look at even when one of them fails.
  ASSERT_TRUE(shot.save(QCoreApplication::applicationDirPath() + "/editor-features.png"));

  EXPECT_TRUE(Part<QWidget>("inspectorDock")->isVisible());
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(Part<QTreeWidget>("findResults")->topLevelItemCount(), 11);  // rows 1 and 10 to 19
  EXPECT_EQ(c.BookmarkOnRow(4), 2);
  // The mark's cell is drawn white on blue, the address colours swapped: a blue cell inside the
  // address column, where otherwise only blue text on white is drawn.
  const QWidget* bytesView = window->Editor();
  // The picture is of the whole window, so positions in the bytes view have to be shifted by where
  // the view lies in it.
  const QPoint origin = bytesView->mapTo(window.get(), QPoint(0, 0));
  const int cell = c.Canvas()->TextHeight("H");
  const int charWidth = c.Canvas()->TextWidth("H");
  // The middle of the ninth character cell of the address column: eight widths in, then half of
  // one.
  const int markX = origin.x() + 2 + c.GetAddrAreaLeft() + 8 * charWidth + charWidth / 2;
  int blueRows = 0;
  for (int row = 0; row < 8; ++row) {
    // Subtracting the top row keeps this right if the view has scrolled; the half cell puts the
    // line through the middle of the row.
    const int y = origin.y() + 2 + (row - c.GetTopRow()) * cell + cell / 2;
    int blue = 0;
    // The mask drops the alpha byte, so only the colour is compared with pure blue.
    for (int dx = -charWidth / 2; dx < charWidth / 2; ++dx) blue += (shot.pixel(markX + dx, y) & 0xFFFFFF) == 0x0000FF;
    // The white digit interrupts the blue, so a third of the width is enough; at a width of 9,
    // eight pixels are sampled and at least four must be blue.
    if (blue > charWidth / 3) ++blueRows;
  }
  EXPECT_EQ(blueRows, 1);
}

}  // namespace
