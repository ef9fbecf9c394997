// SPDX-License-Identifier: MIT
// Safe replacement of a file's content through a temporary file, on the POSIX file system.
#include "host/FileReplace.h"

#include "host/Faults.h"
#include "host/Processors.h"
#include "host/System.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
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
// written. A file system that cannot reserve blocks just writes. With keepSize the file's size
// stays as it is until the bytes come.
int ReserveBlocks(int fd, size_t size, bool keepSize = false) {
#ifdef __linux__
  if (size == 0 || ::fallocate(fd, keepSize ? FALLOC_FL_KEEP_SIZE : 0, 0, static_cast<off_t>(size)) == 0) return 0;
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

// A descriptor that closes itself; Close answers the error of closing.
class TFd {
 public:
  explicit TFd(int fd = -1) : FFd(fd) {}
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;

  int Get() const { return FFd; }
  void Reset(int fd) {
    if (FFd >= 0) ::close(FFd);
    FFd = fd;
  }
  int Close() {
    if (FFd < 0) return 0;
    const int result = ::close(FFd) == 0 ? 0 : errno;
    FFd = -1;
    return result;
  }

 private:
  int FFd;
};

struct TDirCloser {
  void operator()(DIR* listing) const { ::closedir(listing); }
};
using TDirHandle = std::unique_ptr<DIR, TDirCloser>;

// The extended attribute that marks a save's temporary file. It is set before the file has a
// name, so a file under a temporary name without it was made by someone else.
constexpr const char* kMarker = "user.quindle.save";

constexpr int kMaxLinkHops = 40;

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file that a name stands for, following symbolic links, so that the link itself survives. A
// dangling link stands for the file it names, which the save creates; a relative target counts
// from the folder of the link that holds it.
std::string ResolvedTarget(const std::string& fileName) {
  struct stat link {};
  if (::lstat(fileName.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return fileName;
  std::vector<char> resolved(PATH_MAX + 1);
  if (::realpath(fileName.c_str(), resolved.data()) != nullptr) return resolved.data();
  std::string name = fileName;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    if (::lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return name;
    const ssize_t length = ::readlink(name.c_str(), resolved.data(), resolved.size() - 1);
    if (length <= 0) return name;
    const std::string target(resolved.data(), static_cast<size_t>(length));
    name = target.front() == '/' ? target : DirectoryOf(name) + "/" + target;
  }
  return name;  // a loop: creating the file fails with the system's reason
}

// Writes a file that keeps its place: a device, a pipe, a new file behind nothing else.
void WriteInPlace(const std::string& fileName, const unsigned char* data, size_t size, TWriteState& state) {
  TFd fd(::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.Get() < 0) throw EFCreateError("Cannot create file \"" + fileName + "\". " + Reason(errno));
  const int error = WriteAll(fd.Get(), data, size, state);
  const int closeError = fd.Close();
  if (state.Stopped) RaiseStopped(fileName);
  if (error != 0) RaiseWrite(fileName, error);
  if (closeError != 0) RaiseWrite(fileName, closeError);
}

// Overwrites an existing regular file in its own inode, so that its owner, group, mode,
// attributes and other names stay. Its blocks are reserved first, so that a disk too full for
// the new content fails before any byte changes; once bytes go in, the write goes to its end,
// since a stop part way would leave a file that is neither old nor new.
void OverwriteRegularFile(const std::string& target, const std::string& fileName, const unsigned char* data, size_t size,
                          TWriteState& state) {
  TFd fd(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (fd.Get() < 0) throw EFCreateError("Cannot create file \"" + fileName + "\". " + Reason(errno));
  if (state.Progress != nullptr && !(*state.Progress)(0)) RaiseStopped(fileName);
  int error = ReserveBlocks(fd.Get(), size, true);
  if (error != 0) RaiseWrite(fileName, error);
  const TWriteProgress* told = state.Progress;
  const TWriteProgress heard = [told](size_t written) {
    (*told)(written);
    return true;
  };
  if (told != nullptr) state.Progress = &heard;
  error = WriteAll(fd.Get(), data, size, state);
  state.Progress = told;
  if (error == 0 && ::ftruncate(fd.Get(), static_cast<off_t>(size)) != 0) error = errno;
  if (error == 0 && ::fsync(fd.Get()) != 0) error = errno;
  const int closeError = fd.Close();
  if (error != 0) RaiseWrite(fileName, error);
  if (closeError != 0) RaiseWrite(fileName, closeError);
}

mode_t DefaultFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Makes the rename itself durable; a file system that cannot flush a directory loses nothing
// by it, so a failure here is not reported.
void FlushDirectory(const std::string& directory) {
  TFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Get() >= 0) ::fsync(fd.Get());
}

// The temporary files of saves to `base` are named "." + base + ".quindle-save-" and six
// letters and digits; a base too long for that to fit into a file name is cut short.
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

bool IsMarked(int fd) { return ::fgetxattr(fd, kMarker, nullptr, 0) >= 0; }

// Removes what killed saves to the same target left behind. A saving process holds a lock on its
// temporary file until the rename, and the system drops it when the process dies however it
// dies, so a file whose lock can be taken belongs to no save still running. Only regular files of
// this user that carry the saver's mark, with no other name, that still stand under the name when
// it is removed are touched; anything else under a matching name is left alone. Nothing here fails
// the save.
void RemoveStaleTemporaries(const std::string& directory, const std::string& base) {
  const std::string prefix = TemporaryPrefix(base);
  const uid_t user = ::geteuid();
  TDirHandle listing(::opendir(directory.c_str()));
  if (!listing) return;
  const int dir = ::dirfd(listing.get());
  auto isCandidate = [user](const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_uid == user && info.st_nlink == 1;
  };
  while (const dirent* entry = ::readdir(listing.get())) {
    if (!IsTemporaryOf(entry->d_name, prefix)) continue;
    struct stat named {};
    if (::fstatat(dir, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !isCandidate(named)) continue;
    const TFd fd(::openat(dir, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) continue;
    struct stat opened {};
    const bool same = ::fstat(fd.Get(), &opened) == 0 && isCandidate(opened) && opened.st_dev == named.st_dev &&
                      opened.st_ino == named.st_ino;
    if (!same || !IsMarked(fd.Get()) || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) continue;
    struct stat now {};
    if (::fstatat(dir, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == opened.st_dev &&
        now.st_ino == opened.st_ino)
      ::unlinkat(dir, entry->d_name, 0);
  }
}

std::string RandomSuffix() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    std::random_device device;
    for (unsigned char& r : random) r = static_cast<unsigned char>(device());
  }
  std::string suffix;
  for (const unsigned char r : random) suffix += kAlphabet[r % (sizeof kAlphabet - 1)];
  return suffix;
}

// Gives a new unnamed file a free name under the prefix; answers 0 or the error.
int NameUnnamedFile(int fd, const std::string& prefix, std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = prefix + RandomSuffix();
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno == EEXIST) continue;
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// A save's temporary file in the target's folder: marked and locked before it has a name, so
// that a kill at any moment leaves either nothing or a file the next save knows as its own.
// Unless Keep is called, it is removed when the object goes.
class TTemporaryFile {
 public:
  TTemporaryFile(const std::string& directory, const std::string& base) {
    const std::string prefix = directory + "/" + TemporaryPrefix(base);
#ifdef O_TMPFILE
    FFd.Reset(::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (FFd.Get() >= 0) {
      Prepare();
      FError = NameUnnamedFile(FFd.Get(), prefix, FPath);
      if (FError == 0) {
        FNamed = true;
        return;
      }
      FFd.Reset(-1);
      if (FError == ENOSPC || FError == EDQUOT) return;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      FError = errno;
      return;
    }
    FError = 0;
#endif
    // No unnamed files here: the mark comes a moment after the name.
    FPath = prefix + "XXXXXX";
    FFd.Reset(::mkostemp(FPath.data(), O_CLOEXEC));
    if (FFd.Get() < 0) {
      FError = errno;
      return;
    }
    FNamed = true;
    Prepare();
  }
  ~TTemporaryFile() {
    if (FNamed) ::unlink(FPath.c_str());
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  // 0, or why the file could not be made.
  int Error() const { return FError; }
  int Fd() const { return FFd.Get(); }
  const std::string& Path() const { return FPath; }
  // Closes the writing descriptor; the lock stays until the object goes.
  int Close() { return FFd.Close(); }
  // The file now stands under another name: nothing to remove, and the mark goes.
  void Keep() {
    FNamed = false;
    if (FLock.Get() >= 0) ::fremovexattr(FLock.Get(), kMarker);
  }

 private:
  // The mark, and the lock that says a save is in progress until after the rename; a second
  // descriptor of the same open file keeps it while the first is closed and its error checked.
  // A file system without attributes or locks only means that a file left by a kill stays.
  void Prepare() {
    ::fsetxattr(FFd.Get(), kMarker, "1", 1, 0);
    ::flock(FFd.Get(), LOCK_EX | LOCK_NB);
    FLock.Reset(::fcntl(FFd.Get(), F_DUPFD_CLOEXEC, 0));
  }

  TFd FFd, FLock;
  std::string FPath;
  int FError = 0;
  bool FNamed = false;
};

// What of the old file a new one has to carry besides its bytes: owner, group and extended
// attributes (access lists among them). Answers false when the saver may not set one of them.
bool CarryOver(int fd, const std::string& target, const struct stat& existing) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  if ((now.st_uid != existing.st_uid || now.st_gid != existing.st_gid) &&
      ::fchown(fd, existing.st_uid, existing.st_gid) != 0)
    return false;
  if (::fchmod(fd, existing.st_mode & 0777) != 0) return false;
  const ssize_t length = ::llistxattr(target.c_str(), nullptr, 0);
  if (length < 0) return errno == ENOTSUP;
  std::vector<char> names(static_cast<size_t>(length));
  const ssize_t got = ::llistxattr(target.c_str(), names.data(), names.size());
  if (got < 0) return false;
  std::vector<char> value;
  for (size_t at = 0; at < static_cast<size_t>(got); at += std::strlen(names.data() + at) + 1) {
    const char* name = names.data() + at;
    if (std::strcmp(name, kMarker) == 0) continue;
    const ssize_t size = ::lgetxattr(target.c_str(), name, nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<size_t>(size));
    const ssize_t read = ::lgetxattr(target.c_str(), name, value.data(), value.size());
    if (read < 0 || ::fsetxattr(fd, name, value.data(), static_cast<size_t>(read), 0) != 0) return false;
  }
  return true;
}

bool IsNoRoom(int error) { return error == ENOSPC || error == EDQUOT; }

[[noreturn]] void RaiseNoRoom(const std::string& fileName, int error) {
  throw EWriteError("Cannot write file \"" + fileName + "\". Not enough room for the temporary copy of \"" + fileName +
                    "\" (" + Reason(error) + ")");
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
  // A file with other names keeps them: a rename would give only this one the new bytes.
  if (exists && existing.st_nlink > 1) {
    OverwriteRegularFile(target, fileName, bytes, size, state);
    return;
  }

  const size_t slash = target.find_last_of('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string directory = DirectoryOf(target);
  RemoveStaleTemporaries(directory, base);
  TTemporaryFile temporary(directory, base);
  if (IsNoRoom(temporary.Error())) RaiseNoRoom(fileName, temporary.Error());
  if (temporary.Error() != 0) throw EFCreateError("Cannot create file \"" + fileName + "\". " + Reason(temporary.Error()));
  const int fd = temporary.Fd();

  int error = 0;
  if (exists) {
    // A new file that could not be given the old one's owner, group or attributes would change
    // hands: the old file is written in place instead.
    if (!CarryOver(fd, target, existing)) {
      temporary.Close();
      OverwriteRegularFile(target, fileName, bytes, size, state);
      return;
    }
  } else if (::fchmod(fd, DefaultFileMode()) != 0) {
    error = errno;
  }
  if (error == 0) error = ReserveBlocks(fd, size);
  if (error == 0) error = WriteAndFlushBehind(fd, bytes, size, state);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  const int closeError = temporary.Close();
  if (error == 0) error = closeError;
  if (error == 0) {
    if (HostFaults().FailRename) {
      error = EIO;
    } else if (::rename(temporary.Path().c_str(), target.c_str()) != 0) {
      error = errno;
    } else {
      temporary.Keep();
    }
  }
  if (state.Stopped) RaiseStopped(fileName);
  if (IsNoRoom(error)) RaiseNoRoom(fileName, error);
  if (error != 0) RaiseWrite(fileName, error);
  FlushDirectory(directory);
}

}  // namespace quindle::host
