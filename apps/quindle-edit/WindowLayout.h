// SPDX-License-Identifier: MIT
// The window's size and bars: a first window that shows at least 32 rows, and a horizontal
// scroll bar only while some column does not fit.
#pragma once

class TEditorWindow;

inline constexpr int DefaultRows = 32;

// Resizes the window so that the bytes show every column and DefaultRows rows (within the
// screen, on a real one).
void ApplyDefaultSize(TEditorWindow& window);
// Shows the horizontal bar only when the rows are wider than the control.
void FitScrollBars(TEditorWindow& window);
void InstallWindowLayout(TEditorWindow& window);
