// SPDX-License-Identifier: MIT
// The data buffer: loading and saving, resizing, inserting, deleting, overwriting and replacing
// byte ranges, and the selected bytes.
#include "Quindle/Quindle.h"

#include "host/FileReplace.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace quindle {

namespace {

constexpr int64_t MaxDataSize = TCustomQuindle::MaxDataSize;

// A read-only stream over a caller's memory block, so that every load takes one path.
class TBufferReadStream : public TReadOnlyStream {
 public:
  TBufferReadStream(const void* buffer, int64_t size)
      : TReadOnlyStream(size), FBuffer(static_cast<const uint8_t*>(buffer)) {}

 protected:
  void ReadAt(void* buffer, int64_t position, int64_t count) override {
    std::memcpy(buffer, FBuffer + position, static_cast<size_t>(count));
  }

 private:
  const uint8_t* FBuffer;
};

[[noreturn]] void RaiseArgument(const std::string& message) { throw EArgumentError(message); }

void RequireSource(const char* operation, const void* source, int64_t count) {
  if (source == nullptr && count > 0)
    RaiseArgument(std::string(operation) + ": source must not be null when the count is positive");
}

// A size the data can hold; beyond the largest 32-bit size the offsets would overflow.
void RequireDataSize(int64_t size) {
  if (size > MaxDataSize)
    throw EOutOfMemory("The data cannot grow to " + std::to_string(size) + " bytes: at most " +
                       std::to_string(MaxDataSize) + " bytes fit");
}

// The source to copy from. One that lies inside the data block is copied into holder first,
// since the block moves or shifts under it while the data changes size.
const uint8_t* StableSource(const void* source, int32_t count, const void* block, int64_t blockSize,
                            AnsiString& holder) {
  const auto* bytes = static_cast<const uint8_t*>(source);
  const auto* first = static_cast<const uint8_t*>(block);
  if (count <= 0 || first == nullptr) return bytes;
  const bool inside = std::less_equal<const uint8_t*>()(first, bytes) && std::less<const uint8_t*>()(bytes, first + blockSize);
  if (!inside) return bytes;
  holder.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
  return reinterpret_cast<const uint8_t*>(holder.data());
}

int32_t LastOfRange(int32_t first, int64_t count) {
  return static_cast<int32_t>(std::min<int64_t>(first + count - 1, MaxDataSize));
}

}  // namespace

// ---- loading and saving --------------------------------------------------------------------

void TCustomQuindle::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
  LoadFromStream(file);
}

// The content is read into a stream of its own and taken over only when the whole read
// succeeded: a failed load leaves the data, the caret, the selection and the history alone. A
// source that cannot tell its size (a pipe, a device) is read to its end.
void TCustomQuindle::LoadFromStream(TStream& stream) {
  TMemoryStream loaded;
  loaded.LoadFromStream(stream, MaxDataSize);
  LoadFromStreamTaking(loaded);
}

// The block becomes the data as it is; a refused block stays with its owner, whole.
void TCustomQuindle::LoadFromStreamTaking(TMemoryStream& block) {
  const int64_t count = block.Size();
  if (count > MaxDataSize)
    throw EReadError("Cannot load " + std::to_string(count) + " bytes: at most " + std::to_string(MaxDataSize) +
                     " bytes fit");
  if (count == 0 && !FAllowEmpty) {  // an empty source loads as one byte 0x00
    block.SetSize(1);
    *static_cast<uint8_t*>(block.Memory()) = 0;
  }
  // New content starts a new history: the old records would apply to bytes that are gone.
  FActsMgr->SetUndoLimit(FActsMgr->UndoLimit());
  FData->TakeOver(block);
  FLoadedSize = static_cast<int32_t>(count);
  DataLoaded();
}

void TCustomQuindle::LoadFromBuffer(const void* buffer, int32_t count) {
  if (count < 0) RaiseArgument("LoadFromBuffer: count must not be negative (" + std::to_string(count) + ")");
  RequireSource("LoadFromBuffer", buffer, count);
  TBufferReadStream source(buffer, count);
  LoadFromStream(source);
}

void TCustomQuindle::SaveToFile(const std::string& fileName) {
  ReplaceFileContent(fileName, FData->Memory(), static_cast<size_t>(FData->Size()));
}

void TCustomQuindle::SaveToStream(TStream& stream) { FData->SaveToStream(stream); }

int32_t TCustomQuindle::SaveToBuffer(void* buffer, int32_t count) {
  const int32_t n = std::max(0, std::min(count, GetDataSize()));
  if (buffer == nullptr && n > 0) RaiseArgument("SaveToBuffer: buffer must not be null when the count is positive");
  FData->SetPosition(0);
  if (n == 0) return 0;
  return static_cast<int32_t>(FData->Read(buffer, n));
}

