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

// The new byte's redo record is remade once the caret has advanced, so that Redo puts the caret
// where typing left it; Undo puts it back on the byte's place.
void TCustomQuindle::InsertTypedByte(uint8_t value, int32_t advance) {
  const int32_t offset = GetOffset();
  InsertData(offset, &value, 1, true);
  MoveCaret(advance, false);
  SetNewestRedoCaret();
  FPendingInsert = offset;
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
  MarkModified(GetOffset(), 1);
  DrawCurItem(false);
  DrawCurItem(true);
  TQuindleAct* redo = FActsMgr->FRedoHead->Prev;
  if (redo->Valid && redo->ActType == atInsert && redo->Offset == FPendingInsert && redo->Data.size() == 1)
    redo->Data[0] = static_cast<char>(value);
  DoRightKey(false);
  SetNewestRedoCaret();
  DoOnChange();
}

void TCustomQuindle::SetNewestRedoCaret() {
  TQuindleAct* redo = FActsMgr->FRedoHead->Prev;
  if (redo->Valid) redo->CaretDLen = GetDLen();
}

void TCustomQuindle::DoDeleteKey() {
  if (!Editing(FOptions) || IsEmpty()) return;
  if (FSelected && GetSelLength() > 0) {
    DeleteSelection(true);
    return;
  }
  const int32_t offset = GetOffset();
  DeleteData(offset, 1, true);
  MoveCaretTo(OffsetToDLen(std::min(offset, GetDataSize() - 1)), true);
  SetNewestRedoCaret();
}

void TCustomQuindle::DoBackspaceKey() {
  if (!Editing(FOptions) || IsEmpty()) return;
  if (FSelected && GetSelLength() > 0) {
    DeleteSelection(true);
    return;
  }
  const int32_t offset = GetOffset();
  if (offset == 0) return;
  DeleteData(offset - 1, 1, true);
  MoveCaretTo(OffsetToDLen(offset - 1), true);
  SetNewestRedoCaret();
}

}  // namespace quindle
