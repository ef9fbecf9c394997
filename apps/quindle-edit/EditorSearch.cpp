// SPDX-License-Identifier: MIT
// The editor's search: the Find dialog, Find Next and Find Previous from the current hit, and a
// hit shown as the selection of its bytes with rows of context below it.
#include "EditorWindow.h"

#include "QuindleQt/QuindleWidget.h"

#include <QStatusBar>

#include <algorithm>

using namespace quindle;

namespace {

constexpr int kMessageTime = 8000;

}  // namespace

void TEditorWindow::Find() {
  TFindDialog dialog(Control(), FLastSearch ? &*FLastSearch : nullptr, this);
  if (dialog.exec() != QDialog::Accepted) return;
  FLastSearch = dialog.Request();
  TCustomQuindle& c = Control();
  // The range is taken now: the hits become the selection, so a later Find Next cannot ask it.
  FSearchRange = TSearchRange{};
  if (FLastSearch->InSelection) {
    if (c.GetSelLength() == 0 || IsEmptyDocument()) {
      statusBar()->showMessage(tr("Nothing is selected to search in."), kMessageTime);
      return;
    }
    FSearchRange.First = c.GetSelStart();
    FSearchRange.Last = c.GetSelStart() + c.GetSelLength() - 1;
  }
  SearchFrom(FLastSearch->FromCaret ? c.GetOffset() : FSearchRange.First, sdForward);
  FocusEditor();
}

void TEditorWindow::FindAgain(TSearchDirection direction) {
  if (!FLastSearch) return Find();
  TCustomQuindle& c = Control();
  // From behind the current hit (or any selection) on, or from before it back.
  const int32_t length = c.GetSelLength();
  if (direction == sdForward)
    SearchFrom(length > 0 ? c.GetSelStart() + length : c.GetOffset(), direction);
  else
    SearchFrom((length > 0 ? c.GetSelStart() : c.GetOffset()) - 1, direction);
}

// A search that runs out of data goes on from the other end (of the range searched), as other
// editors do, and says so; a pattern found nowhere says that instead.
void TEditorWindow::SearchFrom(int32_t from, TSearchDirection direction) {
  TSearchRange where = FSearchRange;
  where.From = from;
  where.Direction = direction;
  TSearchHit hit;
  bool wrapped = false;
  try {
    if (!IsEmptyDocument()) {
      hit = RunSearch(Control(), *FLastSearch, where);
      const int32_t restart = direction == sdForward ? where.First : std::min(where.Last, Control().GetDataSize() - 1);
      const bool fromEnd = direction == sdForward ? from <= where.First : from >= restart;
      if (!hit.Found() && !fromEnd) {
        where.From = restart;
        hit = RunSearch(Control(), *FLastSearch, where);
        wrapped = hit.Found();
      }
    }
  } catch (const std::exception& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
    return;
  }
  const QString& shown = FLastSearch->Shown;
  if (!hit.Found()) {
    statusBar()->showMessage(tr("\"%1\" not found.").arg(shown), kMessageTime);
    return;
  }
  ShowHit(hit);
  const QString at = QStringLiteral("0x%1").arg(hit.Offset, 8, 16, QLatin1Char('0'));
  if (wrapped)
    statusBar()->showMessage(direction == sdForward ? tr("\"%1\" found at %2, from the start again.").arg(shown, at)
                                                    : tr("\"%1\" found at %2, from the end again.").arg(shown, at),
                             kMessageTime);
  else
    statusBar()->showMessage(tr("\"%1\" found at %2.").arg(shown, at), kMessageTime);
}

void TEditorWindow::ShowHit(const TSearchHit& hit) {
  TCustomQuindle& c = Control();
  const int32_t last = hit.Offset + std::max(hit.Length, 1) - 1;
  // The caret visits two rows below the hit first: the view, which follows the caret no further
  // than it must, then keeps the hit off its last row.
  const int64_t twoRowsOn = static_cast<int64_t>(last) + 2 * static_cast<int64_t>(c.GetBytesPerRow());
  c.SetOffset(static_cast<int32_t>(std::min<int64_t>(twoRowsOn, c.GetDataSize() - 1)));
  c.SetOffset(hit.Offset);
  if (hit.Length > 0) c.SetSelection(hit.Offset, last, true);
}
