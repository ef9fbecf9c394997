// SPDX-License-Identifier: MIT
// Safe replacement of a file's content through a temporary file, on the POSIX file system.
#include "host/FileReplace.h"

#include "host/Faults.h"
#include "host/Processors.h"
#include "host/System.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quindle::host {

namespace {

std::string Reason(int error) { return std::strerror(error); }

[[noreturn]] void RaiseWrite(const std::string& fileName, int error) {
  throw EWriteError("Cannot write file \"" + fileName + "\". " + Reason(error));
}

[[noreturn]] void RaiseStopped(const std::string& fileName) {
  throw EAbort("Writing file \"" + fileName + "\" was cancelled");
}

constexpr size_t kPiece = 32 * 1024;
constexpr int64_t kWindow = 8 * 1024 * 1024;

// How far a write has come and whom to tell: a progress that answers false stops it.
struct TWriteState {
  const TWriteProgress* Progress = nullptr;
  size_t Written = 0;
  bool Stopped = false;
};

// Writes all bytes, as far as an armed write fault lets them through (a spent budget fails every
// later write, as a full disk would); answers 0 or the error (ECANCELED when the progress stopped
// it). The bytes go in pieces of 32 KiB: the kernel gives the new file page-cache folios of about
// the write's size, and folios up to 32 KiB come from the processors' lists of pages freed a
// moment ago, where larger ones are cut from long-free blocks. On a virtual machine those may
// have been handed back to the host, and taking them again costs far more than the copy itself
// (a 1 GiB save in 128 KiB pieces was measured at up to 3 s against 0.4 s).
int WriteAll(int fd, const unsigned char* data, size_t size, TWriteState& state) {
  int64_t& budget = HostFaults().FailFileWriteAfter;
  while (size > 0) {
    size_t chunk = std::min(size, kPiece);
    if (budget >= 0) chunk = std::min<size_t>(chunk, static_cast<size_t>(budget));
    if (chunk == 0) return ENOSPC;
    const ssize_t written = ::write(fd, data, chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (budget >= 0) budget -= written;
    data += written;
    size -= static_cast<size_t>(written);
    state.Written += static_cast<size_t>(written);
    if (state.Progress != nullptr && !(*state.Progress)(state.Written)) {
      state.Stopped = true;
      return ECANCELED;
    }
  }
  return 0;
}

// Takes the write-back of each finished window off the writing thread: helper threads start it
// and wait for it, so that the writes go on while the disk takes the windows before them, and the
// final fsync finds little left to do. At most kInFlight windows are handed over and not yet
// written back, so dirty pages never pile up. The first failure the kernel reports is the
// save's, since it is reported once only; a system without the call flushes nothing early, and
// without helper threads (a single processor, or none could be started) the writing thread
// flushes each window itself.
class TFlushBehind {
 public:
  static constexpr unsigned kHelpers = 4;
  static constexpr int64_t kInFlight = 16;

  explicit TFlushBehind(int fd) : FFd(fd) {}
  // A write that failed or was stopped leaves what is still waiting unflushed.
  ~TFlushBehind() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FOff = true;
    }
    Finish();
  }
  TFlushBehind(const TFlushBehind&) = delete;
  TFlushBehind& operator=(const TFlushBehind&) = delete;

  // Hands over the written window [at, at + length); answers the first failure so far, or 0.
  int Hand(int64_t at, int64_t length) {
    std::unique_lock<std::mutex> lock(FMutex);
    if (FError != 0 || FOff) return FError;
    if (FHelpers.empty() && !FStarted) Start();
    if (FHelpers.empty()) {
      lock.unlock();
      Flush(at, length);
      lock.lock();
      return FError;
    }
    FWindowDone.wait(lock, [this] { return FPending < kInFlight || FError != 0; });
    if (FError != 0 || FOff) return FError;
    FQueue.push_back({at, length});
    ++FPending;
    FWindowReady.notify_one();
    return 0;
  }

