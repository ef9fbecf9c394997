// Safe replacement of a file's content through a temporary file, on the POSIX file system.
#include "host/FileReplace.h"

#include "host/Faults.h"
#include "host/System.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quindle::host {

namespace {

std::string Reason(int error) { return std::strerror(error); }

[[noreturn]] void RaiseWrite(const std::string& fileName, int error) {
  throw EWriteError("Cannot write file \"" + fileName + "\". " + Reason(error));
}

// Writes all bytes, as far as an armed write fault lets them through (a spent budget fails every
// later write, as a full disk would); answers 0 or the error.
int WriteAll(int fd, const unsigned char* data, size_t size) {
  int64_t& budget = HostFaults().FailFileWriteAfter;
  while (size > 0) {
    const size_t chunk = budget < 0 ? size : std::min<size_t>(size, static_cast<size_t>(budget));
    if (chunk == 0) return ENOSPC;
    const ssize_t written = ::write(fd, data, chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (budget >= 0) budget -= written;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

// The file that a name stands for, following symbolic links, so that the link itself survives.
std::string ResolvedTarget(const std::string& fileName) {
  struct stat link {};
  if (::lstat(fileName.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return fileName;
  std::vector<char> resolved(PATH_MAX + 1);
  if (::realpath(fileName.c_str(), resolved.data()) == nullptr) return fileName;  // a dangling link
  return resolved.data();
}

void WriteInPlace(const std::string& fileName, const unsigned char* data, size_t size) {
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw EFCreateError("Cannot create file \"" + fileName + "\". " + Reason(errno));
  const int error = WriteAll(fd, data, size);
  const int closeError = ::close(fd) == 0 ? 0 : errno;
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

}  // namespace

void ReplaceFileContent(const std::string& fileName, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  const std::string target = ResolvedTarget(fileName);

  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    WriteInPlace(target, bytes, size);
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
  std::string temporary = directory + "/." + base + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) throw EFCreateError("Cannot create file \"" + fileName + "\". " + Reason(errno));

  int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
  if (error == 0) error = WriteAll(fd, bytes, size);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) {
    if (HostFaults().FailRename) {
      error = EIO;
    } else if (::rename(temporary.c_str(), target.c_str()) != 0) {
      error = errno;
    }
  }
  if (error != 0) {
    ::unlink(temporary.c_str());
    RaiseWrite(fileName, error);
  }
  FlushDirectory(directory);
}

}  // namespace quindle::host
