// SPDX-License-Identifier: MIT
// Text export: the content, or the rows of the selection, as hex-dump lines in a string list.
#include "Quindle/Quindle.h"
#include "Quindle/QuindleDumpLine.h"

#include <algorithm>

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

}  // namespace

// The list is rebuilt in one pass: it learns the number of lines first, and each line is written
// straight into the string that holds it. A line reads nothing but its own row, so a long list
// may be built on several threads.
void TCustomQuindle::GetEditorText(TStrings* lines, bool withAddress, bool selectionOnly) {
  if (lines == nullptr) return;
  TUpdateBracket bracket(*lines);

  const int32_t perRow = FBytesPerRow;
  int32_t firstRow = 0, lastRow = FRowCount - 1;
  int32_t selFirst = 0, selLast = GetDataSize() - 1;
  if (selectionOnly && GetSelLength() == 0) lastRow = -1;
  if (selectionOnly && GetSelLength() > 0) {
    selFirst = GetSelStart();
    selLast = selFirst + GetSelLength() - 1;
    firstRow = selFirst / perRow;
    lastRow = selLast / perRow;
  }
  const int32_t count = std::max(lastRow - firstRow + 1, 0);

  // The lines follow the rows as shown: their width, their addresses and their areas.
  QuindleDumpLine::TLineLayout layout;
  layout.BytesPerRow = perRow;
  layout.AddressDigits = GetAddressDigits();
  layout.WithAddress = withAddress;
  layout.WithChars = FShowCharacters;
  // Every address has the same number of digits, so every line has the same length.
  const size_t width = static_cast<size_t>((withAddress ? layout.AddressDigits + 2 : 0) + 3 * perRow +
                                           (FShowCharacters ? perRow : 0));

  const int32_t size = GetDataSize();
  lines->Rebuild(count, [&](int index, AnsiString& line) {
    const int32_t row = firstRow + index;
    const int32_t rowOffset = row * perRow;
    const int bytes = std::min<int32_t>(perRow, size - rowOffset);
    QuindleDumpLine::TColumns shown;
    shown.Last = perRow - 1;
    if (selectionOnly && row == firstRow) shown.First = selFirst % perRow;
    if (selectionOnly && row == lastRow) shown.Last = selLast % perRow;
    line.resize(width);
    char* end = QuindleDumpLine::WriteLayoutLine(line.data(), GetRowAddress(row), GetRowPointer(row), bytes, layout,
                                                 shown);
    line.resize(static_cast<size_t>(end - line.data()));
  }, true);
}

}  // namespace quindle
