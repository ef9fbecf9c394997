// SPDX-License-Identifier: MIT
// Text export: the content, or the rows of the selection, as hex-dump lines in a string list or
// written to a sink in pieces.
#include "Quindle/Quindle.h"
#include "Quindle/QuindleDumpLine.h"

#include <algorithm>
#include <string>

namespace quindle {

namespace {

// Closes the list's update bracket on every way out, exceptions included.
class TUpdateBracket {
 public:
  explicit TUpdateBracket(TStrings& lines) : FLines(lines) { FLines.BeginUpdate(); }
  ~TUpdateBracket() { FLines.EndUpdate(); }
  TUpdateBracket(const TUpdateBracket&) = delete;
  TUpdateBracket& operator=(const TUpdateBracket&) = delete;

 private:
  TStrings& FLines;
};

// The rows an export covers and how each of its lines is written; both forms of the export write
// their lines through it, so they say the same.
struct TDumpRows {
  TDumpRows(const TCustomQuindle& control, int32_t rowCount, bool withAddress, bool selectionOnly)
      : Control(control), Partial(selectionOnly) {
    PerRow = control.GetBytesPerRow();
    Size = control.GetDataSize();
    FirstRow = 0;
    int32_t lastRow = rowCount - 1;
    SelFirst = 0;
    SelLast = Size - 1;
    if (selectionOnly && control.GetSelLength() == 0) lastRow = -1;
    if (selectionOnly && control.GetSelLength() > 0) {
      SelFirst = control.GetSelStart();
      SelLast = SelFirst + control.GetSelLength() - 1;
      FirstRow = SelFirst / PerRow;
      lastRow = SelLast / PerRow;
    }
    LastRow = lastRow;
    Count = std::max(lastRow - FirstRow + 1, 0);
    // The lines follow the rows as shown: their width, their addresses and their areas.
    Layout.BytesPerRow = PerRow;
    Layout.AddressDigits = control.GetAddressDigits();
    Layout.WithAddress = withAddress;
    Layout.WithChars = control.GetShowCharacters();
    // Every address has the same number of digits, so every line has the same length.
    Width = static_cast<size_t>((withAddress ? Layout.AddressDigits + 2 : 0) + 3 * PerRow +
                                (Layout.WithChars ? PerRow : 0));
  }

  // Writes the line of the index-th row covered (at most Width characters); returns the end.
  char* WriteLine(int32_t index, char* out) const {
    const int32_t row = FirstRow + index;
    const int32_t rowOffset = row * PerRow;
    const int bytes = std::min<int32_t>(PerRow, Size - rowOffset);
    QuindleDumpLine::TColumns shown;
    shown.Last = PerRow - 1;
    if (Partial && row == FirstRow) shown.First = SelFirst % PerRow;
    if (Partial && row == LastRow) shown.Last = SelLast % PerRow;
    return QuindleDumpLine::WriteLayoutLine(out, Control.GetRowAddress(row), Control.GetRowPointer(row), bytes, Layout,
                                            shown);
  }

  const TCustomQuindle& Control;
  bool Partial;
  int32_t PerRow = 16, Size = 0, FirstRow = 0, LastRow = -1, Count = 0, SelFirst = 0, SelLast = -1;
  QuindleDumpLine::TLineLayout Layout;
  size_t Width = 0;
};

}  // namespace

// The list is rebuilt in one pass: it learns the number of lines first, and each line is written
// straight into the string that holds it. A line reads nothing but its own row, so a long list
// may be built on several threads.
void TCustomQuindle::GetEditorText(TStrings* lines, bool withAddress, bool selectionOnly) {
  if (lines == nullptr) return;
  TUpdateBracket bracket(*lines);
  const TDumpRows rows(*this, FRowCount, withAddress, selectionOnly);
  lines->Rebuild(rows.Count, [&](int index, AnsiString& line) {
    line.resize(rows.Width);
    char* end = rows.WriteLine(index, line.data());
    line.resize(static_cast<size_t>(end - line.data()));
  }, true);
}

// One buffer of whole lines is filled and handed over at a time, so the memory the export takes
// stays at one piece however large the dump.
bool TCustomQuindle::WriteEditorText(const TTextSink& sink, bool withAddress, bool selectionOnly, size_t pieceBytes) {
  if (!sink) return true;
  const TDumpRows rows(*this, FRowCount, withAddress, selectionOnly);
  if (rows.Count == 0) return true;
  const size_t lineRoom = rows.Width + 1;
  const int32_t perPiece = static_cast<int32_t>(std::clamp<size_t>(pieceBytes / lineRoom, 1, static_cast<size_t>(rows.Count)));
  std::string piece(static_cast<size_t>(perPiece) * lineRoom, '\0');
  for (int32_t first = 0; first < rows.Count; first += perPiece) {
    const int32_t last = std::min(first + perPiece, rows.Count);
    char* out = piece.data();
    for (int32_t index = first; index < last; ++index) {
      out = rows.WriteLine(index, out);
      *out++ = '\n';
    }
    if (!sink(piece.data(), static_cast<size_t>(out - piece.data()))) return false;
  }
  return true;
}

}  // namespace quindle
