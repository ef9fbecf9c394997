// SPDX-License-Identifier: MIT
// Caret positioning: moves by a number of digits and to a digit position, the view following the
// caret, the Offset and TopRow properties, and the ten bookmarks.
#include "Quindle/Quindle.h"

#include <algorithm>
#include <cstdint>

namespace quindle {

namespace {

// A caret target clamped to the digits the caret may reach: below 1 gives 1, otherwise past the
// last digit gives the last digit. A sum that would pass the 64-bit range saturates first.
int64_t ClampTarget(int64_t current, int64_t delta, int64_t lastDigit) {
  int64_t target = 0;
  if (__builtin_add_overflow(current, delta, &target)) target = delta > 0 ? lastDigit : 1;
  if (target < 1) return 1;
  if (target > lastDigit) return lastDigit;
  return target;
}

constexpr uint16_t DigitZero = 48;

}  // namespace

void TCustomQuindle::MoveCaret(int64_t delta, bool force) {
  const int32_t oldTop = FTopRow;
  const int64_t current = GetDLen();
  const int64_t target = ClampTarget(current, delta, LastCaretDLen());
  if (target == current && !force) return;

  int32_t row = 0;
  int32_t col = 0;
  bool high = false;
  DLenToPos(row, col, high, target);

  // Inside an update bracket the caret display stays where it is until the bracket's repaint.
  const bool draw = !IsUpdating();
  if (draw) {
    DrawCurItemHighlight(false);
    DrawCurItem(false);
  }
  FCaretRow = row;
  FCaretCol = col;
  FCaretHigh = high;

  // The view moves no further than it must to show the caret row; a window without a whole row
  // shows it as the one partly visible row, never starting past it.
  const int32_t rows = std::max(FVisibleRows, 1);
  const int32_t distance = row - oldTop;
  if (distance < 0)
    FTopRow = row;
  else if (distance >= rows)
    FTopRow = row - rows + 1;

  if (draw) {
    DrawCurItem(true);
    DrawCurItemHighlight(true);
  }
  if (FTopRow != oldTop) DrawAllRow();
  UpdateScrollPos(skVertical, FTopRow);
  DoOnCaretMove();
}

void TCustomQuindle::MoveCaretTo(int64_t dlen, bool force) {
  MoveCaret(ClampTarget(dlen, 0, LastCaretDLen()) - GetDLen(), force);
}

int32_t TCustomQuindle::GetOffsetByMove(int64_t delta) const {
  int32_t row = 0;
  int32_t col = 0;
  bool high = false;
  DLenToPos(row, col, high, ClampTarget(GetDLen(), delta, LastCaretDLen()));
  return GetOffset(row, col);
}

int64_t TCustomQuindle::GetDLenByMove(int64_t delta) const { return ClampTarget(GetDLen(), delta, LastCaretDLen()); }

int32_t TCustomQuindle::GetOffsetByMoveTo(int64_t dlen) const {
  int32_t row = 0;
  int32_t col = 0;
  bool high = false;
  DLenToPos(row, col, high, ClampTarget(dlen, 0, LastCaretDLen()));
  return GetOffset(row, col);
}

// The append position has the first digit of its cell only.
int32_t TCustomQuindle::LastCaretOffset() const { return FAppendAtEnd ? GetDataSize() : GetDataSize() - 1; }

int64_t TCustomQuindle::LastCaretDLen() const {
  const int64_t lastDigit = 2 * static_cast<int64_t>(GetDataSize());
  return FAppendAtEnd ? lastDigit + 1 : lastDigit;
}

void TCustomQuindle::SetAppendAtEnd(bool append) {
  if (append == FAppendAtEnd) return;
  FAppendAtEnd = append;
  if (append || GetOffset() <= LastCaretOffset()) return;
  RestrictCaret();
  DoPaint();
}

void TCustomQuindle::RestrictCaret() {
  const int32_t last = LastCaretOffset();
  if (GetOffset() <= last) return;
  bool high = false;  // the caret keeps its own digit side
  DLenToPos(FCaretRow, FCaretCol, high, OffsetToDLen(last));
}

// Only a view that starts past the data moves: a top row that is still a row of the data stays.
void TCustomQuindle::RestrictTopRow() {
  if (FTopRow < FRowCount) return;
  FTopRow = std::max(FRowCount - std::max(FVisibleRows, 1), 0);
}

bool TCustomQuindle::CheckCaretInWindow() const {
  return FTopRow <= FCaretRow && FCaretRow <= FTopRow + FVisibleRows - 1;
}

void TCustomQuindle::SetOffset(int32_t offset) {
  if (offset < 0 || offset > LastCaretOffset()) return;
  MoveCaretTo(OffsetToDLen(offset), false);
}

void TCustomQuindle::SetTopRow(int32_t row) {
  if (row == FTopRow || row < 0 || row >= FRowCount) return;
  FTopRow = row;
  DrawAllRow();
}

void TCustomQuindle::SetBookmark(int32_t index) {
  if (index < 0 || index > 9) return;
  DoCtrlKNumKey(static_cast<uint16_t>(DigitZero + index));
}

void TCustomQuindle::GotoBookmark(int32_t index) {
  if (index < 0 || index > 9) return;
  DoCtrlQNumKey(static_cast<uint16_t>(DigitZero + index));
}

void TCustomQuindle::SetBookmarkAt(int32_t index, int32_t offset) {
  if (index < 0 || index > 9 || offset < 0 || offset >= GetDataSize()) return;
  TQuindleBookmark& mark = FBookmarks[index];
  mark.Assigned = true;
  mark.DLen = OffsetToDLen(offset);
  mark.InHexArea = FInHexArea;
  if (FShowBookmarks) DoPaint();
}

void TCustomQuindle::ClearBookmark(int32_t index) {
  if (index < 0 || index > 9 || !FBookmarks[index].Assigned) return;
  FBookmarks[index] = TQuindleBookmark{};
  if (FShowBookmarks) DoPaint();
}

bool TCustomQuindle::BookmarkExists(int32_t index) const {
  if (index < 0 || index > 9) return false;
  return FBookmarks[index].Assigned;
}

void TCustomQuindle::DoCtrlKNumKey(uint16_t code) {
  if (code < DigitZero || code > DigitZero + 9) return;
  TQuindleBookmark& mark = FBookmarks[code - DigitZero];
  mark.Assigned = true;
  mark.DLen = GetDLen();
  mark.InHexArea = FInHexArea;
  if (FShowBookmarks) DoPaint();
}

void TCustomQuindle::DoCtrlQNumKey(uint16_t code) {
  if (code < DigitZero || code > DigitZero + 9) return;
  const TQuindleBookmark& mark = FBookmarks[code - DigitZero];
  if (!mark.Assigned) return;
  // The area first, so that the move draws the caret in the area it returns to; a hidden
  // character area leaves the caret in the hex area.
  FInHexArea = mark.InHexArea || !FShowCharacters;
  MoveCaretTo(mark.DLen, false);
}

}  // namespace quindle
