// SPDX-License-Identifier: MIT
// The editor's features beyond the basic window, each in a file of its own; the window installs
// them once its own menus exist.
#pragma once

#include <QString>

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
