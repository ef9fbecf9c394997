// SPDX-License-Identifier: MIT
// Insert and overwrite typing in the editor: the Insert key switches, the status bar says which.
#pragma once

class TEditorWindow;

void InstallInsertMode(TEditorWindow& window);
