// SPDX-License-Identifier: MIT
// View > Bytes per Row: 8, 16 or 32 bytes a row, or as many as the width fits; kept in the
// settings.
#pragma once

class TEditorWindow;

void InstallBytesPerRow(TEditorWindow& window);
