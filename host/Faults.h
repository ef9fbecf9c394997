// SPDX-License-Identifier: MIT
// Failures a test can arm in the platform layer: each counts down and then fails once, or
// narrows a limit.
#pragma once

#include <cstdint>

namespace quindle::host {

struct THostFaults {
  // The next n-th memory-stream growth fails with EOutOfMemory (0: never).
  int FailStreamGrowth = 0;
  // The next n-th memory-stream shrink finds no smaller block, as a refusing allocator (0: never).
  int FailStreamShrink = 0;
  // File writes fail (as on a full disk) after this many bytes have been written (-1: never).
  int64_t FailFileWriteAfter = -1;
  // File reads fail after this many bytes have been read (-1: never).
  int64_t FailFileReadAfter = -1;
  // The next n-th positioned read of a file source (TFileSource::ReadAt) fails with EIO (0: never).
  int FailPositionedRead = 0;
  // The next n-th GlobalAlloc answers nullptr (0: never).
  int FailGlobalAlloc = 0;
  // The next n-th clipboard Open fails (0: never).
  int FailClipboardOpen = 0;
  // The next n-th clipboard write fails (0: never).
  int FailClipboardWrite = 0;
  // RegisterClipboardFormatA answers 0.
  bool FailFormatRegistration = false;
  // Renaming a file over another fails.
  bool FailRename = false;
  // Loads into a memory stream take at most this many bytes, whatever the caller allows (-1: the
  // caller's limit), so that a test reaches the limit without reading gigabytes.
  int64_t LoadLimit = -1;
  // The process may run on this many processors, whatever its CPU mask says (0: the mask's count).
  unsigned Processors = 0;

  void Reset() { *this = THostFaults{}; }
  // Counts a countdown down; true when this call is the one that fails.
  static bool Trip(int& countdown) {
    if (countdown <= 0) return false;
    return --countdown == 0;
  }
};

THostFaults& HostFaults();

}  // namespace quindle::host
