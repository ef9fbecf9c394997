// SPDX-License-Identifier: MIT
// Where the editor keeps what outlives a run (recent files, window geometry, view settings).
#pragma once

#include <QSettings>

// The editor's settings store; the same one on every call.
inline QSettings EditorSettings() { return QSettings(QStringLiteral("quindle"), QStringLiteral("quindle-edit")); }