void TCustomQuindle::DataLoaded() {
  FPendingInsert = -1;
  ResetMarks();
  TakeChangeSpan();
  SpanTouched(0, GetDataSize(), true);
  FRowCount = GetRowCount(GetDataSize());
  FCaretRow = 0;
  FCaretCol = 0;
  FTopRow = 0;
  FLeftCol = 0;
  FInHexArea = true;
  FCaretHigh = true;
  RestrictSelection();
  FLaidOutAddressDigits = GetAddressDigits();
  UpdateVertScrollBar();
  UpdateHorzScrollBar();
  DoResize();
  DoPaint();
}

// ---- changing the bytes ----------------------------------------------------------------------
//
// Every operation sets FModified as soon as the bytes have changed, before anything that calls
// out (drawing, scroll bars, handlers): Undo and Redo read it to learn whether a failing record
// reached the data. A recording operation copies both records before it touches the data and
// grows the data before it changes a byte, so that a failure of either leaves everything as it
// was; once the bytes have changed it files the records, which cannot fail, and only then calls
// out. The redo record's copy of the new bytes also serves as the source, which may lie inside
// the data.

void TCustomQuindle::SetDataSize(int32_t size) {
  if (size < 0) RaiseArgument("DataSize must not be negative (" + std::to_string(size) + ")");
  const int32_t oldSize = GetDataSize();
  if (size == oldSize) return;
  FData->SetSize(size);
  if (size > oldSize) std::memset(static_cast<uint8_t*>(FData->Memory()) + oldSize, 0, size - oldSize);
  FModified = true;
  NoteDataChange();
  if (size > oldSize)
    MarkInserted(oldSize, size - oldSize);
  else
    MarkDeleted(size, oldSize - size);
  FRowCount = GetRowCount(size);
  // Growing keeps a caret that stands on a byte; one left outside empty data comes onto the new bytes.
  RestrictCaret();
  if (size < oldSize) RestrictSelection();
  if (FRowCount - FVisibleRows < FTopRow) FTopRow = FRowCount - FVisibleRows;
  if (FTopRow < 0) FTopRow = 0;
  RestrictTopRow();  // a window without a whole row would otherwise start past the last row
  UpdateVertScrollBar();
  DoResize();
  DoPaint();
  DoOnChange();
}

void TCustomQuindle::InsertData(int32_t offset, const void* source, int32_t count, bool record) {
  InsertBytes(offset, source, count, record, -1);
}

void TCustomQuindle::InsertBytes(int32_t offset, const void* source, int32_t count, bool record, int32_t redoCaret) {
  RequireSource("InsertData", source, count);
  const int32_t oldSize = GetDataSize();
  if (offset < 0 || offset > oldSize || count <= 0) return;
  RequireDataSize(static_cast<int64_t>(oldSize) + count);
  AnsiString holder;
  TChangeRecords records;
  const uint8_t* bytes = nullptr;
  if (record) {
    records = RecordsForInsert(offset, static_cast<const uint8_t*>(source), count);
    if (redoCaret >= 0) records.Redo.CaretDLen = redoCaret;
    bytes = reinterpret_cast<const uint8_t*>(records.Redo.Data.data());
  } else {
    bytes = StableSource(source, count, FData->Memory(), oldSize, holder);
  }

  FData->SetSize(static_cast<int64_t>(oldSize) + count);
  auto* block = static_cast<uint8_t*>(FData->Memory());
  std::memmove(block + offset + count, block + offset, oldSize - offset);
  std::memcpy(block + offset, bytes, count);
  FModified = true;
  NoteDataChange();
  if (record) FileRecords(records);
  MarkInserted(offset, count);

  FRowCount = GetRowCount(GetDataSize());
  RestrictCaret();
  UpdateVertScrollBar();
  DoPaint();
  DoOnChange();
}

void TCustomQuindle::DeleteData(int32_t offset, int32_t count, bool record) { DeleteBytes(offset, count, record, -1); }

void TCustomQuindle::DeleteBytes(int32_t offset, int32_t count, bool record, int32_t redoCaret) {
  const int32_t size = GetDataSize();
  if (static_cast<int64_t>(count) > static_cast<int64_t>(size) - offset) count = size - offset;
  if (offset < 0 || count <= 0) return;
  if (!TakeMayEmpty() && count >= size) throw EQuindle("Cannot delete whole buffer");
  TChangeRecords records;
  if (record) records = RecordsForDelete(offset, count);
  if (record && redoCaret >= 0) records.Redo.CaretDLen = redoCaret;

  // A shrink never fails: the stream keeps its block when it cannot get a smaller one.
  auto* block = static_cast<uint8_t*>(FData->Memory());
  std::memmove(block + offset, block + offset + count, size - offset - count);
  FData->SetSize(size - count);
  FModified = true;
  NoteDataChange();
  if (record) FileRecords(records);
  MarkDeleted(offset, count);

  FinishResizingChange();
}

bool TCustomQuindle::TakeMayEmpty() {
  const bool may = FAllowEmpty || FRestoring;
  FRestoring = false;
  return may;
}

