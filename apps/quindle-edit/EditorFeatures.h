// SPDX-License-Identifier: MIT
// The editor's features beyond the basic window, each in a file of its own; the window installs
// them once its own menus exist.
#pragma once

#include <QString>

class QDockWidget;
class QMainWindow;
class QMenu;
class TEditorWindow;

// Adds every feature to the window: menu entries, docks, status bar fields and event hooks.
void InstallEditorFeatures(TEditorWindow& window);

// The window now shows the file (after a load or a save; an empty name for a document without
// one): the recent files and the docks that show the data learn of it.
void NoteFileTaken(TEditorWindow& window, const QString& fileName);

// The window's menu bar menu whose title reads title without its '&' marks; made at the end of
// the bar when there is none.
QMenu* MenuTitled(QMainWindow& window, const QString& title);

// Adds a dock that starts hidden, shown and hidden by a checkable entry of the Tools menu. The
// first time it is shown it joins the inspector's tabs (joined while hidden, it would leave the
// window's layout unsettled until a later pass of the event loop), and each time it comes to the
// front of its tabs.
void AddToolsDock(TEditorWindow& window, QDockWidget* dock, const QString& text);