  // Lets the helpers write back what was handed over, ends them, and answers the first failure.
  int Finish() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FEnd = true;
    }
    FWindowReady.notify_all();
    for (std::thread& helper : FHelpers) helper.join();
    FHelpers.clear();
    return FError;
  }

 private:
  struct TWindow {
    int64_t At, Length;
  };

  void Start() {
    FStarted = true;
    try {
      const unsigned helpers = std::min(kHelpers, UsableProcessors() - 1);
      FHelpers.reserve(helpers);
      for (unsigned t = 0; t < helpers; ++t) FHelpers.emplace_back([this] { Work(); });
    } catch (const std::exception&) {
      // fewer helpers, or none: then the writing thread flushes each window itself
    }
  }

  void Work() {
    std::unique_lock<std::mutex> lock(FMutex);
    for (;;) {
      FWindowReady.wait(lock, [this] { return FEnd || !FQueue.empty(); });
      if (FQueue.empty()) return;
      const TWindow window = FQueue.front();
      FQueue.pop_front();
      if (FError == 0 && !FOff) {
        lock.unlock();
        Flush(window.At, window.Length);
        lock.lock();
      }
      --FPending;
      FWindowDone.notify_all();
    }
  }

  void Flush(int64_t at, int64_t length) {
#ifdef __linux__
    if (::sync_file_range(FFd, at, length, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                               SYNC_FILE_RANGE_WAIT_AFTER) == 0)
      return;
    const int error = errno;
    std::lock_guard<std::mutex> lock(FMutex);
    if (error == ENOSYS || error == EINVAL || error == EOPNOTSUPP)
      FOff = true;
    else if (FError == 0)
      FError = error;
#else
    (void)at;
    (void)length;
    std::lock_guard<std::mutex> lock(FMutex);
    FOff = true;
#endif
  }

  const int FFd;
  std::mutex FMutex;
  std::condition_variable FWindowReady, FWindowDone;
  std::deque<TWindow> FQueue;
  int64_t FPending = 0;
  int FError = 0;
  bool FOff = false, FEnd = false, FStarted = false;
  std::vector<std::thread> FHelpers;
};

// Takes the file's blocks for all of its size before the bytes come, so that the write-back
// only fills them in, and a disk too full for the file fails the save before anything is
// written. A file system that cannot reserve blocks just writes.
int ReserveBlocks(int fd, size_t size) {
#ifdef __linux__
  if (size == 0 || ::fallocate(fd, 0, 0, static_cast<off_t>(size)) == 0) return 0;
  const int error = errno;
  return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO ? error : 0;
#else
  (void)fd;
  (void)size;
  return 0;
#endif
}

// Writes the temporary file window by window, each full window flushed behind the writes.
int WriteAndFlushBehind(int fd, const unsigned char* data, size_t size, TWriteState& state) {
  TFlushBehind flush(fd);
  for (int64_t done = 0; done < static_cast<int64_t>(size);) {
    const int64_t window = std::min<int64_t>(kWindow, static_cast<int64_t>(size) - done);
    int error = WriteAll(fd, data + done, static_cast<size_t>(window), state);
    if (error == 0 && window == kWindow) error = flush.Hand(done, window);
    if (error != 0) return error;
    done += window;
  }
  return flush.Finish();
}

