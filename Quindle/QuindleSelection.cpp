// SPDX-License-Identifier: MIT
// The selection: one byte range, shown or hidden with its ends kept, set whole or by one end,
// extended by caret moves, and the byte range that a search scans.
#include "Quindle/Quindle.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace quindle {

namespace {

// first + count - 1 without overflow; a range past the largest offset is cut there, which the
// clamping to the data does anyway.
int32_t LastOfRange(int32_t first, int32_t count) {
  const int64_t last = static_cast<int64_t>(first) + count - 1;
  return static_cast<int32_t>(std::min<int64_t>(last, std::numeric_limits<int32_t>::max()));
}

// Keyboard selection needs both options.
constexpr TQuindleOptions KeyboardSelectOptions = OptionBit(hoAllowSelect) | OptionBit(hoShowCaret);

int32_t ClampToData(int32_t offset, int32_t dataSize) {
  if (offset < 0) return 0;
  if (offset > dataSize - 1) return dataSize - 1;
  return offset;
}

}  // namespace

void TCustomQuindle::SetSelection(int32_t first, int32_t last, bool repaint) {
  const bool wasSelected = FSelected;
  const int32_t oldStart = FSelStart;
  const int32_t oldEnd = FSelEnd;
  FSelected = true;
  FSelStart = first;
  FSelEnd = last;
  RestrictSelection();
  if (repaint) DoPaint();
  if (FSelected != wasSelected || FSelStart != oldStart || FSelEnd != oldEnd) DoOnSelectionChange();
}

// Setting one end keeps the stored other end; a selection that is then shown is brought inside
// the data as a whole, since the other end may have been left past it while hidden.
void TCustomQuindle::SetSelectionStart(int32_t offset, bool repaint) {
  offset = ClampToData(offset, GetDataSize());
  FSelStart = offset;
  FSelected = FSelEnd >= offset;
  RestrictSelection();
  if (repaint) DoPaint();
  DoOnSelectionChange();
}

void TCustomQuindle::SetSelectionEnd(int32_t offset, bool repaint) {
  offset = ClampToData(offset, GetDataSize());
  FSelEnd = offset;
  FSelected = offset >= FSelStart;
  RestrictSelection();
  if (repaint) DoPaint();
  DoOnSelectionChange();
}

void TCustomQuindle::SetSelectionVisible(bool visible) {
  if (visible == FSelected) return;
  FSelected = visible;
  RestrictSelection();
  DoPaint();
  DoOnSelectionChange();
}

void TCustomQuindle::CancelSelection(bool repaint) {
  if (!FSelected) return;
  FSelected = false;  // the ends stay stored
  if (repaint) DoPaint();
  DoOnSelectionChange();
}

void TCustomQuindle::CancelSelByUser(bool repaint) {
  if (FOptions & OptionBit(hoAutoHideSelection)) CancelSelection(repaint);
}

void TCustomQuindle::RestrictSelection() {
  if (!FSelected) return;
  if (FSelStart > FSelEnd) std::swap(FSelStart, FSelEnd);
  if (FSelStart < 0) FSelStart = 0;
  if (FSelEnd > GetDataSize() - 1) FSelEnd = GetDataSize() - 1;
  if (FSelStart > FSelEnd) FSelected = false;
}

bool TCustomQuindle::CheckInSelection(int32_t offset) const {
  return FSelected && FSelStart <= offset && offset <= FSelEnd;
}

// The tests run start before end, so a one-byte selection grows towards the start.
void TCustomQuindle::AdjustSelectionA(int32_t oldOffset, int32_t newOffset) {
  if ((FOptions & KeyboardSelectOptions) != KeyboardSelectOptions) return;
  if (!FSelected)
    SetSelection(oldOffset, newOffset, false);
  else if (oldOffset == FSelStart)
    SetSelectionStart(newOffset, false);
  else if (oldOffset == FSelEnd)
    SetSelectionEnd(newOffset, false);
  else if (newOffset >= 0)
    SetSelection(newOffset, oldOffset, false);
}

// The tests run end before start, so a one-byte selection grows towards the end.
void TCustomQuindle::AdjustSelectionB(int32_t oldOffset, int32_t newOffset) {
  if ((FOptions & KeyboardSelectOptions) != KeyboardSelectOptions) return;
  if (!FSelected)
    SetSelection(oldOffset, newOffset, false);
  else if (oldOffset == FSelEnd)
    SetSelectionEnd(newOffset, false);
  else if (oldOffset == FSelStart)
    SetSelectionStart(newOffset, false);
  else if (newOffset < GetDataSize())
    SetSelection(oldOffset, newOffset, false);
}

// Exclusive, the caret's byte is left out: the bytes from the lower of the two up to the byte
// before the higher, none when they meet.
void TCustomQuindle::SelectFromAnchor(int32_t anchor, int32_t caret, bool repaint) {
  if (!FExclusiveSelection) {
    SetSelection(anchor, caret, repaint);
    return;
  }
  if (anchor == caret) {
    CancelSelection(repaint);
    return;
  }
  SetSelection(std::min(anchor, caret), std::max(anchor, caret) - 1, repaint);
}

// A caret that stands at one end of the selection (on its first byte, or just behind its last)
// keeps the other end as the anchor; anywhere else the move starts a new selection from where the
// caret was.
void TCustomQuindle::ExtendExclusive(int32_t oldOffset, int32_t newOffset) {
  if ((FOptions & KeyboardSelectOptions) != KeyboardSelectOptions) return;
  int32_t anchor = oldOffset;
  if (FSelected && oldOffset == FSelEnd + 1)
    anchor = FSelStart;
  else if (FSelected && oldOffset == FSelStart)
    anchor = FSelEnd + 1;
  SelectFromAnchor(anchor, newOffset, false);
}

void TCustomQuindle::GetOffsetRange(int32_t& first, int32_t& last, bool inSelection, bool findNext) const {
  const int32_t caret = GetOffset();
  if (!inSelection) {
    first = findNext ? caret + 1 : 0;
    last = GetDataSize() - 1;
    return;
  }
  if (!FSelected) {
    first = 0;
    last = -1;
    return;
  }
  first = (findNext && FSelStart <= caret && caret <= FSelEnd) ? caret + 1 : FSelStart;
  last = FSelEnd;
}

int32_t TCustomQuindle::GetSelStart() const { return FSelected ? FSelStart : GetOffset(); }

void TCustomQuindle::SetSelStart(int32_t offset) {
  CancelSelection(false);
  SetOffset(offset);
}

int32_t TCustomQuindle::GetSelLength() const {
  if (!FSelected) return 0;
  const int64_t length = static_cast<int64_t>(FSelEnd) - FSelStart + 1;
  return static_cast<int32_t>(length < 0 ? -length : length);
}

void TCustomQuindle::SetSelLength(int32_t count) {
  if (count > 0) {
    const int32_t caret = GetOffset();
    SetSelection(caret, LastOfRange(caret, count), true);
  } else if (FSelected) {
    CancelSelection(true);
  } else {
    DoPaint();
  }
}

void TCustomQuindle::SelectAll() { SetSelection(0, GetDataSize() - 1, true); }

}  // namespace quindle
