// SPDX-License-Identifier: MIT
// A file opened for reading at any offset, without moving a file position and without mapping it:
// a file that shrinks under a reader answers with an error, never with a fault of the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quindle::host {

// What tells one state of a file from another: its size and modification time, and the inode and
// device that identify it.
struct TFileIdentity {
  uint64_t Size = 0;
  int64_t ModifiedSeconds = 0;
  int64_t ModifiedNanoseconds = 0;
  uint64_t Inode = 0;
  uint64_t Device = 0;
  friend bool operator==(const TFileIdentity& a, const TFileIdentity& b) {
    return a.Size == b.Size && a.ModifiedSeconds == b.ModifiedSeconds &&
           a.ModifiedNanoseconds == b.ModifiedNanoseconds && a.Inode == b.Inode && a.Device == b.Device;
  }
  friend bool operator!=(const TFileIdentity& a, const TFileIdentity& b) { return !(a == b); }
};

// A regular file open for positioned reads. Its identity is recorded when it is opened; Size is
// the size it had then.
class TFileSource {
 public:
  // Raises EFOpenError naming the file when it cannot be opened or is not a regular file.
  explicit TFileSource(const std::string& fileName);
  ~TFileSource();
  TFileSource(const TFileSource&) = delete;
  TFileSource& operator=(const TFileSource&) = delete;

  const std::string& FileName() const { return FName; }
  uint64_t Size() const { return FIdentity.Size; }
  const TFileIdentity& Identity() const { return FIdentity; }

  // Reads exactly count bytes at offset, which must lie within Size. Raises EReadError naming the
  // file when the file now ends before them (it was truncated since it was opened) or the system
  // reports an error; the buffer's content is then undefined.
  void ReadAt(uint64_t offset, void* buffer, size_t count) const;

  // True when the name no longer stands for the file as it was opened: it was written, truncated,
  // replaced by another file or removed.
  bool Changed() const;

 private:
  std::string FName;
  int FHandle = -1;
  TFileIdentity FIdentity;
};

}  // namespace quindle::host
