// SPDX-License-Identifier: MIT
// Help > About with the version, and Help > Keyboard Shortcuts listing every key the control
// and the editor take.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

class TEditorWindow;

// Every key with what it does: the control's own keys, then each editor action that has one.
QList<QPair<QString, QString>> KeyboardShortcuts(const TEditorWindow& window);
QString AboutText();
void InstallHelpMenu(TEditorWindow& window);