void TCustomQuindle::FinishResizingChange() {
  FRowCount = GetRowCount(GetDataSize());
  RestrictCaret();
  RestrictSelection();
  RestrictTopRow();
  UpdateVertScrollBar();
  // Painting draws nothing without data, so the window clears what the bytes left on it.
  if (IsEmpty()) Invalidate();
  // Addresses that now need another number of digits widen or narrow every row.
  if (GetAddressDigits() != FLaidOutAddressDigits)
    ApplyLayout(WantedBytesPerRow());
  else
    DoPaint();
  DoOnChange();
}

void TCustomQuindle::DeleteSelection(bool record) {
  if (!FSelected) return;
  const int32_t start = GetSelStart();
  DeleteData(FSelStart, GetSelLength(), record);
  CancelSelection(true);
  SetOffset(start);
}

// Overwriting never moves the block, and an overlapping move gives the right bytes for a source
// inside the data.
void TCustomQuindle::ModifyData(int32_t offset, const void* source, int32_t count, bool record) {
  RequireSource("ModifyData", source, count);
  const int32_t size = GetDataSize();
  if (static_cast<int64_t>(count) > static_cast<int64_t>(size) - offset) count = size - offset;
  if (offset < 0 || count < 1) return;
  TChangeRecords records;
  const void* bytes = source;
  if (record) {
    records = RecordsForModify(offset, count, static_cast<const uint8_t*>(source), count);
    bytes = records.Redo.Data.data();
  }
  std::memmove(static_cast<uint8_t*>(FData->Memory()) + offset, bytes, count);
  FModified = true;
  NoteDataChange();
  if (record) FileRecords(records);
  MarkModified(offset, count);
  DoPaint();
  DoOnChange();
}

void TCustomQuindle::ModifyData(int32_t offset, int32_t oldCount, const void* source, int32_t newCount, bool record) {
  if (newCount < 0) RaiseArgument("ModifyData: newCount must not be negative (" + std::to_string(newCount) + ")");
  RequireSource("ModifyData", source, newCount);
  const int32_t size = GetDataSize();
  if (static_cast<int64_t>(oldCount) > static_cast<int64_t>(size) - offset) oldCount = size - offset;
  if (offset < 0 || oldCount < 0) return;
  const int64_t newSize = static_cast<int64_t>(size) - oldCount + newCount;
  if (!TakeMayEmpty() && newSize <= 0) throw EQuindle("Cannot delete whole buffer");
  RequireDataSize(newSize);
  AnsiString holder;
  TChangeRecords records;
  const uint8_t* bytes = nullptr;
  if (record) {
    records = RecordsForModify(offset, oldCount, static_cast<const uint8_t*>(source), newCount);
    bytes = reinterpret_cast<const uint8_t*>(records.Redo.Data.data());
  } else {
    bytes = StableSource(source, newCount, FData->Memory(), size, holder);
  }
  const int32_t tail = size - offset - oldCount;

  if (oldCount < newCount) {
    FData->SetSize(newSize);
    auto* block = static_cast<uint8_t*>(FData->Memory());
    std::memmove(block + offset + newCount, block + offset + oldCount, tail);
  } else {
    auto* block = static_cast<uint8_t*>(FData->Memory());
    if (tail > 0) std::memmove(block + offset + newCount, block + offset + oldCount, tail);
    if (oldCount != newCount) FData->SetSize(newSize);
  }
  if (newCount > 0) std::memcpy(static_cast<uint8_t*>(FData->Memory()) + offset, bytes, newCount);
  FModified = true;
  NoteDataChange();
  if (record) FileRecords(records);
  if (oldCount == newCount) {
    MarkModified(offset, newCount);
  } else {
    MarkDeleted(offset, oldCount);
    MarkInserted(offset, newCount);
  }

  FinishResizingChange();
}

// ---- the selected bytes ----------------------------------------------------------------------

AnsiString TCustomQuindle::GetSelData() {
  AnsiString bytes;
  if (FSelected) GetStrAtPos(FSelStart, GetSelLength(), bytes);
  return bytes;
}

// With a selection the new bytes replace it (the data may grow or shrink) and become the
// selection; without one they overwrite the data from the caret on, within its size. The
// replacement raises "Cannot delete whole buffer" before recording anything when empty bytes
// would replace the whole data.
void TCustomQuindle::SetSelData(const AnsiString& data) {
  const auto newCount = static_cast<int32_t>(data.size());
  if (FSelected) {
    const int32_t start = FSelStart;
    ModifyData(start, GetSelLength(), data.data(), newCount, true);
    if (newCount > 0)
      SetSelection(start, LastOfRange(start, newCount), true);
    else
      CancelSelection(true);
    MoveCaretTo(OffsetToDLen(start), false);
    return;
  }
  if (newCount == 0) return;
  const int32_t start = GetOffset();
  ModifyData(start, data.data(), std::min(newCount, GetDataSize() - start), true);
  SetSelection(start, LastOfRange(start, newCount), true);
}

bool TCustomQuindle::GetStrAtPos(int32_t offset, int32_t count, AnsiString& s) {
  if (count <= 0) {
    s.clear();
    return true;
  }
  s.assign(static_cast<const char*>(FData->Memory()) + offset, static_cast<size_t>(count));
  return true;
}

}  // namespace quindle
