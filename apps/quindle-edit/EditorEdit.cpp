// SPDX-License-Identifier: MIT
// The editor's own edit commands beside the control's: cut and paste that a read-only document
// refuses, the hex text forms on the clipboard, pasting over, and the modified mark that follows
// the history back to the saved bytes.
#include "EditorWindow.h"

#include "HexText.h"

#include "QuindleQt/QuindleWidget.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStatusBar>

using namespace quindle;

namespace {

bool Editing(const TCustomQuindle& c) { return (c.GetOptions() & OptionBit(hoEditing)) != 0; }

}  // namespace

void TEditorWindow::TrackHistory() {
  if (Control().HistoryPosition() == FSavedPosition) Control().ClearModified();
}

void TEditorWindow::StepHistory(bool undo) {
  // Undo and redo change the bytes, which a read-only document keeps.
  if (!Editing(Control())) return;
  if (undo)
    Control().Undo();
  else
    Control().Redo();
  TrackHistory();
  UpdateStatus();
  UpdateTitle();
}

void TEditorWindow::Cut() {
  TCustomQuindle& c = Control();
  if (!Editing(c) || c.GetSelLength() == 0) return;
  c.CutToClipboard();
}

void TEditorWindow::Paste() {
  if (Editing(Control())) Control().PasteFromClipboard();
}

void TEditorWindow::PasteOver() {
  if (Editing(Control())) Control().PasteOverFromClipboard();
}

void TEditorWindow::CopyAsHex() {
  TCustomQuindle& c = Control();
  if (IsEmptyDocument() || c.GetSelLength() == 0) {
    statusBar()->showMessage(tr("Select the bytes to copy first."), 5000);
    return;
  }
  // Hex text is text for every program: it goes on the clipboard as Qt's text.
  QGuiApplication::clipboard()->setText(FormatHexBytes(c.GetSelData()));
}

void TEditorWindow::PasteHex() {
  TCustomQuindle& c = Control();
  if (!Editing(c)) return;
  const QString text = QGuiApplication::clipboard()->text();
  AnsiString bytes;
  QString error;
  if (!ParseHexBytes(text, bytes, error)) return ShowError(tr("Cannot paste hex: %1").arg(error));
  c.InsertData(c.GetOffset(), bytes.data(), static_cast<int32_t>(bytes.size()), true);
}
