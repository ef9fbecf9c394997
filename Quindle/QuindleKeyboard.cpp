// SPDX-License-Identifier: MIT
// Keyboard commands of the control: the key-down tables, the Ctrl+K / Ctrl+Q prefix machine on
// the character stream, and every navigation handler with its arithmetic.
#include "Quindle/Quindle.h"

#include <algorithm>

namespace quindle {

namespace {

constexpr char kCtrlK = 11;
constexpr char kCtrlQ = 17;

bool HasOption(TQuindleOptions options, TQuindleOption option) { return (options & OptionBit(option)) != 0; }

// The row nearest to row that a view starting at topRow and showing rows rows keeps in sight.
int32_t RowInView(int32_t row, int32_t topRow, int32_t rows) { return std::clamp(row, topRow, topRow + rows - 1); }

// A window with no whole row pages and scrolls as one of a single row, so that the arithmetic
// below never sends the caret or the view outside the data.
int32_t PageRows(int32_t visibleRows) { return std::max(visibleRows, 1); }

// Rows a page key moves: one row of the old view stays visible, and a one-row window still moves.
int32_t PageStep(int32_t visibleRows) { return std::max(PageRows(visibleRows) - 1, 1); }

}  // namespace

// The selection's side of a caret move from oldOffset to newOffset: with Shift the selection
// stretches from its start side on a move back and from its end side on a move on (or, exclusive,
// runs from its anchor to the new caret); without it an automatically hidden selection goes.
void TCustomQuindle::SelectAlongMove(int32_t oldOffset, int32_t newOffset, bool extend, bool towardsStart,
                                     bool repaint) {
  if (!extend) {
    CancelSelByUser(repaint);
    return;
  }
  if (FExclusiveSelection)
    ExtendExclusive(oldOffset, newOffset);
  else if (towardsStart)
    AdjustSelectionA(oldOffset, newOffset);
  else
    AdjustSelectionB(oldOffset, newOffset);
}

// One step of the caret with or without Shift. The selection is adjusted before the caret moves,
// so OnSelectionChange fires before OnCaretMove.
void TCustomQuindle::StepCaret(int64_t delta, bool extend, bool towardsStart) {
  SelectAlongMove(GetOffset(), GetOffsetByMove(delta), extend, towardsStart, true);
  MoveCaret(delta, false);
  if (extend) DrawAllRow();
}

// ---- class-library overrides ---------------------------------------------------------------

void TCustomQuindle::KeyDown(WORD& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (key == 0) return;  // the host's OnKeyDown took the key
  const bool extend = (shift & ssShift) != 0;
  const TShiftState modifiers = shift & ~static_cast<TShiftState>(ssShift);
  // Empty data has no place to move to; data that may be empty still takes a paste and its
  // history.
  if (IsEmpty()) {
    if (!FAllowEmpty || modifiers != ssCtrl) return;
    if (key == 'V') PasteFromClipboard();
    if (key == 'Y') Redo();
    if (key == 'Z') Undo();
    return;
  }

  if (modifiers == 0) {
    switch (key) {
      case VK_TAB: DoTabKey(); break;
      case VK_PRIOR: DoPageUpKey(extend); break;
      case VK_NEXT: DoPageDownKey(extend); break;
      case VK_END: DoEndKey(extend); break;
      case VK_HOME: DoHomeKey(extend); break;
      case VK_LEFT: DoLeftKey(extend); break;
      case VK_UP: DoUpKey(extend); break;
      case VK_RIGHT: DoRightKey(extend); break;
      case VK_DOWN: DoDownKey(extend); break;
      case VK_DELETE:
        if (FInsertMode && !extend) DoDeleteKey();
        break;
      case VK_BACK:
        if (FInsertMode && !extend) DoBackspaceKey();
        break;
      default: break;
    }
    return;
  }
  if (modifiers != ssCtrl) return;

  if (key >= '0' && key <= '9') {
    if (extend)
      DoCtrlKKey(key);
    else
      DoCtrlQKey(key);
    return;
  }
  switch (key) {
    case VK_PRIOR:
    case VK_HOME: DoCtrlPageUpKey(extend); break;
    case VK_NEXT:
    case VK_END: DoCtrlPageDownKey(extend); break;
    case VK_LEFT: DoCtrlLeftKey(); break;
    case VK_UP: DoCtrlUpKey(true); break;
    case VK_RIGHT: DoCtrlRightKey(); break;
    case VK_DOWN: DoCtrlDownKey(true); break;
    case 'A': SelectAll(); break;
    case 'C': CopyToClipboard(); break;
    case 'J': DoCtrlJKey(); break;
    case 'V': PasteFromClipboard(); break;
    case 'X': CutToClipboard(); break;
    case 'Y': Redo(); break;
    case 'Z': Undo(); break;
    default: break;
  }
}

void TCustomQuindle::KeyUp(WORD& key, TShiftState shift) { TCustomControl::KeyUp(key, shift); }

void TCustomQuindle::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  if (IsEmpty() && !FAllowEmpty) return;
  if (key == kCtrlK) {
    FCtrlKPending = true;
    return;
  }
  if (key == kCtrlQ) {
    FCtrlQPending = true;
    return;
  }
  // The character after a prefix is always consumed, command or not, also when the host's
  // OnKeyPress set it to 0; a 0 reaching typing is dropped there.
  const uint16_t code = static_cast<uint8_t>(key);
  if (FCtrlKPending) {
    DoCtrlKKey(code);
    FCtrlKPending = false;
    return;
  }
  if (FCtrlQPending) {
    DoCtrlQKey(code);
    FCtrlQPending = false;
    return;
  }
  DoCharKey(key);
}

