// SPDX-License-Identifier: MIT
// The Bookmarks list: number, offset and the bytes there of every set bookmark, to jump from;
// going to a bookmark that is not set says so in the status bar.
#pragma once

#include <QDockWidget>

class QTreeWidget;
class TEditorWindow;

class TBookmarksDock : public QDockWidget {
 public:
  explicit TBookmarksDock(TEditorWindow& window);
  // Lists the bookmarks again when any of them moved.
  void Refresh();

 private:
  TEditorWindow& FWindow;
  QTreeWidget* FList;
  QString FShown;
};

// Goes to a bookmark, or says in the status bar that it is not set.
void GoToBookmark(TEditorWindow& window, int index);
void InstallBookmarks(TEditorWindow& window);
