// SPDX-License-Identifier: MIT
// The window's geometry, its docks and the view settings (zoom, character style, code page) kept
// between runs; a first run gets the default size.
#pragma once

class TEditorWindow;

void InstallWindowSettings(TEditorWindow& window);
// Writes the window's settings now (also done whenever the window is closed).
void SaveWindowSettings(const TEditorWindow& window);