// ---- moves to named places -----------------------------------------------------------------

void TCustomQuindle::MoveCaret(TMoveCaretMode mode) {
  // Without data there is no place to go; the keys are off then too.
  if (IsEmpty()) return;
  switch (mode) {
    case mcStart: DoCtrlPageUpKey(false); break;
    case mcEnd: DoCtrlPageDownKey(false); break;
    case mcSelStart:
      if (GetSelLength() > 0) SetOffset(GetSelStart());
      break;
    case mcSelEnd:
      if (GetSelLength() > 0) SetOffset(GetSelStart() + GetSelLength() - 1);
      break;
    case mcLineStart: DoHomeKey(false); break;
    case mcLineEnd: DoEndKey(false); break;
    default: break;
  }
}

// ---- step moves ----------------------------------------------------------------------------

void TCustomQuindle::DoUpKey(bool extend) {
  if (!HasOption(FOptions, hoShowCaret)) {
    DoCtrlUpKey(false);
    return;
  }
  StepCaret(-2 * static_cast<int64_t>(GetBytesPerRow()), extend, true);
}

void TCustomQuindle::DoDownKey(bool extend) {
  if (!HasOption(FOptions, hoShowCaret)) {
    DoCtrlDownKey(false);
    return;
  }
  StepCaret(2 * static_cast<int64_t>(GetBytesPerRow()), extend, false);
}

// Stepping by bytes in the hex area lands on the first digit of the byte before or after the
// caret's, within the places the caret may stand on.
void TCustomQuindle::DoLeftKey(bool extend) {
  if (!HasOption(FOptions, hoShowCaret)) return;
  if (FArrowsStepBytes && FInHexArea) {
    StepCaret(OffsetToDLen(std::max(GetOffset() - 1, 0)) - GetDLen(), extend, true);
    return;
  }
  StepCaret(FInHexArea ? -1 : -2, extend, true);
}

void TCustomQuindle::DoRightKey(bool extend) {
  if (!HasOption(FOptions, hoShowCaret)) return;
  if (FArrowsStepBytes && FInHexArea) {
    // On the last byte's second digit there is no byte further on to step to.
    const int64_t target = OffsetToDLen(std::max(std::min(GetOffset() + 1, LastCaretOffset()), 0));
    StepCaret(std::max<int64_t>(target - GetDLen(), 0), extend, false);
    return;
  }
  StepCaret(FInHexArea ? 1 : 2, extend, false);
}

void TCustomQuindle::DoCtrlLeftKey() { MoveCaret(-2, false); }

void TCustomQuindle::DoCtrlRightKey() { MoveCaret(2, false); }

// ---- line start and end --------------------------------------------------------------------

