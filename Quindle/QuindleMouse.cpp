// SPDX-License-Identifier: MIT
// Mouse and wheel: presses that place the caret and start, extend or cancel a selection, drag
// selection with automatic scrolling above and below the rows, clicks and the wheel.
#include "Quindle/Quindle.h"

#include <algorithm>

namespace quindle {

namespace {

constexpr uint32_t kRollPauseMs = 30;

// The pointer's position in the control's client pixels, read live rather than from a message.
TPoint PointerInClient(const TControl& control) {
  TPoint screen;
  GetCursorPos(screen);
  return control.ScreenToClient(screen);
}

}  // namespace

void TCustomQuindle::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  SetFocus();
  // The second press of a double click only focuses the control.
  if (FSkipMouseDown) {
    FSkipMouseDown = false;
    return;
  }
  // A new left press starts a new drag, so the cell the last drag selected at is forgotten.
  if (button == mbLeft) {
    FLastSelRow = -1;
    FLastSelCol = -1;
  }
  int32_t row = -1, col = -1;
  bool inHexArea = false, high = false;
  if (!XYToRowCol(row, col, inHexArea, high, x, y)) return;

  const int32_t oldOffset = GetOffset();
  FInHexArea = inHexArea;
  const int64_t dlen = GetDLen(FTopRow + row, col, high);
  MoveCaretTo(dlen, true);
  if (button == mbLeft) {
    FMouseSelecting = true;
    FDragNotMoved = true;
    if ((shift & ssShift) != 0) {
      // Extend from the far end of an existing selection, or from the old caret byte; the far
      // end of an exclusive selection is the place behind its last byte.
      int32_t anchor = oldOffset;
      const int32_t behind = FExclusiveSelection ? 1 : 0;
      if (GetSelLength() > 0)
        anchor = oldOffset == GetSelStart() ? GetSelStart() + GetSelLength() - 1 + behind : GetSelStart();
      SelectFromAnchor(anchor, GetOffset(), true);
    } else {
      CancelSelByUser(true);
    }
  } else if (!CheckInSelection(DLenToOffset(dlen))) {
    CancelSelByUser(true);
  }
  FDragAnchor = GetOffset();
}

void TCustomQuindle::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  if (!FMouseSelecting || (FOptions & OptionBit(hoAllowSelect)) == 0) return;
  int32_t row = -1, col = -1;
  bool inHexArea = false, high = false;
  if (!XYToRowCol(row, col, inHexArea, high, x, y)) {
    DoMouseRoll();
    return;
  }
  // Moving within the pressed byte changes nothing.
  if (FDragNotMoved && GetOffset(FTopRow + row, col) == FDragAnchor) return;
  FDragNotMoved = false;
  MoveCaretTo(GetDLen(FTopRow + row, col, true), false);
  if (FLastSelRow == row && FLastSelCol == col) return;
  SelectFromAnchor(FDragAnchor, GetOffset(), true);
  FLastSelRow = row;
  FLastSelCol = col;
}

// Steps the view one row every pause while the pointer is held above or below the rows. The loop
// holds the thread, so MouseUp cannot end the drag meanwhile: the button is read together with
// the pointer, after each pause, and a release ends the loop before another step.
void TCustomQuindle::DoMouseRoll() {
  TPoint pointer = PointerInClient(*this);
  bool held = IsMouseButtonDown(VK_LBUTTON);
  // The caret goes to the caret's column on row, and the selection runs from the anchor to it.
  const auto selectTo = [this](int32_t row) {
    const int64_t dlen = GetDLen(row, FCaretCol, true);
    const int32_t offset = GetOffsetByMoveTo(dlen);
    MoveCaretTo(dlen, false);
    SelectFromAnchor(FDragAnchor, offset, true);
  };
  const auto pause = [&] {
    Sleep(kRollPauseMs);
    pointer = PointerInClient(*this);
    held = IsMouseButtonDown(VK_LBUTTON);
  };
  while (FMouseSelecting && held && pointer.Y < 0) {
    if (FTopRow > 0) {
      --FTopRow;
      selectTo(FTopRow);
    }
    pause();
  }
  while (FMouseSelecting && held && pointer.Y > ClientHeight()) {
    // A window shorter than a row shows one, so the view stops on the last row.
    const int32_t shown = std::max(FVisibleRows, 1);
    if (FTopRow + shown < FRowCount) {
      ++FTopRow;
      selectTo(FTopRow + shown - 1);
    }
    pause();
  }
}

void TCustomQuindle::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  FMouseSelecting = false;
}

void TCustomQuindle::Click() { TCustomControl::Click(); }

// The byte is the one under the pointer: the first press of the double click has already put
// the caret on it.
void TCustomQuindle::DblClick() {
  TCustomControl::DblClick();
  FSkipMouseDown = true;
  if (!FDoubleClickSelects || (FOptions & OptionBit(hoAllowSelect)) == 0) return;
  const TPoint pointer = PointerInClient(*this);
  int32_t row = -1, col = -1;
  bool inHexArea = false, high = false;
  if (!XYToRowCol(row, col, inHexArea, high, pointer.X, pointer.Y)) return;
  const int32_t offset = GetOffset(FTopRow + row, col);
  if (offset >= GetDataSize()) return;
  int32_t first = offset;
  int32_t last = offset;
  const auto* data = static_cast<const uint8_t*>(GetDataAddr());
  if (!inHexArea && !IsNonPrintable(data[offset])) {
    while (first > 0 && !IsNonPrintable(data[first - 1])) --first;
    while (last + 1 < GetDataSize() && !IsNonPrintable(data[last + 1])) ++last;
  }
  SetSelection(first, last, true);
}

bool TCustomQuindle::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  return TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos);
}

// The view scrolls whatever the host's handler answered; the caret stays.
bool TCustomQuindle::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
  const bool handled = TCustomControl::DoMouseWheelDown(shift, mousePos);
  DoCtrlDownKey(false);
  return handled;
}

bool TCustomQuindle::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
  const bool handled = TCustomControl::DoMouseWheelUp(shift, mousePos);
  DoCtrlUpKey(false);
  return handled;
}

}  // namespace quindle
