// SPDX-License-Identifier: MIT
// Marks drawn on the bytes at the host's request: bytes changed since the last load or
// ClearModified, kept as one flag per byte through every insertion, deletion and overwrite, and
// the numbers of the bookmarks in the address column; and the span of bytes the changes touched,
// for hosts that follow the data piece by piece.
#include "Quindle/Quindle.h"

#include <algorithm>

namespace quindle {

void TCustomQuindle::ClearModified() {
  FModified = false;
  if (FMarkChanges) {
    ResetMarks();
    DoPaint();
  }
}

void TCustomQuindle::SetMarkChanges(bool mark) {
  if (mark == FMarkChanges) return;
  FMarkChanges = mark;
  ResetMarks();
  DoPaint();
}

bool TCustomQuindle::IsByteChanged(int32_t offset) const {
  return FMarkChanges && offset >= 0 && static_cast<size_t>(offset) < FChanged.size() && FChanged[static_cast<size_t>(offset)];
}

bool TCustomQuindle::RowHasChangedByte(int32_t row) const {
  const int64_t first = static_cast<int64_t>(row) * FBytesPerRow;
  for (int64_t i = first; i < first + FBytesPerRow; ++i)
    if (IsByteChanged(static_cast<int32_t>(i))) return true;
  return false;
}

void TCustomQuindle::SetChangedColor(TColor color) {
  FChangedColor = color;
  if (FMarkChanges) DoPaint();
}

// No flags at all stand for no changed byte: the flags are made at the first change, so that a
// load of large data costs nothing more.
void TCustomQuindle::ResetMarks() {
  FChanged.clear();
  FChanged.shrink_to_fit();
  ++FMarksGeneration;
}

// Undo and Redo restore the marks a change took away, so that a byte brought back to what it was
// at the last load or ClearModified is no longer drawn as changed; a record whose marks are of an
// older generation marks its bytes changed.
void TCustomQuindle::SnapshotMarks(TQuindleAct& act, int32_t offset, int32_t count) const {
  act.Marks.clear();
  act.MarksGeneration = 0;
  if (!FMarkChanges || offset < 0 || count < 0) return;
  act.Marks.assign(static_cast<size_t>(count), false);
  const size_t begin = std::min(FChanged.size(), static_cast<size_t>(offset));
  const size_t end = std::min(FChanged.size(), static_cast<size_t>(offset) + static_cast<size_t>(count));
  std::copy(FChanged.begin() + static_cast<std::ptrdiff_t>(begin), FChanged.begin() + static_cast<std::ptrdiff_t>(end),
            act.Marks.begin());
  act.MarksGeneration = FMarksGeneration;
}

// The marks a record being applied brings back for the count bytes it puts in; taken once, so
// that a change a handler makes meanwhile is marked as any other.
const std::vector<bool>* TCustomQuindle::TakeMarksToRestore(int32_t count) {
  const TQuindleAct* act = FMarksToRestore;
  FMarksToRestore = nullptr;
  if (act == nullptr || act->MarksGeneration != FMarksGeneration) return nullptr;
  if (act->Marks.size() != static_cast<size_t>(count)) return nullptr;
  return &act->Marks;
}

void TCustomQuindle::ClearChangeMarks() {
  if (!FMarkChanges) return;
  ResetMarks();
  DoPaint();
}

void TCustomQuindle::SpanTouched(int32_t offset, int32_t count, bool resized) {
  if (offset < 0 || count <= 0) return;
  const int64_t end = static_cast<int64_t>(offset) + count;
  if (FSpanFirst < 0) {
    FSpanFirst = offset;
    FSpanEnd = end;
  } else {
    FSpanFirst = std::min<int64_t>(FSpanFirst, offset);
    FSpanEnd = std::max(FSpanEnd, end);
  }
  FSpanResized = FSpanResized || resized;
}

TCustomQuindle::TChangeSpan TCustomQuindle::TakeChangeSpan() {
  TChangeSpan span;
  if (FSpanFirst >= 0) {
    const int64_t size = GetDataSize();
    span.Offset = std::min<int64_t>(FSpanFirst, size);
    span.Resized = FSpanResized;
    span.Length = FSpanResized ? size - span.Offset : std::min(FSpanEnd, size) - span.Offset;
  }
  FSpanFirst = -1;
  FSpanEnd = 0;
  FSpanResized = false;
  return span;
}

void TCustomQuindle::MarkModified(int32_t offset, int32_t count) {
  SpanTouched(offset, count, false);
  const std::vector<bool>* restored = TakeMarksToRestore(count);
  if (!FMarkChanges || count <= 0 || offset < 0) return;
  if (FChanged.empty()) FChanged.assign(static_cast<size_t>(GetDataSize()), false);
  const size_t end = std::min(FChanged.size(), static_cast<size_t>(offset) + static_cast<size_t>(count));
  for (size_t i = static_cast<size_t>(offset); i < end; ++i)
    FChanged[i] = restored ? (*restored)[i - static_cast<size_t>(offset)] : true;
}

void TCustomQuindle::MarkInserted(int32_t offset, int32_t count) {
  SpanTouched(offset, count, true);
  const std::vector<bool>* restored = TakeMarksToRestore(count);
  if (!FMarkChanges || count <= 0 || offset < 0) return;
  // Called once the data has its new size.
  if (FChanged.empty()) FChanged.assign(static_cast<size_t>(std::max(0, GetDataSize() - count)), false);
  if (static_cast<size_t>(offset) > FChanged.size()) return;
  if (restored)
    FChanged.insert(FChanged.begin() + offset, restored->begin(), restored->end());
  else
    FChanged.insert(FChanged.begin() + offset, static_cast<size_t>(count), true);
}

void TCustomQuindle::MarkDeleted(int32_t offset, int32_t count) {
  SpanTouched(offset, count, true);
  if (!FMarkChanges || count <= 0 || offset < 0 || static_cast<size_t>(offset) >= FChanged.size()) return;
  const size_t end = std::min(FChanged.size(), static_cast<size_t>(offset) + static_cast<size_t>(count));
  FChanged.erase(FChanged.begin() + offset, FChanged.begin() + static_cast<std::ptrdiff_t>(end));
}

void TCustomQuindle::SetShowBookmarks(bool show) {
  if (show == FShowBookmarks) return;
  FShowBookmarks = show;
  DoPaint();
}

int32_t TCustomQuindle::BookmarkOffset(int32_t index) const {
  if (index < 0 || index > 9 || !FBookmarks[index].Assigned) return -1;
  return DLenToOffset(FBookmarks[index].DLen);
}

int32_t TCustomQuindle::BookmarkOnRow(int32_t row) const {
  for (int32_t i = 0; i <= 9; ++i) {
    const TQuindleBookmark& b = FBookmarks[i];
    if (b.Assigned && DLenToOffset(b.DLen) / FBytesPerRow == row) return i;
  }
  return -1;
}

}  // namespace quindle
