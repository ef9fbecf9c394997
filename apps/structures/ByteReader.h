// SPDX-License-Identifier: MIT
// Where the parser gets its bytes: any source that can read n bytes at a 64-bit offset and tell
// its size. A reader over memory and one over an open file come with the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quindle::structures {

/// Random access to the bytes that a definition is applied to.
class TByteReader {
 public:
  virtual ~TByteReader() = default;
  /// The number of bytes there are.
  virtual uint64_t Size() const = 0;
  /// Copies count bytes from offset into dest; the range lies within Size(). Throws TStructureError on failure.
  virtual void Read(uint64_t offset, size_t count, uint8_t* dest) const = 0;
};

/// A reader over bytes in memory, which it does not own.
class TMemoryReader : public TByteReader {
 public:
  /// Reads the size bytes at data; they must outlive the reader.
  TMemoryReader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  /// Reads the bytes of the vector; it must outlive the reader and keep its size.
  explicit TMemoryReader(const std::vector<uint8_t>& bytes) : FData(bytes.data()), FSize(bytes.size()) {}
  /// The number of bytes.
  uint64_t Size() const override { return FSize; }
  /// Copies from memory.
  void Read(uint64_t offset, size_t count, uint8_t* dest) const override;

 private:
  const uint8_t* FData;
  size_t FSize;
};

/// A reader over a file opened read-only; the size is the file's when it was opened.
class TFileReader : public TByteReader {
 public:
  /// Opens the file; throws TStructureError naming it when it cannot.
  explicit TFileReader(const std::string& fileName);
  ~TFileReader() override;
  TFileReader(const TFileReader&) = delete;
  TFileReader& operator=(const TFileReader&) = delete;
  /// The file's size.
  uint64_t Size() const override { return FSize; }
  /// Reads with pread; a file that shrank meanwhile is an error.
  void Read(uint64_t offset, size_t count, uint8_t* dest) const override;

 private:
  std::string FName;
  int FHandle = -1;
  uint64_t FSize = 0;
};

}  // namespace quindle::structures
