// SPDX-License-Identifier: MIT
// The clipboard object: counted opens over the backend's store, emptying at the first write of
// an open, text in two formats, and memory blocks handed in and out.
#include "host/Clipbrd.h"

#include "host/Backend.h"
#include "host/CodePage.h"
#include "host/Faults.h"

#include <cstring>
#include <vector>

namespace quindle::host {

namespace {

// Blocks given out by GetAsHandle; they live until the clipboard changes or closes.
std::vector<HGLOBAL>& LentBlocks() {
  static std::vector<HGLOBAL> blocks;
  return blocks;
}

void FreeLentBlocks() {
  for (HGLOBAL block : LentBlocks()) GlobalFree(block);
  LentBlocks().clear();
}

// Opens around one call unless the clipboard is open already.
class TScopedOpen {
 public:
  explicit TScopedOpen(TClipboard& clipboard) : FClipboard(clipboard) { FClipboard.Open(); }
  ~TScopedOpen() { FClipboard.Close(); }
  TScopedOpen(const TScopedOpen&) = delete;
  TScopedOpen& operator=(const TScopedOpen&) = delete;

 private:
  TClipboard& FClipboard;
};

std::string FormatName(UINT format) { return GetClipboardFormatName(format); }

std::string Utf16Bytes(const std::u16string& text) {
  std::string bytes;
  bytes.reserve((text.size() + 1) * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  bytes.append(2, '\0');
  return bytes;
}

// Text formats end at their first terminating zero.
std::u16string Utf16Text(const std::string& bytes) {
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

}  // namespace

bool THostBackend::ClipboardSetText(const std::string& text) {
  return ClipboardSet(CF_UNICODETEXT, std::string(), Utf16Bytes(AnsiToUnicode(text))) &&
         ClipboardSet(CF_TEXT, std::string(), text + '\0');
}

TClipboard& Clipboard() {
  static TClipboard clipboard;
  return clipboard;
}

void TClipboard::Open() {
  if (FOpenCount == 0) {
    if (THostFaults::Trip(HostFaults().FailClipboardOpen) || !Backend().ClipboardOpen())
      throw EClipboardException("Cannot open clipboard");
    FEmptied = false;
  }
  ++FOpenCount;
}

void TClipboard::Close() {
  if (FOpenCount == 0) return;
  if (--FOpenCount > 0) return;
  FreeLentBlocks();
  Backend().ClipboardClose();
}

// The first write of an open replaces whatever the clipboard held.
void TClipboard::Written() {
  if (FEmptied) return;
  FreeLentBlocks();
  Backend().ClipboardEmpty();
  FEmptied = true;
}

bool TClipboard::HasFormat(UINT format) {
  if (format == 0) return false;
  return Backend().ClipboardHas(format, FormatName(format));
}

HGLOBAL TClipboard::GetAsHandle(UINT format) {
  TScopedOpen open(*this);
  const std::optional<std::string> bytes = Backend().ClipboardGet(format, FormatName(format));
  if (!bytes) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes->size());
  if (block == nullptr) throw EOutOfMemory("Out of memory");
  void* address = GlobalLock(block);
  if (!bytes->empty()) std::memcpy(address, bytes->data(), bytes->size());
  GlobalUnlock(block);
  LentBlocks().push_back(block);
  return block;
}

// The clipboard takes the block only when the write succeeds; after a failure the caller still
// owns it.
void TClipboard::SetAsHandle(UINT format, HGLOBAL block) {
  const size_t size = GlobalSize(block);
  const void* address = GlobalLock(block);
  if (address == nullptr) throw EClipboardException("Cannot set clipboard data: invalid memory block");
  // The backend reads the bytes from the locked block itself, so a large block is not copied
  // once more on its way.
  bool written = false;
  try {
    TScopedOpen open(*this);
    Written();
    written = !THostFaults::Trip(HostFaults().FailClipboardWrite) &&
              Backend().ClipboardSetBytes(format, FormatName(format), static_cast<const char*>(address), size);
  } catch (...) {
    GlobalUnlock(block);
    throw;
  }
  GlobalUnlock(block);
  if (!written) throw EClipboardException("Cannot set clipboard data");
  GlobalFree(block);
}

AnsiString TClipboard::GetAsText() {
  TScopedOpen open(*this);
  if (auto unicode = Backend().ClipboardGet(CF_UNICODETEXT, std::string())) return UnicodeToAnsi(Utf16Text(*unicode));
  if (auto text = Backend().ClipboardGet(CF_TEXT, std::string())) {
    const size_t end = text->find('\0');
    return end == std::string::npos ? *text : text->substr(0, end);
  }
  return AnsiString();
}

void TClipboard::SetAsText(const AnsiString& text) {
  TScopedOpen open(*this);
  Written();
  if (THostFaults::Trip(HostFaults().FailClipboardWrite) || !Backend().ClipboardSetText(text))
    throw EClipboardException("Cannot set clipboard data");
}

void TClipboard::Clear() {
  TScopedOpen open(*this);
  FreeLentBlocks();
  Backend().ClipboardEmpty();
  FEmptied = true;
}

}  // namespace quindle::host
