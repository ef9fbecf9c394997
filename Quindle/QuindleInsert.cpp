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

// Called as soon as the bytes have changed, before anything calls out: a handler's change that
// follows then ends the byte a typed insertion has just armed.
void TCustomQuindle::NoteDataChange() {
  FPendingInsert = FArmedInsert;
  FArmedInsert = -1;
  FRestoring = false;
}

// Undo puts the caret back on the byte's place, Redo where the advance leaves it. The records
// are filed before any handler runs; a change a handler makes ends the half-typed byte.
void TCustomQuindle::InsertTypedByte(uint8_t value, int32_t advance) {
  const int32_t offset = GetOffset();
  // The advance is the Right key's, when the caret is shown; past the insertion the data has one
  // more byte, so it is always possible.
  const bool advances = (FOptions & OptionBit(hoShowCaret)) != 0;
  FArmedInsert = offset;
  try {
    InsertBytes(offset, &value, 1, true, advances ? GetDLen() + advance : -1);
  } catch (...) {
    FArmedInsert = -1;
    throw;
  }
  FArmedInsert = -1;
  if (advances) MoveCaret(advance, false);
}

// The caret sits on the second digit of the byte whose first digit was the last change.
bool TCustomQuindle::CompletesInsertedByte() const {
  return FPendingInsert >= 0 && FInHexArea && !FCaretHigh && GetOffset() == FPendingInsert;
}

// The second digit goes into the byte and into the redo record of its insertion, so the byte
// stays one change; the completed byte is a new state of the data, so the change gets a new
// history position.
void TCustomQuindle::CompleteInsertedByte(uint8_t value) {
  const int32_t pending = FPendingInsert;
  const TUtf8Neighbourhood readings = Utf8CellsAround(pending);
  *GetRowColPointer(FCaretRow, FCaretCol) = value;
  FModified = true;
  NoteDataChange();
  TQuindleAct* redo = FActsMgr->FRedoHead->Prev;
  if (redo->Valid && redo->ActType == atInsert && redo->Offset == pending && redo->Data.size() == 1) {
    redo->Data[0] = static_cast<char>(value);
    if (FOptions & OptionBit(hoShowCaret)) redo->CaretDLen = static_cast<int32_t>(GetDLenByMove(1));
  }
  FActsMgr->RenewNewest();
  MarkModified(GetOffset(), 1);
  DrawChangedUtf8Cells(pending, readings);
  if (!IsUpdating()) {
    DrawCurItem(false);
    DrawCurItem(true);
  }
  AdvanceTypedCaret();
  DoOnChange();
}

// A keystroke never raises: a deletion that would leave no byte is refused quietly unless the
// data may be empty.
void TCustomQuindle::DoDeleteKey() {
  if (!Editing(FOptions) || IsEmpty()) return;
  if (FSelected && GetSelLength() > 0) {
    if (GetSelLength() >= GetDataSize() && !FAllowEmpty) return;
    DeleteSelection(true);
    return;
  }
  const int32_t offset = GetOffset();
  if (offset >= GetDataSize()) return;  // the append position has no byte to delete
  if (GetDataSize() == 1 && !FAllowEmpty) return;
  // The caret ends on the byte that follows, or on the new last byte (or the append position).
  const int32_t next = std::max(0, std::min(offset, LastCaretOffset() - 1));
  DeleteBytes(offset, 1, true, OffsetToDLen(next));
  MoveCaretTo(OffsetToDLen(next), true);
}

void TCustomQuindle::DoBackspaceKey() {
  if (!Editing(FOptions) || IsEmpty()) return;
  if (FSelected && GetSelLength() > 0) {
    if (GetSelLength() >= GetDataSize() && !FAllowEmpty) return;
    DeleteSelection(true);
    return;
  }
  const int32_t offset = GetOffset();
  if (offset == 0) return;
  if (GetDataSize() == 1 && !FAllowEmpty) return;
  DeleteBytes(offset - 1, 1, true, OffsetToDLen(offset - 1));
  MoveCaretTo(OffsetToDLen(offset - 1), true);
}

}  // namespace quindle
