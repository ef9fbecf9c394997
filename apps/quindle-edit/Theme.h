// SPDX-License-Identifier: MIT
// The editor's look: the system's, or a light or a dark one of its own, chosen in View > Theme and
// kept in the settings. The control's address, hex and character areas follow the palette.
#pragma once

#include <QString>

class TEditorWindow;

enum class TTheme { System, Light, Dark };

// The theme a settings value names; System for anything else.
TTheme ThemeNamed(const QString& name);
// The settings value of a theme.
QString ThemeName(TTheme theme);
// Gives the application the theme's style and palette.
void ApplyTheme(TTheme theme);
// View > Theme, with the theme the settings name applied.
void InstallTheme(TEditorWindow& window);
