// SPDX-License-Identifier: MIT
// The row layout: how many bytes a row shows (set, or fitted to the client width), the number
// the addresses count from and how many digits they take, and which areas are shown. Every change
// lays the rows out again around the caret's byte.
#include "Quindle/Quindle.h"

#include <algorithm>
#include <string>

namespace quindle {

namespace {

// The hex digits a number needs, at least one.
int32_t HexDigitsOf(uint64_t value) {
  int32_t digits = 1;
  while (digits < 16 && (value >> (4 * digits)) != 0) ++digits;
  return digits;
}

}  // namespace

int32_t TCustomQuindle::AddressDigitsFor(int32_t bytesPerRow) const {
  const int64_t size = GetDataSize();
  const int64_t rows = size / bytesPerRow + (size % bytesPerRow != 0 ? 1 : 0);
  const uint64_t lastRowOffset = rows > 0 ? static_cast<uint64_t>(rows - 1) * static_cast<uint64_t>(bytesPerRow) : 0;
  const uint64_t largest = FAddressOffset + lastRowOffset;
  // Addresses that run past 2^64 - 1 start again from 0; the row before that needs all 16 digits.
  const int32_t needed = largest < FAddressOffset ? 16 : HexDigitsOf(largest);
  const int32_t least = FAddressWidth == 0 ? 8 : FAddressWidth;
  return std::max(least, needed);
}

int32_t TCustomQuindle::RowCellsFor(int32_t bytesPerRow) const {
  int32_t cells = 3 * bytesPerRow;
  if (FShowAddress) cells += AddressDigitsFor(bytesPerRow) + 2;
  if (FShowCharacters) cells += bytesPerRow;
  return cells;
}

int32_t TCustomQuindle::GetAddressDigits() const { return AddressDigitsFor(FBytesPerRow); }

int32_t TCustomQuindle::GetRowCells() const { return RowCellsFor(FBytesPerRow); }

uint64_t TCustomQuindle::GetRowAddress(int32_t row) const {
  return FAddressOffset + static_cast<uint64_t>(static_cast<int64_t>(row)) * static_cast<uint64_t>(FBytesPerRow);
}

// Before the window exists and the cell is measured there is no width to fit: the count in use
// stays until the next resize.
int32_t TCustomQuindle::FittingBytesPerRow() const {
  if (!HandleAllocated() || FCharWidth == 0) return FBytesPerRow;
  const int32_t room = ClientWidth() - 2 * FAddrAreaLeft;
  int32_t best = MinBytesPerRow;
  for (int32_t n = MinBytesPerRow; n <= MaxBytesPerRow; ++n)
    if (static_cast<int64_t>(RowCellsFor(n)) * FCharWidth <= room) best = n;
  // Whole groups of eight once one fits, so that the separators line up from row to row.
  if (best >= 8) best -= best % 8;
  return best;
}

int32_t TCustomQuindle::WantedBytesPerRow() const { return FFitBytesPerRow ? FittingBytesPerRow() : FSetBytesPerRow; }

void TCustomQuindle::ApplyLayout(int32_t bytesPerRow) {
  // Offsets under the old layout, before the count changes.
  const int32_t caret = GetOffset();
  const int32_t topOffset = GetOffset(FTopRow, 0);

  FBytesPerRow = bytesPerRow;
  FRowCount = GetRowCount(GetDataSize());
  FCaretRow = caret / bytesPerRow;
  FCaretCol = caret % bytesPerRow;
  if (!FShowCharacters) FInHexArea = true;

  // The view keeps its first byte where it can and moves no further than the caret needs.
  FTopRow = topOffset / bytesPerRow;
  const int32_t rows = std::max(FVisibleRows, 1);
  if (FCaretRow < FTopRow)
    FTopRow = FCaretRow;
  else if (FCaretRow >= FTopRow + rows)
    FTopRow = FCaretRow - rows + 1;
  RestrictTopRow();

  // A row that now ends inside the client area is shifted no further than its end needs.
  const int32_t total = GetRowTotalWidth();
  if (FCharWidth > 0 && FLeftCol > 0 && total - FLeftCol * FCharWidth <= ClientWidth())
    FLeftCol = std::max((total - ClientWidth()) / FCharWidth, 0);

  FLaidOutAddressDigits = GetAddressDigits();
  UpdateVertScrollBar();
  UpdateHorzScrollBar();
  UpdateScrollPos(skVertical, FTopRow);
  UpdateScrollPos(skHorizontal, FLeftCol);

  // The whole window: the rows may now be narrower than what was drawn before.
  if (IsUpdating()) {
    FLayoutPending = true;
    return;
  }
  if (HandleAllocated()) Invalidate();
}

void TCustomQuindle::SetBytesPerRow(int32_t count) {
  if (count < MinBytesPerRow || count > MaxBytesPerRow)
    throw EArgumentError("BytesPerRow must be from 1 to 256 (" + std::to_string(count) + ")");
  FSetBytesPerRow = count;
  if (FFitBytesPerRow || count == FBytesPerRow) return;
  ApplyLayout(count);
}

void TCustomQuindle::SetFitBytesPerRow(bool fit) {
  if (fit == FFitBytesPerRow) return;
  FFitBytesPerRow = fit;
  const int32_t wanted = WantedBytesPerRow();
  if (wanted != FBytesPerRow) ApplyLayout(wanted);
}

void TCustomQuindle::SetAddressOffset(uint64_t offset) {
  if (offset == FAddressOffset) return;
  FAddressOffset = offset;
  ApplyLayout(WantedBytesPerRow());
}

void TCustomQuindle::SetAddressWidth(int32_t digits) {
  if (digits < 0 || digits > MaxAddressWidth)
    throw EArgumentError("AddressWidth must be from 0 to 16 (" + std::to_string(digits) + ")");
  if (digits == FAddressWidth) return;
  FAddressWidth = digits;
  ApplyLayout(WantedBytesPerRow());
}

void TCustomQuindle::SetShowAddress(bool show) {
  if (show == FShowAddress) return;
  FShowAddress = show;
  ApplyLayout(WantedBytesPerRow());
}

void TCustomQuindle::SetShowCharacters(bool show) {
  if (show == FShowCharacters) return;
  FShowCharacters = show;
  ApplyLayout(WantedBytesPerRow());
}

}  // namespace quindle
