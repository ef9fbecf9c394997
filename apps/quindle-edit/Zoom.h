// SPDX-License-Identifier: MIT
// Zoom: Ctrl+Plus, Ctrl+Minus, Ctrl+0 and Ctrl+wheel change the control's font size; the font
// stays the same fixed-pitch face and the caret stays in view.
#pragma once

class TEditorWindow;

// The pixel heights zoom steps through, and the one Ctrl+0 goes back to.
inline constexpr int ZoomSmallest = 8;
inline constexpr int ZoomLargest = 64;
inline constexpr int ZoomStep = 2;

// Sets the font's pixel height (clamped to the zoom range); false when the control refused it.
bool ZoomTo(TEditorWindow& window, int pixelHeight);
int ZoomHeight(const TEditorWindow& window);
void InstallZoom(TEditorWindow& window);
