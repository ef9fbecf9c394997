// SPDX-License-Identifier: MIT
// The process-wide clipboard object over the backend's clipboard store.
#pragma once

#include "host/System.h"
#include "host/Windows.h"

namespace quindle::host {

// Opens nest and are counted; the clipboard is emptied at the first write after the outermost
// Open. A write or read outside an Open opens and closes around itself. Failures raise
// EClipboardException with a message that says what failed.
class TClipboard : public TObject {
 public:
  void Open();
  void Close();
  int OpenCount() const { return FOpenCount; }
  bool HasFormat(UINT format);
  // The block stays owned by the clipboard; nullptr when the format is absent.
  HGLOBAL GetAsHandle(UINT format);
  // Ownership of block passes to the clipboard.
  void SetAsHandle(UINT format, HGLOBAL block);
  // Text in the system's 8-bit code page; the store keeps it as Unicode text beside CF_TEXT.
  AnsiString GetAsText();
  void SetAsText(const AnsiString& text);
  void Clear();

 private:
  void Written();
  int FOpenCount = 0;
  bool FEmptied = false;
};

// The clipboard object of the process.
TClipboard& Clipboard();

}  // namespace quindle::host
