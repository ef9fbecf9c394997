// SPDX-License-Identifier: MIT
// The editor's own edit commands beside the control's: cut and paste that know the empty
// document, the hex text forms on the clipboard, pasting over, and the modified mark that follows
// the history back to the saved bytes.
#include "EditorWindow.h"

#include "HexText.h"

#include "host/Clipbrd.h"
#include "host/CodePage.h"
#include "QuindleQt/QuindleWidget.h"

#include <QStatusBar>

using namespace quindle;

namespace {

bool Editing(const TCustomQuindle& c) { return (c.GetOptions() & OptionBit(hoEditing)) != 0; }

// The bytes take the place of the one byte the empty document holds, as one undoable change.
void FillEmpty(TCustomQuindle& c, const AnsiString& bytes) {
  c.ModifyData(0, c.GetDataSize(), bytes.data(), static_cast<int32_t>(bytes.size()), true);
  c.SetOffset(0);
}

}  // namespace

void TEditorWindow::TrackHistory() {
  if (Control().HistoryPosition() == FSavedPosition) Control().ClearModified();
}

void TEditorWindow::FollowEmptiness() {
  TCustomQuindle& c = Control();
  const bool empty = IsEmptyDocument();
  if (empty && c.GetInsertMode()) {
    FInsertWhenFilled = true;
    c.SetInsertMode(false);
  } else if (!empty && FInsertWhenFilled) {
    FInsertWhenFilled = false;
    c.SetInsertMode(true);
  }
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

void TEditorWindow::EmptyDocument() {
  TCustomQuindle& c = Control();
  const char zero = 0;
  c.CancelSelection(true);
  c.ModifyData(0, c.GetDataSize(), &zero, 1, true);
  c.SetOffset(0);
  FEmptyPosition = c.HistoryPosition();
  UpdateStatus();
  UpdateTitle();
}

bool TEditorWindow::DeletesEverything(bool deleteKey) const {
  const TCustomQuindle& c = Control();
  if (IsEmptyDocument() || !Editing(c) || !c.GetInsertMode()) return false;
  if (c.GetSelLength() > 0) return c.GetSelLength() == c.GetDataSize();
  return deleteKey && c.GetDataSize() == 1;
}

void TEditorWindow::Cut() {
  TCustomQuindle& c = Control();
  if (IsEmptyDocument() || !Editing(c) || c.GetSelLength() == 0) return;
  if (c.GetSelLength() < c.GetDataSize()) return c.CutToClipboard();
  // The control keeps at least one byte; cutting the last ones leaves the document empty.
  c.CopyToClipboard();
  EmptyDocument();
}

void TEditorWindow::Paste() {
  TCustomQuindle& c = Control();
  if (!Editing(c)) return;
  if (!IsEmptyDocument()) return c.PasteFromClipboard();
  const AnsiString bytes = c.GetClipboardBytes();
  if (!bytes.empty()) FillEmpty(c, bytes);
}

void TEditorWindow::PasteOver() {
  TCustomQuindle& c = Control();
  if (!Editing(c)) return;
  if (!IsEmptyDocument()) return c.PasteOverFromClipboard();
  const AnsiString bytes = c.GetClipboardBytes();
  if (!bytes.empty()) FillEmpty(c, bytes);
}

void TEditorWindow::CopyAsHex() {
  TCustomQuindle& c = Control();
  if (IsEmptyDocument() || c.GetSelLength() == 0) {
    statusBar()->showMessage(tr("Select the bytes to copy first."), 5000);
    return;
  }
  Clipboard().SetAsText(FormatHexBytes(c.GetSelData()).toStdString());
}

void TEditorWindow::PasteHex() {
  TCustomQuindle& c = Control();
  if (!Editing(c)) return;
  // The text as the system code page gave it to the control, back in Unicode for the message.
  const std::u16string unicode = AnsiToUnicode(Clipboard().GetAsText());
  const QString text = QString::fromUtf16(unicode.data(), static_cast<qsizetype>(unicode.size()));
  AnsiString bytes;
  QString error;
  if (!ParseHexBytes(text, bytes, error)) return ShowError(tr("Cannot paste hex: %1").arg(error));
  if (IsEmptyDocument()) return FillEmpty(c, bytes);
  c.InsertData(c.GetOffset(), bytes.data(), static_cast<int32_t>(bytes.size()), true);
}
