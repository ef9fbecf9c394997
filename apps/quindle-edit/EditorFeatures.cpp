// SPDX-License-Identifier: MIT
// Installs the editor's features on a window in one place, so that the window's own code only
// calls InstallEditorFeatures.
#include "EditorFeatures.h"

#include "EditorWindow.h"
#include "BookmarksDock.h"
#include "BytesPerRow.h"
#include "ChecksumsDialog.h"
#include "ContextMenu.h"
#include "ExportFormats.h"
#include "FindAllPanel.h"
#include "HelpMenu.h"
#include "InsertMode.h"
#include "InspectorDock.h"
#include "RecentFiles.h"
#include "ReplaceDialog.h"
#include "StatisticsDock.h"
#include "StringsDock.h"
#include "Theme.h"
#include "WindowLayout.h"
#include "WindowSettings.h"
#include "Zoom.h"

#include <QDockWidget>
#include <QMenuBar>

QMenu* MenuTitled(QMainWindow& window, const QString& title) {
  for (QAction* action : window.menuBar()->actions()) {
    QMenu* menu = action->menu();
    if (menu != nullptr && QString(menu->title()).remove('&') == title) return menu;
  }
  return window.menuBar()->addMenu(title);
}

void AddToolsDock(TEditorWindow& window, QDockWidget* dock, const QString& text) {
  window.addDockWidget(Qt::RightDockWidgetArea, dock);
  dock->hide();
  QAction* show = dock->toggleViewAction();
  show->setText(text);
  MenuTitled(window, QObject::tr("Tools"))->addAction(show);
  QObject::connect(show, &QAction::triggered, dock, [&window, dock, placed = false](bool on) mutable {
    if (!on) return;
    QDockWidget* inspector = window.findChild<QDockWidget*>("inspectorDock");
    if (!placed && inspector != nullptr && !dock->isFloating()) window.tabifyDockWidget(inspector, dock);
    placed = true;
    dock->raise();
  });
}

// A load fires no event of the control: what shows the data is told here.
void NoteFileTaken(TEditorWindow& window, const QString& fileName) {
  if (!fileName.isEmpty()) RememberRecentFile(fileName);
  if (auto* inspector = static_cast<TInspectorDock*>(window.findChild<QDockWidget*>("inspectorDock"))) inspector->Refresh(true);
  if (auto* bookmarks = static_cast<TBookmarksDock*>(window.findChild<QDockWidget*>("bookmarksDock"))) bookmarks->Refresh();
  if (auto* strings = static_cast<TStringsDock*>(window.findChild<QDockWidget*>("stringsDock"))) strings->Refresh();
  if (auto* statistics = static_cast<TStatisticsDock*>(window.findChild<QDockWidget*>("statisticsDock"))) statistics->Refresh();
}

void InstallEditorFeatures(TEditorWindow& window) {
  InstallInsertMode(window);
  InstallInspector(window);
  InstallFindAll(window);
  InstallReplace(window);
  InstallZoom(window);
  InstallTheme(window);
  InstallBytesPerRow(window);
  InstallWindowLayout(window);
  InstallRecentFiles(window);
  InstallBookmarks(window);
  InstallContextMenu(window);
  InstallExportFormats(window);
  InstallChecksums(window);
  InstallStrings(window);
  InstallStatistics(window);
  InstallHelpMenu(window);
  // Last: the window's saved layout includes every dock.
  InstallWindowSettings(window);
  // The editor shows what changed since the last save and where the bookmarks are.
  window.Control().SetMarkChanges(true);
  window.Control().SetShowBookmarks(true);
}