void TCustomQuindle::DoHomeKey(bool extend) {
  if (!HasOption(FOptions, hoShowCaret)) {
    DoCtrlPageUpKey(false);
    return;
  }
  if (FCaretCol <= 0 && FCaretHigh) return;
  const int32_t oldOffset = GetOffset();
  FCaretCol = 0;
  FCaretHigh = true;
  SelectAlongMove(oldOffset, GetOffset(), extend, true, false);
  DrawAllRow();
}

void TCustomQuindle::DoEndKey(bool extend) {
  if (!HasOption(FOptions, hoShowCaret)) {
    DoCtrlPageDownKey(false);
    return;
  }
  const int64_t dlen = GetDLen();
  const int32_t oldOffset = GetOffset();
  if (FAppendAtEnd && FCaretRow == GetDataSize() / FBytesPerRow) {
    // The row that holds the append position ends there.
    if (oldOffset == GetDataSize()) return;
    FCaretCol = GetDataSize() % FBytesPerRow;
    FCaretHigh = true;
  } else {
    if (dlen % (2 * static_cast<int64_t>(FBytesPerRow)) == 0 || dlen == 2 * static_cast<int64_t>(GetDataSize())) return;
    FCaretCol = FCaretRow == FRowCount - 1 ? (GetDataSize() - 1) % FBytesPerRow : FBytesPerRow - 1;
    FCaretHigh = false;
  }
  SelectAlongMove(oldOffset, GetOffset(), extend, false, false);
  DrawAllRow();
}

// ---- page moves ----------------------------------------------------------------------------
// These set the caret row and the top row directly; they keep the caret's column and digit side
// and do not fire OnCaretMove.

void TCustomQuindle::DoPageUpKey(bool extend) {
  const int32_t rows = PageRows(FVisibleRows);
  const int32_t step = PageStep(FVisibleRows);
  if (FRowCount <= rows) return;
  const bool inWindow = FTopRow <= FCaretRow && FCaretRow <= FTopRow + rows - 1;
  if (FTopRow == 0 && inWindow) return;

  const int32_t oldOffset = GetOffset();
  if (inWindow) {
    const int32_t screenRow = FCaretRow - FTopRow;
    FTopRow = std::max(FTopRow - step, 0);
    FCaretRow = FTopRow + screenRow;
  } else if (FCaretRow > FTopRow) {
    // Below the window: the caret ends on the bottom row of the new view.
    FCaretRow -= step;
    FTopRow = std::max(FCaretRow - (rows - 1), 0);
    FCaretRow = FTopRow + rows - 1;
  } else {
    // Above the window: the view starts at the caret row.
    FCaretRow = std::max(FCaretRow - step, 0);
    FTopRow = FCaretRow;
  }
  SelectAlongMove(oldOffset, GetOffset(), extend, true, true);
  UpdateScrollPos(skVertical, FTopRow);
  DrawAllRow();
}

void TCustomQuindle::DoPageDownKey(bool extend) {
  const int32_t rows = PageRows(FVisibleRows);
  const int32_t step = PageStep(FVisibleRows);
  if (FRowCount <= rows) return;
  const bool inWindow = FTopRow <= FCaretRow && FCaretRow <= FTopRow + rows - 1;
  if (FTopRow + rows == FRowCount && inWindow) return;

  const int32_t oldOffset = GetOffset();
  const int32_t lastTop = FRowCount - rows;
  if (inWindow) {
    const int32_t screenRow = FCaretRow - FTopRow;
    FTopRow += step;
    if (FTopRow + rows - 1 > FRowCount - 1) FTopRow = lastTop;
    FCaretRow = FTopRow + screenRow;
  } else if (FCaretRow > FTopRow) {
    // Below the window: the caret ends on the bottom row of the new view, which a short
    // document seen through a tall window cannot push above row 0.
    FCaretRow += step;
    if (FCaretRow + rows - 1 > FRowCount - 1) FCaretRow = lastTop;
    FTopRow = std::max(FCaretRow - (rows - 1), 0);
  } else {
    // Above the window: the view starts at the caret row, or shows the last rows.
    FCaretRow += step;
    FTopRow = FCaretRow;
    if (FTopRow + rows - 1 > FRowCount - 1) FTopRow = lastTop;
    FCaretRow = FTopRow;
  }
  // On a short last row the caret climbs until its column holds a byte; in a one-row window the
  // row above is out of view, so the caret takes the row's last byte instead.
  while (GetOffset() > LastCaretOffset()) {
    if (FCaretRow > FTopRow)
      --FCaretRow;
    else
      FCaretCol = (GetDataSize() - 1) % FBytesPerRow;
  }
  SelectAlongMove(oldOffset, GetOffset(), extend, false, true);
  UpdateScrollPos(skVertical, FTopRow);
  DrawAllRow();
}

