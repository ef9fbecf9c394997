// SPDX-License-Identifier: MIT
// File > Open Recent: the last ten files opened or saved, kept between runs, and files dropped
// onto the window opened like them.
#pragma once

#include <QStringList>

class QSettings;
class TEditorWindow;

inline constexpr int RecentFilesKept = 10;

// The recent files, newest first, as stored.
QStringList RecentFiles();
// Puts the file first in the list (once), keeping the newest RecentFilesKept.
void RememberRecentFile(const QString& fileName);
// Opens a file as File > Open would, asking first about unsaved changes.
bool OpenAsUser(TEditorWindow& window, const QString& fileName);
void InstallRecentFiles(TEditorWindow& window);
