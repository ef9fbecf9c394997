// SPDX-License-Identifier: MIT
// The undo and redo history: the manager's two rings of records, the control's record makers,
// Undo and Redo, and the data operations through which records are applied without recording.
#include "Quindle/Quindle.h"

#include <utility>

namespace quindle {

namespace {

// Lays a circular doubly linked list over the slots, all of them empty.
void LinkRing(TQuindleActs& ring) {
  const size_t n = ring.size();
  for (size_t i = 0; i < n; ++i) {
    ring[i].Next = &ring[(i + 1) % n];
    ring[i].Prev = &ring[(i + n - 1) % n];
    ring[i].Valid = false;
  }
}

// Fills a slot just taken from a ring with a record and the caret position it restores.
void FillAct(TQuindleAct& act, TQuindleActType type, int32_t offset, int32_t count, AnsiString data,
             int64_t caretDLen) {
  act.ActType = type;
  act.Data = std::move(data);
  act.Offset = offset;
  act.Count = count;
  act.CaretDLen = caretDLen;
}

// The bytes applying a record takes out of the data at its offset, and the bytes it puts in.
int32_t RemovedBy(const TQuindleAct& act, bool undoing) {
  switch (act.ActType) {
    case atModify: return act.Count;
    case atInsert: return undoing ? act.Count : 0;
    case atDelete: return undoing ? 0 : act.Count;
    default: return 0;
  }
}

int32_t AddedBy(const TQuindleAct& act, bool undoing) {
  const auto size = static_cast<int32_t>(act.Data.size());
  switch (act.ActType) {
    case atModify: return size;
    case atInsert: return undoing ? 0 : size;
    case atDelete: return undoing ? size : 0;
    default: return 0;
  }
}

}  // namespace

// ---- the manager ---------------------------------------------------------------------------

TQuindleActsMgr::TQuindleActsMgr(int32_t undoLimit) { SetUndoLimit(undoLimit); }

TQuindleActsMgr::~TQuindleActsMgr() = default;

void TQuindleActsMgr::SetUndoLimit(int32_t limit) {
  if (limit < 0) throw EArgumentError("Undo limit must not be negative (" + std::to_string(limit) + ")");
  // Both rings are built before either replaces the old one, so a failed allocation keeps the
  // history as it was. The slots never move afterwards: the heads and tails point into them.
  TQuindleActs undoActs(static_cast<size_t>(limit) + 1);
  TQuindleActs redoActs(static_cast<size_t>(limit) + 1);
  std::vector<uint64_t> serials(static_cast<size_t>(limit) + 1);
  std::vector<bool> fromEmpty(static_cast<size_t>(limit) + 1);
  LinkRing(undoActs);
  LinkRing(redoActs);
  FUndoActs = std::move(undoActs);
  FRedoActs = std::move(redoActs);
  FSerials = std::move(serials);
  FFromEmpty = std::move(fromEmpty);
  FBaseSerial = FNextSerial++;
  FUndoLimit = limit;
  FUndoHead = FUndoTail = &FUndoActs[0];
  FRedoHead = FRedoTail = &FRedoActs[0];
}

void TQuindleActsMgr::InitAct(TQuindleAct& act) {
  act.Valid = true;
  act.Data.clear();
  act.Offset = 0;
  act.Count = 0;
  act.CaretDLen = 0;
  act.Marks.clear();
  act.MarksGeneration = 0;
}

TQuindleAct* TQuindleActsMgr::AddUndoItem() {
  InitAct(*FUndoHead);
  TQuindleAct* const item = FUndoHead;
  FSerials[static_cast<size_t>(FUndoHead - FUndoActs.data())] = FNextSerial++;
  FFromEmpty[static_cast<size_t>(FUndoHead - FUndoActs.data())] = false;
  if (FUndoHead->Next == FUndoTail) {  // full: drop the oldest, whose state becomes the base
    FBaseSerial = FSerials[static_cast<size_t>(FUndoTail - FUndoActs.data())];
    FUndoTail = FUndoTail->Next;
  }
  FUndoHead = FUndoHead->Next;
  FUndoHead->Valid = false;
  return item;
}

TQuindleAct* TQuindleActsMgr::AddRedoItem() {
  InitAct(*FRedoHead);
  TQuindleAct* const item = FRedoHead;
  if (FRedoHead->Next == FRedoTail) FRedoTail = FRedoTail->Next;
  FRedoHead = FRedoHead->Next;
  // Cuts off every older redo record that lay beyond the new one.
  FRedoHead->Valid = false;
  return item;
}

TQuindleAct* TQuindleActsMgr::Undo() {
  if (!CanUndo()) return nullptr;
  FUndoHead = FUndoHead->Prev;
  FRedoHead = FRedoHead->Prev;
  return FUndoHead;
}

TQuindleAct* TQuindleActsMgr::Redo() {
  if (!CanRedo()) return nullptr;
  TQuindleAct* const item = FRedoHead;
  FRedoHead = FRedoHead->Next;
  FUndoHead = FUndoHead->Next;
  return item;
}

bool TQuindleActsMgr::CanUndo() const { return FUndoHead != FUndoTail; }

bool TQuindleActsMgr::CanRedo() const { return FRedoHead->Valid; }

// Without a kept record (a limit of 0) the state is the base's.
void TQuindleActsMgr::RenewNewest() {
  if (CanUndo())
    FSerials[static_cast<size_t>(FUndoHead->Prev - FUndoActs.data())] = FNextSerial++;
  else
    FBaseSerial = FNextSerial++;
}

void TQuindleActsMgr::MarkNewestFromEmpty() {
  if (CanUndo()) FFromEmpty[static_cast<size_t>(FUndoHead->Prev - FUndoActs.data())] = true;
}

bool TQuindleActsMgr::UndoneFromEmpty() const { return FFromEmpty[static_cast<size_t>(FUndoHead - FUndoActs.data())]; }

uint64_t TQuindleActsMgr::Position() const {
  if (FUndoHead == FUndoTail) return FBaseSerial;
  return FSerials[static_cast<size_t>(FUndoHead->Prev - FUndoActs.data())];
}

// ---- the control's history -----------------------------------------------------------------

int32_t TCustomQuindle::GetUndoLimit() const { return FActsMgr->UndoLimit(); }

void TCustomQuindle::SetUndoLimit(int32_t limit) {
  if (limit < 0) limit = 0;
  if (limit > 100) limit = 100;
  if (limit != FActsMgr->UndoLimit()) FActsMgr->SetUndoLimit(limit);
}

bool TCustomQuindle::CanUndo() const { return FActsMgr->CanUndo(); }

bool TCustomQuindle::CanRedo() const { return FActsMgr->CanRedo(); }

uint64_t TCustomQuindle::HistoryPosition() const { return FActsMgr->Position(); }

// Applying a record may be refused ("Cannot delete whole buffer") or fail to grow the data; the
// history then steps back, so that it stays in step with the data. FModified, cleared for the
// application and set by every data operation as soon as it has changed a byte, tells a failure
// before the change from one raised afterwards (by a handler of OnChange), which keeps the step.
bool TCustomQuindle::Undo() {
  if (!FActsMgr->CanUndo()) return false;
  TQuindleAct& act = *FActsMgr->Undo();
  ApplyAct(act, true, *FActsMgr->FRedoHead);
  return true;
}

bool TCustomQuindle::Redo() {
  if (!FActsMgr->CanRedo()) return false;
  TQuindleAct& act = *FActsMgr->Redo();
  ApplyAct(act, false, *FActsMgr->FUndoHead->Prev);
  return true;
}

// Undoing takes an insertion back by deleting and a deletion back by inserting; a failure that
// left the data alone moves both heads back over the record the history has just stepped over.
// The undo of a change made to empty data takes the data back to no byte at all. The opposite
// record keeps the marks of the bytes this one takes out, and this one's marks come back with the
// bytes it puts in.
void TCustomQuindle::ApplyAct(const TQuindleAct& act, bool undoing, TQuindleAct& opposite) {
  const bool wasModified = FModified;
  FModified = false;
  FRestoring = undoing && FActsMgr->UndoneFromEmpty();
  try {
    SnapshotMarks(opposite, act.Offset, RemovedBy(act, undoing));
    FMarksToRestore = AddedBy(act, undoing) > 0 ? &act : nullptr;
    switch (act.ActType) {
      case atModify: InternalModifyData(act.Offset, act.Count, act.Data); break;
      case atInsert:
        if (undoing)
          InternalDeleteData(act.Offset, act.Count);
        else
          InternalInsertData(act.Offset, act.Data);
        break;
      case atDelete:
        if (undoing)
          InternalInsertData(act.Offset, act.Data);
        else
          InternalDeleteData(act.Offset, act.Count);
        break;
      default: FModified = wasModified; FRestoring = false; FMarksToRestore = nullptr; return;
    }
  } catch (...) {
    FRestoring = false;
    FMarksToRestore = nullptr;
    if (!FModified) {
      FActsMgr->FUndoHead = undoing ? FActsMgr->FUndoHead->Next : FActsMgr->FUndoHead->Prev;
      FActsMgr->FRedoHead = undoing ? FActsMgr->FRedoHead->Next : FActsMgr->FRedoHead->Prev;
    }
    FModified = FModified || wasModified;
    throw;
  }
  FRestoring = false;
  FMarksToRestore = nullptr;
  FModified = FModified || wasModified;
  MoveCaretTo(act.CaretDLen, false);
}

// Each record maker copies its bytes before it takes a slot: a copy that fails for lack of
// memory then leaves the history untouched.

bool TCustomQuindle::CreateUndoForModify(int32_t offset, int32_t oldCount, int32_t newCount) {
  AnsiString oldBytes;
  GetStrAtPos(offset, oldCount, oldBytes);
  TQuindleAct marks;
  SnapshotMarks(marks, offset, oldCount);
  TQuindleAct& act = *FActsMgr->AddUndoItem();
  FillAct(act, atModify, offset, newCount, std::move(oldBytes), GetDLen());
  act.Marks = std::move(marks.Marks);
  act.MarksGeneration = marks.MarksGeneration;
  return true;
}

bool TCustomQuindle::CreateRedoForModify(int32_t offset, int32_t oldCount, int32_t newCount) {
  AnsiString newBytes;
  GetStrAtPos(offset, newCount, newBytes);
  FillAct(*FActsMgr->AddRedoItem(), atModify, offset, oldCount, std::move(newBytes), GetDLen());
  return true;
}

bool TCustomQuindle::CreateUndoForInsert(int32_t offset, int32_t count) {
  FillAct(*FActsMgr->AddUndoItem(), atInsert, offset, count, {}, GetDLen());
  return true;
}

bool TCustomQuindle::CreateRedoForInsert(int32_t offset, int32_t count) {
  AnsiString inserted;
  GetStrAtPos(offset, count, inserted);
  FillAct(*FActsMgr->AddRedoItem(), atInsert, offset, count, std::move(inserted), GetDLen());
  return true;
}

bool TCustomQuindle::CreateUndoForDelete(int32_t offset, int32_t count) {
  AnsiString doomed;
  GetStrAtPos(offset, count, doomed);
  TQuindleAct marks;
  SnapshotMarks(marks, offset, count);
  TQuindleAct& act = *FActsMgr->AddUndoItem();
  FillAct(act, atDelete, offset, count, std::move(doomed), GetDLen());
  act.Marks = std::move(marks.Marks);
  act.MarksGeneration = marks.MarksGeneration;
  return true;
}

bool TCustomQuindle::CreateRedoForDelete(int32_t offset, int32_t count) {
  FillAct(*FActsMgr->AddRedoItem(), atDelete, offset, count, {}, GetDLen());
  return true;
}

// ---- records made ahead of their change --------------------------------------------------------

namespace {

TQuindleAct MakeAct(TQuindleActType type, int32_t offset, int32_t count, AnsiString data, int64_t caretDLen) {
  TQuindleAct act;
  FillAct(act, type, offset, count, std::move(data), caretDLen);
  return act;
}

AnsiString CopyOf(const uint8_t* bytes, int32_t count) {
  if (count <= 0) return AnsiString();
  return AnsiString(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
}

// Moving a record's bytes into a slot allocates nothing.
void File(TQuindleAct& slot, TQuindleAct& record) noexcept {
  FillAct(slot, record.ActType, record.Offset, record.Count, std::move(record.Data), record.CaretDLen);
  slot.Marks = std::move(record.Marks);
  slot.MarksGeneration = record.MarksGeneration;
}

}  // namespace

TCustomQuindle::TChangeRecords TCustomQuindle::RecordsForModify(int32_t offset, int32_t oldCount,
                                                                const uint8_t* newBytes, int32_t newCount) const {
  const auto* data = static_cast<const uint8_t*>(FData->Memory());
  TChangeRecords records{MakeAct(atModify, offset, newCount, CopyOf(data + offset, oldCount), GetDLen()),
                         MakeAct(atModify, offset, oldCount, CopyOf(newBytes, newCount), GetDLen()), IsEmpty()};
  SnapshotMarks(records.Undo, offset, oldCount);
  return records;
}

TCustomQuindle::TChangeRecords TCustomQuindle::RecordsForInsert(int32_t offset, const uint8_t* bytes,
                                                                int32_t count) const {
  return {MakeAct(atInsert, offset, count, AnsiString(), GetDLen()),
          MakeAct(atInsert, offset, count, CopyOf(bytes, count), GetDLen()), IsEmpty()};
}

TCustomQuindle::TChangeRecords TCustomQuindle::RecordsForDelete(int32_t offset, int32_t count) const {
  const auto* data = static_cast<const uint8_t*>(FData->Memory());
  TChangeRecords records{MakeAct(atDelete, offset, count, CopyOf(data + offset, count), GetDLen()),
                         MakeAct(atDelete, offset, count, AnsiString(), GetDLen())};
  SnapshotMarks(records.Undo, offset, count);
  return records;
}

void TCustomQuindle::FileRecords(TChangeRecords& records) noexcept {
  File(*FActsMgr->AddUndoItem(), records.Undo);
  File(*FActsMgr->AddRedoItem(), records.Redo);
  if (records.FromEmpty) FActsMgr->MarkNewestFromEmpty();
}

void TCustomQuindle::InternalInsertData(int32_t offset, const AnsiString& data) {
  InsertData(offset, data.data(), static_cast<int32_t>(data.size()), false);
}

void TCustomQuindle::InternalDeleteData(int32_t offset, int32_t count) { DeleteData(offset, count, false); }

void TCustomQuindle::InternalModifyData(int32_t offset, const AnsiString& data) {
  ModifyData(offset, data.data(), static_cast<int32_t>(data.size()), false);
}

void TCustomQuindle::InternalModifyData(int32_t offset, int32_t count, const AnsiString& data) {
  ModifyData(offset, count, data.data(), static_cast<int32_t>(data.size()), false);
}

}  // namespace quindle
