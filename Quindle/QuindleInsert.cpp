// SPDX-License-Identifier: MIT
// Insert mode: typed bytes go in at the caret instead of over the byte there, and Delete and
// Backspace take bytes out. Each typed byte and each deletion is one undoable change.
#include "Quindle/Quindle.h"

#include <algorithm>

namespace quindle {

namespace {

bool Editing(TQuindleOptions options) { return (options & OptionBit(hoEditing)) != 0; }

}  // namespace

void TCustomQuindle::SetInsertMode(bool insert) {
  FInsertMode = insert;
  FPendingInsert = -1;
}

// Undo puts the caret back on the byte's place, Redo where the advance leaves it. The records
// are filed before any handler runs; a change a handler makes ends the half-typed byte.
void TCustomQuindle::InsertTypedByte(uint8_t value, int32_t advance) {
  const int32_t offset = GetOffset();
  // The advance is the Right key's, when the caret is shown; past the insertion the data has one
  // more byte, so it is always possible.
  const bool advances = (FOptions & OptionBit(hoShowCaret)) != 0;
  InsertBytes(offset, &value, 1, true, advances ? GetDLen() + advance : -1);
  FPendingInsert = offset;
  if (advances) MoveCaret(advance, false);
}

// The caret sits on the second digit of the byte whose first digit was the last change.
bool TCustomQuindle::CompletesInsertedByte() const {
  return FPendingInsert >= 0 && FInHexArea && !FCaretHigh && GetOffset() == FPendingInsert;
}

// The second digit goes into the byte and into the redo record of its insertion, so the byte
// stays one change.
void TCustomQuindle::CompleteInsertedByte(uint8_t value) {
  *GetRowColPointer(FCaretRow, FCaretCol) = value;
  FModified = true;
  TQuindleAct* redo = FActsMgr->FRedoHead->Prev;
  if (redo->Valid && redo->ActType == atInsert && redo->Offset == FPendingInsert && redo->Data.size() == 1) {
    redo->Data[0] = static_cast<char>(value);
    if (FOptions & OptionBit(hoShowCaret)) redo->CaretDLen = static_cast<int32_t>(GetDLenByMove(1));
  }
  MarkModified(GetOffset(), 1);
  if (!IsUpdating()) {
    DrawCurItem(false);
    DrawCurItem(true);
  }
  DoRightKey(false);
  DoOnChange();
}

void TCustomQuindle::DoDeleteKey() {
  if (!Editing(FOptions) || IsEmpty()) return;
  if (FSelected && GetSelLength() > 0) {
    DeleteSelection(true);
    return;
  }
  const int32_t offset = GetOffset();
  // The caret ends on the byte that follows, or on the new last byte.
  DeleteBytes(offset, 1, true, OffsetToDLen(std::min(offset, GetDataSize() - 2)));
  MoveCaretTo(OffsetToDLen(std::min(offset, GetDataSize() - 1)), true);
}

void TCustomQuindle::DoBackspaceKey() {
  if (!Editing(FOptions) || IsEmpty()) return;
  if (FSelected && GetSelLength() > 0) {
    DeleteSelection(true);
    return;
  }
  const int32_t offset = GetOffset();
  if (offset == 0) return;
  DeleteBytes(offset - 1, 1, true, OffsetToDLen(offset - 1));
  MoveCaretTo(OffsetToDLen(offset - 1), true);
}

}  // namespace quindle
