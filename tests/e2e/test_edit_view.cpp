// SPDX-License-Identifier: MIT
// The editor's view and files in the real window: the default size with 32 rows and no
// horizontal bar, zoom with the caret kept in view, the changed-bytes marks, recent files,
// dropped files and the settings kept between runs.
#include "EditorWindowTest.h"

#include "EditorSettings.h"
#include "RecentFiles.h"
#include "WindowSettings.h"
#include "Zoom.h"

#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <filesystem>

using namespace quindle;

namespace {

using ViewTest = EditorWindowTest;

// Integer division counts whole rows only: a height of 530 with rows of 16 gives 33, and the 2
// pixels left over do not count.
int VisibleRows(TCustomQuindle& c) { return c.ClientHeight() / c.Canvas()->TextHeight("H"); }

TEST_F(ViewTest, TheFirstWindowShowsAtLeast32RowsAndEveryColumnWithoutAHorizontalBar) {
  ASSERT_NO_FATAL_FAILURE(Open(std::string(4096, 'x')));
  TCustomQuindle& c = window->Control();
  EXPECT_GE(VisibleRows(c), 32);
  // The client area must hold a complete row, or the horizontal bar would be needed and
  // GetScrollBars would not be ssVertical.
  EXPECT_GE(c.ClientWidth(), c.GetRowTotalWidth());
  EXPECT_EQ(c.GetScrollBars(), ssVertical);
  const QSize frame = window->frameGeometry().size();
  EXPECT_LE(frame.width(), 1280);
  EXPECT_LE(frame.height(), 900);
}

TEST_F(ViewTest, ZoomChangesTheFontHeightKeepsItsFaceAndTheCaretInView) {
  ASSERT_NO_FATAL_FAILURE(Open(std::string(100000, 'x')));
  TCustomQuindle& c = window->Control();
  const std::string face = c.GetFont()->Name();
  // Offset 90000 is in row 5625, far below the first view, so a zoom that kept the top row fixed
  // by chance could not pass for one that follows the caret.
  c.SetOffset(90000);
  Trigger("Zoom In");
  // Each step changes the height by 2: 16 becomes 18, and four more steps make 26.
  EXPECT_EQ(ZoomHeight(*window), 18);
  for (int i = 0; i < 4; ++i) Trigger("Zoom In");
  EXPECT_EQ(ZoomHeight(*window), 26);
  EXPECT_EQ(c.GetFont()->Name(), face);
  // Larger rows mean fewer of them in the window, so the caret's row is checked against the
  // visible range as it is after the zoom.
  const int32_t caretRow = c.GetOffset() / 16;
  EXPECT_GE(caretRow, c.GetTopRow());
  EXPECT_LT(caretRow, c.GetTopRow() + VisibleRows(c));
  // Rows wider than the window bring the horizontal bar back.
  EXPECT_EQ(c.GetScrollBars(), ssBoth);
  Trigger("Reset Zoom");
  EXPECT_EQ(ZoomHeight(*window), 16);
  EXPECT_EQ(c.GetScrollBars(), ssVertical);
  Trigger("Zoom Out");
  EXPECT_EQ(ZoomHeight(*window), 14);
  // Ten more steps of 2 from 14 would end below zero, so the height has to stop at the smallest
  // one allowed.
  for (int i = 0; i < 10; ++i) Trigger("Zoom Out");
  EXPECT_EQ(ZoomHeight(*window), ZoomSmallest);
}

TEST_F(ViewTest, CtrlWheelZoomsAndAPlainWheelIsLeftToScrolling) {
  ASSERT_NO_FATAL_FAILURE(Open("abc"));
  TCustomQuindle& c = window->Control();
  bool handled = false;
  // The handler is called directly with one wheel notch of 120; it reports through handled whether
  // it used the event.
  c.OnMouseWheel(&c, ssCtrl, 120, TPoint{}, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(ZoomHeight(*window), 18);
  c.OnMouseWheel(&c, ssCtrl, -120, TPoint{}, handled);
  EXPECT_EQ(ZoomHeight(*window), 16);
  // Reset because the zooming calls left it true; otherwise the plain wheel could not be seen to
  // leave it alone.
  handled = false;
  c.OnMouseWheel(&c, 0, 120, TPoint{}, handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(ZoomHeight(*window), 16);
}

TEST_F(ViewTest, TheEditorMarksBytesChangedSinceTheLastSave) {
  ASSERT_NO_FATAL_FAILURE(Open("abcd"));
  TCustomQuindle& c = window->Control();
  ASSERT_TRUE(c.GetMarkChanges());
  ASSERT_TRUE(c.GetShowBookmarks());
  c.ModifyData(1, "Z", 1, true);
  EXPECT_TRUE(c.IsByteChanged(1));
  EXPECT_FALSE(c.IsByteChanged(0));
  // Saving makes the current bytes the new reference, so the mark on byte 1 goes although the byte
  // stays "Z".
  ASSERT_TRUE(window->SaveFile(scratch.filePath("data.bin")));
  EXPECT_FALSE(c.IsByteChanged(1));
}

TEST_F(ViewTest, RecentFilesKeepTheLastTenNewestFirstAndTheMenuOpensThem) {
  for (int i = 0; i < 12; ++i) {
    const QString name = scratch.filePath(QStringLiteral("f%1.bin").arg(i));
    std::ofstream(name.toStdString()) << "file " << i;
    ASSERT_TRUE(window->OpenFile(name));
  }
  const QStringList recent = RecentFiles();
  ASSERT_EQ(recent.size(), RecentFilesKept);
  EXPECT_EQ(recent.front(), scratch.filePath("f11.bin"));
  EXPECT_EQ(recent.back(), scratch.filePath("f2.bin"));
  ASSERT_TRUE(window->OpenFile(scratch.filePath("f5.bin")));
  EXPECT_EQ(RecentFiles().front(), scratch.filePath("f5.bin"));
  EXPECT_EQ(RecentFiles().size(), RecentFilesKept);

  auto* menu = Part<QMenu>("recentFilesMenu");
  emit menu->aboutToShow();
  ASSERT_EQ(menu->actions().size(), RecentFilesKept);
  menu->actions().at(1)->trigger();  // f11
  EXPECT_EQ(Bytes(), "file 11");

  // Files that are gone leave the menu and the list.
  std::filesystem::remove(scratch.filePath("f11.bin").toStdString());
  std::filesystem::remove(scratch.filePath("f3.bin").toStdString());
  emit menu->aboutToShow();
  EXPECT_EQ(menu->actions().size(), RecentFilesKept - 2);
  EXPECT_FALSE(RecentFiles().contains(scratch.filePath("f11.bin")));
  EXPECT_FALSE(RecentFiles().contains(scratch.filePath("f3.bin")));
}

TEST_F(ViewTest, AFileDroppedOntoTheWindowIsOpened) {
  const QString name = scratch.filePath("dropped.bin");
  std::ofstream(name.toStdString()) << "dropped";
  // Both events only point to this data, so it has to outlive the two sendEvent calls.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(name)});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &drop);
  EXPECT_EQ(Bytes(), "dropped");
  EXPECT_EQ(RecentFiles().front(), name);
}

TEST_F(ViewTest, GeometryZoomCharacterStyleAndCodePageAreKeptForTheNextRun) {
  ASSERT_NO_FATAL_FAILURE(Open("abc"));
  ZoomTo(*window, 22);
  window->Control().SetDrawCharStyle(dcDotForSpec);
  quindle::host::SetSystemCodePage(quindle::host::CP_SHIFT_JIS);
  window->resize(900, 700);
  Settle();
  // The size is read back after settling and not taken as 900 by 700, since the window may not get
  // exactly the size it asked for.
  const QSize size = window->size();
  SaveWindowSettings(*window);
  window->Control().ClearModified();
  // The first window is gone before the second is built, so the second can know these values only
  // from the stored settings.
  window.reset();

  // The code page belongs to the process and outlives the window. Setting another one first makes
  // sure that Shift-JIS below was restored and not merely left over.
  quindle::host::SetSystemCodePage(quindle::host::CP_WINDOWS_1252);
  window = std::make_unique<TEditorWindow>();
  window->show();
  Settle();
  EXPECT_EQ(quindle::host::SystemCodePage(), quindle::host::CP_SHIFT_JIS);
  EXPECT_EQ(ZoomHeight(*window), 22);
  EXPECT_EQ(window->Control().GetDrawCharStyle(), dcDotForSpec);
  EXPECT_EQ(window->size(), size);
}

TEST_F(ViewTest, TheUtf8CharacterStyleIsKeptForTheNextRunToo) {
  ASSERT_NO_FATAL_FAILURE(Open("abc"));
  window->Control().SetDrawCharStyle(dcUtf8);
  // Stored while the style is still set on the live control; the window built below starts from
  // what is written here.
  SaveWindowSettings(*window);
  window->Control().ClearModified();
  window.reset();

  window = std::make_unique<TEditorWindow>();
  window->show();
  Settle();
  EXPECT_EQ(window->Control().GetDrawCharStyle(), dcUtf8);
}

// View > Theme: the dark theme darkens the control's areas too, and the choice outlives the
// window; System brings the look the program started with back.
TEST_F(EditorWindowTest, TheDarkThemeReachesTheBytesAndIsKept) {
  const quindle::TCharAttr light = window->Control().GetColors()->DrawnHexColor();
  Trigger("Dark");
  const quindle::TCharAttr dark = window->Control().GetColors()->DrawnHexColor();
  const auto lightness = [](quindle::TColor c) {
    const auto rgb = static_cast<uint32_t>(c);
    return (rgb & 0xFF) + ((rgb >> 8) & 0xFF) + ((rgb >> 16) & 0xFF);
  };
  EXPECT_LT(lightness(dark.BackColor), 3u * 0x40);
  EXPECT_GT(lightness(dark.ForeColor), 3u * 0xC0);
  EXPECT_EQ(EditorSettings().value("view/theme").toString(), "dark");
  Trigger("System");
  EXPECT_EQ(window->Control().GetColors()->DrawnHexColor(), light);
  EXPECT_EQ(EditorSettings().value("view/theme").toString(), "system");
}

// View > Bytes per Row: a count or the width's, and the choice outlives the window.
TEST_F(EditorWindowTest, BytesPerRowAreChosenInTheViewMenuAndKept) {
  QuindleWidget& editor = *window->Editor();
  EXPECT_EQ(editor.bytesPerLine(), 16);
  Trigger("32");
  EXPECT_EQ(editor.bytesPerLine(), 32);
  EXPECT_FALSE(editor.fitBytesPerLine());
  Trigger("Fit the Width");
  EXPECT_TRUE(editor.fitBytesPerLine());
  EXPECT_EQ(EditorSettings().value("view/bytesPerRow").toInt(), 0);
  Trigger("8");
  EXPECT_FALSE(editor.fitBytesPerLine());
  EXPECT_EQ(editor.bytesPerLine(), 8);
  TEditorWindow again;
  EXPECT_EQ(again.Editor()->bytesPerLine(), 8);
}

// Ctrl+S on a read-only document says why it writes nothing and offers Save As; declined, the
// file stays as it was.
TEST_F(EditorWindowTest, SaveOfAReadOnlyDocumentSaysWhyAndOffersSaveAs) {
  const QString name = scratch.filePath("ro.bin");
  std::ofstream(name.toStdString(), std::ios::binary) << "abcd";
  std::filesystem::permissions(name.toStdString(), std::filesystem::perms(0444));
  ASSERT_TRUE(window->OpenFile(name));
  Trigger("Save");
  EXPECT_EQ(NextMessage(), "\"ro.bin\" is open read-only, so Save does not write it. Save the bytes under another name?");
  std::ifstream in(name.toStdString(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abcd");
}

// A change of the file by another program is noticed when it happens: the status bar says so
// without taking the keys, and its button reloads. The window's own save is no such change.
TEST_F(EditorWindowTest, AChangeOfTheFileOnTheDiskIsOfferedForReload) {
  ASSERT_NO_FATAL_FAILURE(Open("abcd"));
  auto* notice = Part<QLabel>("diskNotice");
  auto* reload = Part<QPushButton>("diskReload");
  ASSERT_TRUE(window->SaveFile(scratch.filePath("data.bin")));
  std::ofstream(scratch.filePath("data.bin").toStdString(), std::ios::binary | std::ios::trunc) << "theirs!";
  for (int i = 0; i < 500 && !notice->isVisible(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_TRUE(notice->isVisible()) << "the change was not noticed";
  EXPECT_TRUE(reload->isVisible());
  EXPECT_EQ(reload->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(Bytes(), "abcd");
  reload->click();
  Settle();
  EXPECT_EQ(Bytes(), "theirs!");
  EXPECT_FALSE(notice->isVisible());
}

// The window fits a 1366 x 768 screen with room for a panel: its docks do not hold it taller.
TEST_F(EditorWindowTest, TheWindowFitsASmallLaptopScreen) {
  const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
  EXPECT_LE(least.width(), 1366) << least.width();
  EXPECT_LE(least.height(), 768 - 48) << least.height();
}

}  // namespace
