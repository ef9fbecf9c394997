// SPDX-License-Identifier: MIT
// The memory and file readers.
#include "ByteReader.h"

#include "StructureError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quindle::structures {

// Copies requested byte ranges out of memory or a regular file and reports failures as
// TStructureError. Both readers take absolute offsets and keep no position between calls.
void TMemoryReader::Read(uint64_t offset, size_t count, uint8_t* dest) const {
  // Comparing with the bytes left avoids overflow in offset + count: with FSize 10, offset 8 and
  // count 3, 3 > 2 throws.
  if (offset > FSize || count > FSize - offset) throw TStructureError("read past the end of the data");
  if (count > 0) std::memcpy(dest, FData + offset, count);
}

TFileReader::TFileReader(const std::string& fileName) : FName(fileName) {
  FHandle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (FHandle < 0) throw TStructureError("cannot open '" + fileName + "': " + std::strerror(errno));
  struct stat info {};
  // A throwing constructor runs no destructor, so the handle is closed before the throw.
  if (::fstat(FHandle, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(FHandle);
    throw TStructureError("cannot read '" + fileName + "': not a regular file");
  }
  FSize = static_cast<uint64_t>(info.st_size);
}

TFileReader::~TFileReader() { ::close(FHandle); }

void TFileReader::Read(uint64_t offset, size_t count, uint8_t* dest) const {
  while (count > 0) {
    // pread may deliver fewer bytes than asked, so the loop continues after them.
    const ssize_t n = ::pread(FHandle, dest, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw TStructureError("cannot read '" + FName + "': " + std::strerror(errno));
    if (n == 0) throw TStructureError("cannot read '" + FName + "': the file shrank while it was read");
    dest += n;
    offset += static_cast<uint64_t>(n);
    count -= static_cast<size_t>(n);
  }
}

}  // namespace quindle::structures
