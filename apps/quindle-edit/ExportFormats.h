// SPDX-License-Identifier: MIT
// Export of the selected bytes (or of all of them, with nothing selected) as a C array, a Python
// bytes literal, base64 or the raw bytes, to a file or the clipboard.
#pragma once

#include <QString>

#include <string>

class TEditorWindow;

enum class TExportFormat { CArray, PythonBytes, Base64, Raw };

// The text (for Raw: the bytes themselves) a format makes of the bytes.
std::string ExportAs(TExportFormat format, const std::string& bytes);
// The bytes an export takes: the selection, or the whole data without one.
std::string ExportedBytes(const TEditorWindow& window);
// Writes the export into the file, replacing it whole; false with the reason in error.
bool ExportToFile(const TEditorWindow& window, TExportFormat format, const QString& fileName, QString& error);
bool ExportToClipboard(const TEditorWindow& window, TExportFormat format, QString& error);
void InstallExportFormats(TEditorWindow& window);
