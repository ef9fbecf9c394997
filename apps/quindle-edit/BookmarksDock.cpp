// SPDX-License-Identifier: MIT
// The Bookmarks dock and the status bar word on bookmarks that are not set.
#include "BookmarksDock.h"

#include "QuindleQt/QuindleWidget.h"

#include "EditorFeatures.h"
#include "EditorWindow.h"

#include <QHeaderView>
#include <QMenu>
#include <QStatusBar>
#include <QTreeWidget>

using namespace quindle;

namespace {

// Gives up to eight bytes from the offset as two-digit upper-case hex, parted by spaces. Near the
// end there are fewer: in 100 bytes of data, offset 97 gives three. The offset must not be
// negative, as it indexes the data directly.
QString BytesAt(const TCustomQuindle& c, int32_t offset) {
  const auto* data = static_cast<const uint8_t*>(c.GetDataAddr());
  QStringList parts;
  for (int32_t i = offset; i < std::min(c.GetDataSize(), offset + 8); ++i)
    parts << QStringLiteral("%1").arg(data[i], 2, 16, QLatin1Char('0')).toUpper();
  return parts.join(' ');
}

}  // namespace

TBookmarksDock::TBookmarksDock(TEditorWindow& window) : QDockWidget(tr("Bookmarks"), &window), FWindow(window) {
  setObjectName("bookmarksDock");
  FList = new QTreeWidget(this);
  FList->setObjectName("bookmarksList");
  FList->setHeaderLabels({tr("#"), tr("Offset"), tr("Bytes")});
  FList->setRootIsDecorated(false);
  FList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  setWidget(FList);
  // The bookmark's number comes from the row's UserRole data, which Refresh sets, because unset
  // bookmarks have no row and so a row's position is not its number.
  const auto jump = [this](QTreeWidgetItem* item) {
    GoToBookmark(FWindow, item->data(0, Qt::UserRole).toInt());
    FWindow.FocusEditor();
  };
  connect(FList, &QTreeWidget::itemClicked, this, jump);
  connect(FList, &QTreeWidget::itemActivated, this, jump);
  connect(window.Editor(), &QuindleWidget::bookmarksChanged, this, [this] { Refresh(); });
  Refresh();
}

void TBookmarksDock::Refresh() {
  const TCustomQuindle& c = FWindow.Control();
  // Offsets and bytes of all ten bookmarks joined into one text, so that a changed byte under an
  // unmoved bookmark counts as a change too. It is never empty, so the constructor's call always
  // gets past the comparison with the empty FShown.
  QString signature;
  for (int i = 0; i <= 9; ++i) {
    const int32_t at = c.BookmarkOffset(i);
    signature += QString::number(at) + ':' + (at >= 0 && at < c.GetDataSize() ? BytesAt(c, at) : QString()) + ';';
  }
  if (signature == FShown) return;
  FShown = signature;
  FList->clear();
  for (int i = 0; i <= 9; ++i) {
    const int32_t at = c.BookmarkOffset(i);
    if (at < 0) continue;
    // toUpper also turns the prefix into 0X, which the replace puts back: offset 255 shows as
    // 0x000000FF.
    auto* item = new QTreeWidgetItem({QString::number(i), QStringLiteral("0x%1").arg(at, 8, 16, QLatin1Char('0')).toUpper().replace("0X", "0x"),
                                      at < c.GetDataSize() ? BytesAt(c, at) : tr("(past the end)")});
    item->setData(0, Qt::UserRole, i);
    FList->addTopLevelItem(item);
  }
}

void GoToBookmark(TEditorWindow& window, int index) {
  TCustomQuindle& c = window.Control();
  if (!c.BookmarkExists(index)) {
    window.statusBar()->showMessage(QObject::tr("Bookmark %1 is not set (Ctrl+Shift+%1 sets it).").arg(index), 5000);
    return;
  }
  c.GotoBookmark(index);
}

void InstallBookmarks(TEditorWindow& window) {
  auto* dock = new TBookmarksDock(window);
  window.addDockWidget(Qt::RightDockWidgetArea, dock);
  // The inspector dock must exist by now. Tabbing the two together can leave the new one in front,
  // so the inspector is raised again.
  window.tabifyDockWidget(window.findChild<QDockWidget*>("inspectorDock"), dock);
  window.findChild<QDockWidget*>("inspectorDock")->raise();
  MenuTitled(window, QObject::tr("View"))->addAction(dock->toggleViewAction());
  // Ctrl+digit (and Ctrl+Q digit) on a bookmark that is not set: the control does nothing, the
  // status bar says why.
  TCustomQuindle& c = window.Control();
  TKeyEvent before = c.OnKeyDown;
  // The handler set earlier runs first and may change the key, so the test below sees what it
  // left.
  c.OnKeyDown = [&window, before](TObject* sender, WORD& key, TShiftState shift) {
    if (before) before(sender, key, shift);
    // Of the three modifiers only Ctrl may be down, which leaves Ctrl+Shift+digit free to set a
    // bookmark.
    if (key >= '0' && key <= '9' && (shift & (ssCtrl | ssShift | ssAlt)) == ssCtrl && !window.Control().BookmarkExists(key - '0'))
      GoToBookmark(window, key - '0');
  };
  TKeyPressEvent beforePress = window.Control().OnKeyPress;
  // Remembers between key presses that the last one was Ctrl+Q; shared, since the handler outlives
  // this function.
  auto pending = std::make_shared<bool>(false);
  c.OnKeyPress = [&window, beforePress, pending](TObject* sender, char& key) {
    if (beforePress) beforePress(sender, key);
    // Tested before pending is updated, so only a digit right after Ctrl+Q counts; any other key
    // drops the wait.
    if (*pending && key >= '0' && key <= '9' && !window.Control().BookmarkExists(key - '0')) GoToBookmark(window, key - '0');
    *pending = key == 17;  // Ctrl+Q
  };
}