// The file that a name stands for, following symbolic links, so that the link itself survives.
std::string ResolvedTarget(const std::string& fileName) {
  struct stat link {};
  if (::lstat(fileName.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return fileName;
  std::vector<char> resolved(PATH_MAX + 1);
  if (::realpath(fileName.c_str(), resolved.data()) == nullptr) return fileName;  // a dangling link
  return resolved.data();
}

void WriteInPlace(const std::string& fileName, const unsigned char* data, size_t size, TWriteState& state) {
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw EFCreateError("Cannot create file \"" + fileName + "\". " + Reason(errno));
  const int error = WriteAll(fd, data, size, state);
  const int closeError = ::close(fd) == 0 ? 0 : errno;
  if (state.Stopped) RaiseStopped(fileName);
  if (error != 0) RaiseWrite(fileName, error);
  if (closeError != 0) RaiseWrite(fileName, closeError);
}

mode_t DefaultFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes the rename itself durable; a file system that cannot flush a directory loses nothing
// by it, so a failure here is not reported.
void FlushDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The temporary files of saves to `base` are named "." + base + ".quindle-save-" and six
// characters that mkstemp draws from letters and digits; a base too long for that to fit into a
// file name is cut short.
std::string TemporaryPrefix(const std::string& base) {
  constexpr size_t kNameMax = 255;
  constexpr size_t kAround = std::char_traits<char>::length("..quindle-save-XXXXXX");
  return "." + base.substr(0, kNameMax - kAround) + ".quindle-save-";
}

bool IsTemporaryOf(const char* name, const std::string& prefix) {
  const size_t length = std::strlen(name);
  if (length != prefix.size() + 6 || std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return false;
  return std::all_of(name + prefix.size(), name + length, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Removes what killed saves to the same target left behind. A saving process holds a lock on its
// temporary file until the rename, and the system drops it when the process dies however it
// dies, so a file whose lock can be taken belongs to no save still running. Only regular files of
// this user, with no other name, that still stand under the name when it is removed are touched;
// anything else under a matching name is left alone. Nothing here fails the save.
void RemoveStaleTemporaries(const std::string& directory, const std::string& base) {
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return;
  const int dir = ::dirfd(listing);
  const std::string prefix = TemporaryPrefix(base);
  const uid_t user = ::geteuid();
  auto isCandidate = [user](const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_uid == user && info.st_nlink == 1;
  };
  while (const dirent* entry = ::readdir(listing)) {
    if (!IsTemporaryOf(entry->d_name, prefix)) continue;
    struct stat named {};
    if (::fstatat(dir, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !isCandidate(named)) continue;
    const int fd = ::openat(dir, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    const bool same = ::fstat(fd, &opened) == 0 && isCandidate(opened) && opened.st_dev == named.st_dev &&
                      opened.st_ino == named.st_ino;
    if (same && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat now {};
      if (::fstatat(dir, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == opened.st_dev &&
          now.st_ino == opened.st_ino)
        ::unlinkat(dir, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(listing);
}

}  // namespace

void ReplaceFileContent(const std::string& fileName, const void* data, size_t size) {
  ReplaceFileContent(fileName, data, size, TWriteProgress());
}

void ReplaceFileContent(const std::string& fileName, const void* data, size_t size, const TWriteProgress& progress) {
  TWriteState state;
  if (progress) state.Progress = &progress;
  const auto* bytes = static_cast<const unsigned char*>(data);
  const std::string target = ResolvedTarget(fileName);

  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    WriteInPlace(target, bytes, size, state);
    return;
  }
  // The rename would replace a file that its owner made read-only; refuse it as opening the
  // file for writing would.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    throw EFCreateError("Cannot create file \"" + fileName + "\". " + Reason(errno));
  const mode_t mode = exists ? (existing.st_mode & 0777) : DefaultFileMode();

  const size_t slash = target.find_last_of('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string directory = DirectoryOf(target);
  RemoveStaleTemporaries(directory, base);
  std::string temporary = directory + "/" + TemporaryPrefix(base) + "XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) throw EFCreateError("Cannot create file \"" + fileName + "\". " + Reason(errno));
  // The lock marks the file as a save in progress until after the rename; a second descriptor of
  // the same open file keeps it while the first is closed and its error checked. A file system
  // without locks only means that a file left by a kill stays.
  ::flock(fd, LOCK_EX | LOCK_NB);
  const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);

  int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
  if (error == 0) error = ReserveBlocks(fd, size);
  if (error == 0) error = WriteAndFlushBehind(fd, bytes, size, state);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) {
    if (HostFaults().FailRename) {
      error = EIO;
    } else if (::rename(temporary.c_str(), target.c_str()) != 0) {
      error = errno;
    }
  }
  if (error != 0) ::unlink(temporary.c_str());
  if (lock >= 0) ::close(lock);
  if (state.Stopped) RaiseStopped(fileName);
  if (error != 0) RaiseWrite(fileName, error);
  FlushDirectory(directory);
}

}  // namespace quindle::host
