// SPDX-License-Identifier: MIT
// Streams (memory and file) and string lists of the platform layer.
#pragma once

#include "host/System.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quindle::host {

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// A sequence of bytes with a position. Read and Write move as many bytes as they can and
// say how many; ReadBuffer and WriteBuffer raise EReadError / EWriteError on a short transfer.
// Size is -1 for a stream that cannot tell it (a pipe, a device).
class QUINDLE_HOST_EXPORT TStream : public TObject {
 public:
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t position) { Seek(position, soBeginning); }
  virtual int64_t Size();
  virtual void SetSize(int64_t size);
  // Copies count bytes from source at its position (0: all of source from its beginning).
  int64_t CopyFrom(TStream& source, int64_t count);
};

// One contiguous growable block. Memory() may move whenever the size changes; SetSize keeps the
// bytes that remain (new bytes are undefined). Growing beyond what can be allocated raises
// EOutOfMemory and leaves the stream as it was.
class QUINDLE_HOST_EXPORT TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FSize; }
  void SetSize(int64_t size) override;

  void* Memory() const { return FMemory; }
  void Clear();
  // Replaces the content with all of source, read from its beginning whatever its position. A
  // source that tells its size is read into a block of that size taken at once, without zeroing
  // it; one that does not (Size 0 or -1: a pipe, a device, a file the system reports as empty) is
  // read until it ends, the block growing as the bytes come. More than `limit` bytes raise
  // EReadError: a told size before anything is read or allocated, an untold one as soon as the
  // bytes read pass the limit. Any failure leaves this stream as it was. A told size of 64 MiB or
  // more is read in pieces of 8 MiB, each read on the calling thread once helper threads have
  // made its pages.
  void LoadFromStream(TStream& source, int64_t limit);
  void LoadFromStream(TStream& source);
  void LoadFromFile(const std::string& fileName);
  // Writes all bytes into target at its position.
  void SaveToStream(TStream& target);
  // Creates or overwrites the file with all bytes.
  void SaveToFile(const std::string& fileName);
  // Takes over another stream's block; the other stream is left empty.
  void TakeOver(TMemoryStream& other);

 private:
  void Reserve(int64_t capacity);
  void ReadWhole(TStream& source, int64_t size);
  void ReadToEnd(TStream& source, int64_t limit);

  uint8_t* FMemory = nullptr;
  int64_t FSize = 0;
  int64_t FCapacity = 0;
  int64_t FPosition = 0;
};

// A stream of a fixed size that is only read: the position and seeking live here, the bytes come
// from ReadAt. Writes move nothing.
class QUINDLE_HOST_EXPORT TReadOnlyStream : public TStream {
 public:
  explicit TReadOnlyStream(int64_t size) : FSize(size) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FSize; }

 protected:
  // Fills buffer with the count bytes that stand at position; count is never past the end.
  virtual void ReadAt(void* buffer, int64_t position, int64_t count) = 0;

 private:
  int64_t FSize;
  int64_t FPosition = 0;
};

// File open modes: the low nibble is the access, the next one the sharing.
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareDenyNone = 0x0040;
constexpr uint16_t fmCreate = 0xFF00;

// A stream over a system file descriptor that it does not own (standard input, say). Size comes
// from the file's status: a regular file's size, a block device's end, -1 for anything else (a
// pipe, a socket, a character device), whose end is only found by reading. Read waits for bytes
// that are not there yet and raises EReadError, naming the stream and the system's reason, when
// the system reports a failure.
class QUINDLE_HOST_EXPORT THandleStream : public TStream {
 public:
  THandleStream(int handle, std::string name) : FHandle(handle), FName(std::move(name)) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t size) override;

  int Handle() const { return FHandle; }

 protected:
  THandleStream() = default;
  [[noreturn]] void RaiseRead(int error) const;

  int FHandle = -1;
  std::string FName;
};

// A file opened by name. Opening raises EFOpenError, creating EFCreateError, both with a message
// that names the file and the system's reason. Opening never waits; a named pipe opened for
// reading waits at its first read for a writer to come, and ends once its writers have gone.
class QUINDLE_HOST_EXPORT TFileStream : public THandleStream {
 public:
  TFileStream(const std::string& fileName, uint16_t mode);
  ~TFileStream() override;

  /// Reads up to count bytes; the first read of a named pipe waits for a writer first.
  int64_t Read(void* buffer, int64_t count) override;
  /// Lets the reads of a named pipe give up waiting: while they wait for a writer or for bytes,
  /// they ask `cancelled` every tenth of a second and raise EAbort once it answers true.
  void SetWaitCancel(std::function<bool()> cancelled) { FWaitCancel = std::move(cancelled); }
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  const std::string& FileName() const { return FName; }
  // Flushes written bytes to the disk; raises EWriteError on failure.
  void Flush();

 private:
  // Waits until the pipe has bytes or its writers have gone, asking FWaitCancel as it waits;
  // answers how many bytes are there (0: the end).
  int64_t WaitForPipeBytes();

  bool FPipe = false;
  bool FAwaitWriter = false;
  std::function<bool()> FWaitCancel;
};

// Writes line `index` of a list being rebuilt into `line`, which may still hold an earlier text.
using TLineBuilder = std::function<void(int index, AnsiString& line)>;

// A list of text lines with nested update brackets.
class QUINDLE_HOST_EXPORT TStrings : public TPersistent {
 public:
  virtual int Count() const = 0;
  virtual AnsiString Get(int index) const = 0;
  virtual int Add(const AnsiString& s) = 0;
  virtual void Clear() = 0;
  // Makes room for `capacity` lines before they are added; a list that keeps no room ignores it.
  virtual void SetCapacity(int capacity) { (void)capacity; }
  // Replaces every line with `count` lines, line i written by `build`. This form clears the list,
  // makes room and adds each line; a list that holds its own strings may write the lines into
  // them instead. With `concurrent`, `build` may run for different lines on several threads at
  // once (it must then touch nothing but its own line) and a long list may be built in parts side
  // by side; this form builds in order all the same. When `build` or an Add raises, the lines
  // before the failed one stay and the exception passes on.
  virtual void Rebuild(int count, const TLineBuilder& build, bool concurrent = false);

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }
  AnsiString operator[](int index) const { return Get(index); }

 protected:
  virtual void SetUpdateState(bool updating) { (void)updating; }

 private:
  int FUpdateCount = 0;
};

class QUINDLE_HOST_EXPORT TStringList : public TStrings {
 public:
  int Count() const override { return static_cast<int>(FItems.size()); }
  AnsiString Get(int index) const override { return FItems.at(index); }
  int Add(const AnsiString& s) override;
  void Clear() override { FItems.clear(); }
  void SetCapacity(int capacity) override;
  // Writes the lines into the list's own strings: room for all of them is made once, and the
  // strings of the lines already there are written over, so that a list rebuilt to a similar
  // size allocates nothing. A long concurrent rebuild runs on a few threads, which take the
  // fresh memory of the new lines side by side.
  void Rebuild(int count, const TLineBuilder& build, bool concurrent = false) override;
  const std::vector<AnsiString>& Items() const { return FItems; }

 private:
  std::vector<AnsiString> FItems;
};

}  // namespace quindle::host
