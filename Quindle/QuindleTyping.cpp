// SPDX-License-Identifier: MIT
// Typing into the hex and character areas: each keystroke overwrites one half byte or one byte
// in place and is one undoable change; in insert mode it goes to QuindleInsert.cpp.
#include "Quindle/Quindle.h"

namespace quindle {

void TCustomQuindle::DoCharKey(char key) {
  if ((FOptions & OptionBit(hoEditing)) == 0) return;
  if (FInHexArea)
    DoCharKeyForHexArea(key);
  else
    DoCharKeyForChrArea(key);
}

void TCustomQuindle::DoCharKeyForHexArea(char key) {
  const uint8_t c = static_cast<uint8_t>(key);
  if (!IsHexDigit(c)) return;
  const uint8_t digit = IsLetter(c) ? static_cast<uint8_t>(UpCaseAscii(c) - 65 + 10) : static_cast<uint8_t>(c - 48);
  if (!MayTypeAtCaret()) return;
  if (GetOffset() >= GetDataSize()) return InsertTypedByte(static_cast<uint8_t>(digit << 4), 1);
  const uint8_t byte = *GetRowColPointer(FCaretRow, FCaretCol);
  if (FInsertMode && FCaretHigh) return InsertTypedByte(static_cast<uint8_t>(digit << 4), 1);
  if (CompletesInsertedByte()) return CompleteInsertedByte(static_cast<uint8_t>((byte & 0xF0) | digit));
  TypeByte(FCaretHigh ? static_cast<uint8_t>((byte & 0x0F) | (digit << 4))
                      : static_cast<uint8_t>((byte & 0xF0) | digit));
}

void TCustomQuindle::DoCharKeyForChrArea(char key) {
  const uint8_t c = static_cast<uint8_t>(key);
  if (c < 32 || !MayTypeAtCaret()) return;
  if (FInsertMode || GetOffset() >= GetDataSize()) return InsertTypedByte(c, 2);
  TypeByte(c);
}

// Past the last byte there is no byte to type over: the append position and empty data that may
// be empty take a new byte, and elsewhere (empty data that may not) typing does nothing.
bool TCustomQuindle::MayTypeAtCaret() {
  if (GetOffset() < GetDataSize()) return true;
  if (!(IsEmpty() ? FAllowEmpty : FAppendAtEnd)) return false;
  FCaretHigh = true;  // a new byte starts with its first digit
  return true;
}

// Undo puts the caret back on the typed digit and Redo where the advance leaves it. Both records
// are complete before the byte changes and before any handler runs, so that a handler that
// raises or makes a change of its own finds the keystroke fully recorded, and earlier.
void TCustomQuindle::TypeByte(uint8_t value) {
  const int32_t offset = GetOffset();
  TChangeRecords records = RecordsForModify(offset, 1, &value, 1);
  // The advance is the Right key's: one digit or one character, when the caret is shown.
  if (FOptions & OptionBit(hoShowCaret)) records.Redo.CaretDLen = GetDLenByMove(FInHexArea ? 1 : 2);
  const TUtf8Neighbourhood readings = Utf8CellsAround(offset);
  *GetRowColPointer(FCaretRow, FCaretCol) = value;
  FModified = true;
  NoteDataChange();
  FileRecords(records);
  MarkModified(offset, 1);
  DrawChangedUtf8Cells(offset, readings);
  if (!IsUpdating()) {
    DrawCurItem(false);
    DrawCurItem(true);
  }
  AdvanceTypedCaret();
  DoOnChange();
}

// Typing steps digit by digit in the hex area whatever the arrow keys do.
void TCustomQuindle::AdvanceTypedCaret() {
  if (FOptions & OptionBit(hoShowCaret)) StepCaret(FInHexArea ? 1 : 2, false, false);
}

}  // namespace quindle
