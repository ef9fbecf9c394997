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

void TCustomQuindle::GetEditorText(TStrings* lines, bool withAddress, bool selectionOnly) {
  if (lines == nullptr) return;
  TUpdateBracket bracket(*lines);
  lines->Clear();
  if (FRowCount <= 0) return;

  int32_t firstRow = 0, lastRow = FRowCount - 1;
  int32_t selFirst = 0, selLast = GetDataSize() - 1;
  if (selectionOnly) {
    if (GetSelLength() == 0) return;
    selFirst = GetSelStart();
    selLast = selFirst + GetSelLength() - 1;
    firstRow = selFirst / QuindleDumpLine::kBytesPerRow;
    lastRow = selLast / QuindleDumpLine::kBytesPerRow;
  }

  const int32_t size = GetDataSize();
  AnsiString line;
  for (int32_t row = firstRow; row <= lastRow; ++row) {
    const int32_t rowOffset = row * QuindleDumpLine::kBytesPerRow;
    const int count = std::min<int32_t>(QuindleDumpLine::kBytesPerRow, size - rowOffset);
    QuindleDumpLine::TColumns shown;
    if (selectionOnly && row == firstRow) shown.First = selFirst % QuindleDumpLine::kBytesPerRow;
    if (selectionOnly && row == lastRow) shown.Last = selLast % QuindleDumpLine::kBytesPerRow;
    line.resize(QuindleDumpLine::kMaxLineWidth);
    char* end = QuindleDumpLine::WriteLine(line.data(), static_cast<uint64_t>(rowOffset), GetRowPointer(row), count,
                                           withAddress, shown);
    line.resize(static_cast<size_t>(end - line.data()));
    lines->Add(line);
  }
}

}  // namespace quindle