// ---- view scrolling by one row -------------------------------------------------------------

void TCustomQuindle::DoCtrlUpKey(bool keep) {
  if (FTopRow <= 0) return;
  --FTopRow;
  if (keep) {
    FCaretRow = RowInView(FCaretRow, FTopRow, PageRows(FVisibleRows));
    RestrictCaret();
  }
  UpdateScrollPos(skVertical, FTopRow);
  DrawAllRow();
}

void TCustomQuindle::DoCtrlDownKey(bool keep) {
  const int32_t rows = PageRows(FVisibleRows);
  if (FTopRow >= FRowCount - rows) return;
  ++FTopRow;
  if (keep) {
    FCaretRow = RowInView(FCaretRow, FTopRow, rows);
    // A one-row window can drag the caret onto a short last row, past its last byte.
    RestrictCaret();
  }
  UpdateScrollPos(skVertical, FTopRow);
  DrawAllRow();
}

// ---- start and end of the data -------------------------------------------------------------

void TCustomQuindle::DoCtrlPageUpKey(bool extend) {
  const int32_t oldOffset = GetOffset();
  if (oldOffset == 0) return;
  MoveCaretTo(1, false);
  SelectAlongMove(oldOffset, GetOffset(), extend, true, false);
  DrawAllRow();
}

void TCustomQuindle::DoCtrlPageDownKey(bool extend) {
  const int32_t oldOffset = GetOffset();
  if (oldOffset == LastCaretOffset()) return;
  MoveCaretTo(OffsetToDLen(LastCaretOffset()), false);
  SelectAlongMove(oldOffset, GetOffset(), extend, false, false);
  DrawAllRow();
}

// ---- area, style, block and bookmark commands ----------------------------------------------

// Without the character area there is no other area to go to.
void TCustomQuindle::DoTabKey() {
  if (!FShowCharacters) return;
  const bool draw = !IsUpdating();
  if (draw) DrawCurItem(false);
  FInHexArea = !FInHexArea;
  if (draw) DrawCurItem(true);
}

void TCustomQuindle::DoCtrlJKey() {
  switch (FDrawCharStyle) {
    case dcGeneral: SetDrawCharStyle(dcDotForSpec); break;
    case dcDotForSpec: SetDrawCharStyle(dcDblByteChar); break;
    default: SetDrawCharStyle(dcGeneral); break;
  }
}

void TCustomQuindle::DoCtrlKKey(uint16_t code) {
  if (code >= '0' && code <= '9') {
    DoCtrlKNumKey(code);
    return;
  }
  switch (code) {
    case 'B':
    case 'b': DoCtrlKBKey(code); break;
    case 'K':
    case 'k': DoCtrlKKKey(code); break;
    case 'H':
    case 'h': DoCtrlKHKey(code); break;
    case 'W':
    case 'w': DoCtrlKWKey(code); break;
    default: break;
  }
}

void TCustomQuindle::DoCtrlQKey(uint16_t code) {
  if (code >= '0' && code <= '9') DoCtrlQNumKey(code);
}

void TCustomQuindle::DoCtrlKBKey(uint16_t) {
  if (HasOption(FOptions, hoAllowSelect) && HasOption(FOptions, hoShowCaret)) SetSelectionStart(GetOffset(), true);
}

void TCustomQuindle::DoCtrlKKKey(uint16_t) {
  if (HasOption(FOptions, hoAllowSelect) && HasOption(FOptions, hoShowCaret)) SetSelectionEnd(GetOffset(), true);
}

void TCustomQuindle::DoCtrlKHKey(uint16_t) { SetSelectionVisible(!FSelected); }

// Reserved: Ctrl+K W is taken as a command and does nothing.
void TCustomQuindle::DoCtrlKWKey(uint16_t) {}

}  // namespace quindle
