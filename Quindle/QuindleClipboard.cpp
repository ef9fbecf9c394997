// SPDX-License-Identifier: MIT
// Clipboard exchange: the selected bytes go out as 8-bit text and, byte for byte, in the
// control's private format; pasting prefers the private block and inserts at the caret, or,
// pasting over, writes over the bytes there.
#include "Quindle/Quindle.h"

#include "host/Clipbrd.h"

#include <algorithm>
#include <cstring>

namespace quindle {

namespace {

constexpr const char* kFormatName = "Quindle Clipboard Format";

uint16_t RegisterQuindleFormat() { return static_cast<uint16_t>(RegisterClipboardFormatA(kFormatName)); }

// The private format's identifier. A registration that failed at start-up is tried again, and a
// second failure is reported before anything is touched.
UINT QuindleFormat() {
  if (CF_QUINDLEDATA == 0) CF_QUINDLEDATA = RegisterQuindleFormat();
  if (CF_QUINDLEDATA == 0)
    throw EClipboardException(std::string("Cannot register the clipboard format \"") + kFormatName + "\"");
  return CF_QUINDLEDATA;
}

// Keeps the clipboard open for one scope, closed again on every path.
class TClipboardOpen {
 public:
  TClipboardOpen() { Clipboard().Open(); }
  ~TClipboardOpen() { Clipboard().Close(); }
  TClipboardOpen(const TClipboardOpen&) = delete;
  TClipboardOpen& operator=(const TClipboardOpen&) = delete;
};

// Keeps a global block locked for one scope.
class TBlockLock {
 public:
  explicit TBlockLock(HGLOBAL block) : FBlock(block), FAddress(GlobalLock(block)) {
    if (!FAddress) throw EClipboardException("Cannot lock the clipboard data");
  }
  ~TBlockLock() { GlobalUnlock(FBlock); }
  TBlockLock(const TBlockLock&) = delete;
  TBlockLock& operator=(const TBlockLock&) = delete;
  void* Address() const { return FAddress; }

 private:
  HGLOBAL FBlock;
  void* FAddress;
};

// A new block holding the bytes, unlocked again; the caller owns it.
HGLOBAL MakeBlock(const AnsiString& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size());
  if (!block) throw EOutOfMemory("Out of memory for the clipboard data");
  try {
    TBlockLock lock(block);
    std::memcpy(lock.Address(), bytes.data(), bytes.size());
  } catch (...) {
    GlobalFree(block);
    throw;
  }
  return block;
}

// The bytes of the private block on the clipboard; empty for a block of size 0.
AnsiString ReadBlock(UINT format) {
  TClipboardOpen open;
  HGLOBAL block = Clipboard().GetAsHandle(format);
  if (!block) return AnsiString();
  const size_t size = GlobalSize(block);
  if (size == 0) return AnsiString();
  TBlockLock lock(block);
  return AnsiString(static_cast<const char*>(lock.Address()), size);
}

}  // namespace

uint16_t CF_QUINDLEDATA = RegisterQuindleFormat();

bool TCustomQuindle::CanPaste() {
  const UINT format = QuindleFormat();
  if (Clipboard().HasFormat(format)) {
    TClipboardOpen open;
    HGLOBAL block = Clipboard().GetAsHandle(format);
    return block && GlobalSize(block) > 0;
  }
  return !Clipboard().GetAsText().empty();
}

// Both formats are written inside one open, so that they stand side by side on the clipboard.
void TCustomQuindle::CopyToClipboard() {
  const int32_t count = GetSelLength();
  if (count == 0) return;
  const UINT format = QuindleFormat();
  AnsiString bytes;
  GetStrAtPos(FSelStart, count, bytes);

  TClipboardOpen open;
  Clipboard().SetAsText(bytes);
  HGLOBAL block = MakeBlock(bytes);
  try {
    Clipboard().SetAsHandle(format, block);
  } catch (...) {
    GlobalFree(block);
    throw;
  }
}

// The copy comes first: only a copy that succeeded is recorded and deleted, so a failed copy
// leaves the data, the selection, the caret and the history as they were.
void TCustomQuindle::CutToClipboard() {
  if (!FSelected || (FOptions & OptionBit(hoEditing)) == 0) return;
  const int32_t count = GetSelLength();
  const int32_t start = FSelStart;
  if (count == GetDataSize() && !FAllowEmpty) throw EQuindle("Cannot delete whole buffer");
  CopyToClipboard();
  CreateUndoForDelete(start, count);
  CreateRedoForDelete(start, count);
  DeleteSelection(false);
  MoveCaretTo(OffsetToDLen(start), false);
}

AnsiString TCustomQuindle::GetClipboardBytes() {
  const UINT format = QuindleFormat();
  if (Clipboard().HasFormat(format)) return ReadBlock(format);
  return Clipboard().GetAsText();
}

// Inserts what the clipboard holds at the caret; a selection is neither replaced nor cancelled.
// When pastes overwrite, overwrite mode writes over the bytes from the selection's start or the
// caret instead.
void TCustomQuindle::PasteFromClipboard() {
  if ((FOptions & OptionBit(hoEditing)) == 0) return;
  const AnsiString bytes = GetClipboardBytes();
  if (bytes.empty()) return;
  if (FPasteOverwrites && !FInsertMode) {
    WriteOver(FSelected ? FSelStart : GetOffset(), bytes);
    return;
  }
  // The recording insertion grows the data before it makes the undo record, so a paste that
  // cannot grow the data leaves no half-made record behind.
  InsertData(GetOffset(), bytes.data(), static_cast<int32_t>(bytes.size()), true);
}

void TCustomQuindle::PasteOverFromClipboard() {
  if ((FOptions & OptionBit(hoEditing)) == 0) return;
  const AnsiString bytes = GetClipboardBytes();
  if (bytes.empty()) return;
  WriteOver(GetOffset(), bytes);
}

// One recorded replacement: the bytes from offset on, as many as there are bytes to write or as
// the data has left, give way to them, so the data grows at its end rather than dropping any of
// them. The caret goes behind the written bytes, onto the last place it may stand at the end.
void TCustomQuindle::WriteOver(int32_t offset, const AnsiString& bytes) {
  const int32_t count = static_cast<int32_t>(bytes.size());
  const int32_t replaced = std::max(0, std::min<int32_t>(count, GetDataSize() - offset));
  ModifyData(offset, replaced, bytes.data(), count, true);
  MoveCaretTo(OffsetToDLen(std::min<int64_t>(static_cast<int64_t>(offset) + count, LastCaretOffset())), false);
}

}  // namespace quindle
