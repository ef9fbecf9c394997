// SPDX-License-Identifier: MIT
// Positioned reads of a file with pread, the identity of a file from stat.
#include "host/FileSource.h"

#include "host/Faults.h"
#include "host/System.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace quindle::host {

namespace {

// The constructor and Changed both fill their identities here, so the two can be compared field by
// field. The nanoseconds let two writes within the same second be told apart where the file system
// records them.
TFileIdentity IdentityOf(const struct stat& info) {
  TFileIdentity identity;
  identity.Size = static_cast<uint64_t>(info.st_size);
  identity.ModifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
  identity.ModifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
  identity.Inode = static_cast<uint64_t>(info.st_ino);
  identity.Device = static_cast<uint64_t>(info.st_dev);
  return identity;
}

// Readers on several threads may share one source; the armed failure counts them one at a time.
bool PositionedReadFails() {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  return THostFaults::Trip(HostFaults().FailPositionedRead);
}

[[noreturn]] void RaiseOpen(const std::string& fileName, const std::string& reason) {
  throw EFOpenError("Cannot open file \"" + fileName + "\". " + reason);
}

}  // namespace

TFileSource::TFileSource(const std::string& fileName) : FName(fileName) {
  // Opened without waiting, so that a named pipe cannot hang the caller before it is refused.
  FHandle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // strerror must see errno before any other call can overwrite it.
  if (FHandle < 0) RaiseOpen(fileName, std::strerror(errno));
  // fstat asks about the open handle, not the name, so the checks and the recorded identity
  // concern the file that was really opened, even if the name is given to another file meanwhile.
  struct stat info {};
  std::string refusal;
  if (::fstat(FHandle, &info) != 0)
    refusal = std::strerror(errno);
  else if (S_ISDIR(info.st_mode))
    refusal = std::strerror(EISDIR);
  else if (!S_ISREG(info.st_mode))
    refusal = "It is not a regular file";
  if (!refusal.empty()) {
    ::close(FHandle);
    // A constructor that throws gets no destructor call, so the handle has to be closed here by
    // hand.
    FHandle = -1;
    RaiseOpen(fileName, refusal);
  }
  FIdentity = IdentityOf(info);
}

TFileSource::~TFileSource() {
  if (FHandle >= 0) ::close(FHandle);
}

// Loops because pread may return fewer bytes than asked: for 100 bytes of which 60 arrive, the
// next round asks for 40 at offset + 60. A count of 0 returns without touching the file.
void TFileSource::ReadAt(uint64_t offset, void* buffer, size_t count) const {
  auto* bytes = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    if (PositionedReadFails())
      throw EReadError("Cannot read file \"" + FName + "\". " + std::strerror(EIO));
    const ssize_t n = ::pread(FHandle, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    // A signal interrupted the call before any byte arrived; done is unchanged, so the same range
    // is asked for again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EReadError("Cannot read file \"" + FName + "\". " + std::strerror(errno));
    struct stat now {};
    // Here pread returned 0, the end of the file. The current size serves only the message; if it
    // cannot be read, the place where reading stopped stands in for it.
    const uint64_t size = ::fstat(FHandle, &now) == 0 ? static_cast<uint64_t>(now.st_size) : offset + done;
    throw EReadError("Cannot read file \"" + FName + "\". It was cut to " + std::to_string(size) +
                     " bytes since it was opened with " + std::to_string(FIdentity.Size) + " bytes");
  }
}

// Looks the name up again instead of asking the open handle, which would go on describing the old
// file after a replacement. A name that cannot be examined counts as changed.
bool TFileSource::Changed() const {
  struct stat info {};
  if (::stat(FName.c_str(), &info) != 0) return true;
  return IdentityOf(info) != FIdentity;
}

}  // namespace quindle::host
