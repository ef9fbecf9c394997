// SPDX-License-Identifier: MIT
// The context menu on the bytes: the editing commands of the Edit menu, Set Bookmark and Go to
// Offset, opened by the right mouse button.
#pragma once

class QMenu;
class TEditorWindow;

// The menu as it would open now (its entries are the window's own actions).
QMenu* BuildContextMenu(TEditorWindow& window);
void InstallContextMenu(TEditorWindow& window);
