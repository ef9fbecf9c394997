// SPDX-License-Identifier: MIT
// File stamps, read-only detection and the change-on-disk check of quindle-edit, on POSIX.
#include "FileState.h"

#include <QFile>
#include <QObject>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads a file's size, modification time and mode through stat, and later compares them or puts
// the mode back. IsStreamSource and RestoreMode take a fresh stamp themselves, while
// DescribeChange compares two that its caller supplies. Nothing is kept between calls.
QByteArray Local(const QString& fileName) { return QFile::encodeName(fileName); }

}  // namespace

std::optional<TFileStamp> StampOf(const QString& fileName) {
  struct stat st {};
  if (::stat(Local(fileName).constData(), &st) != 0) return std::nullopt;
  TFileStamp stamp;
  stamp.Size = static_cast<int64_t>(st.st_size);
  // Whole seconds are scaled up before the fraction is added: 5 s and 250 ns become 5000000250.
  stamp.ModifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  // Drops the file type but keeps set-id and sticky bits: 0100644 becomes 0644.
  stamp.Mode = st.st_mode & 07777;
  stamp.Regular = S_ISREG(st.st_mode);
  return stamp;
}

bool IsReadOnlyFile(const QString& fileName) {
  const QByteArray name = Local(fileName);
  // Also EROFS for a read-only mount.
  if (::access(name.constData(), W_OK) != 0) return true;
  struct stat st {};
  return ::stat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

QString SourceFileName(const QString& argument) { return argument == QLatin1String("-") ? QStringLiteral("/dev/stdin") : argument; }

bool IsStreamSource(const QString& fileName) {
  if (fileName == QLatin1String("/dev/stdin")) return true;
  const std::optional<TFileStamp> stamp = StampOf(fileName);
  // A name that cannot be examined does not count as a stream.
  return stamp && !stamp->Regular;
}

QString DescribeChange(const QString& shownName, const TFileStamp& then, const std::optional<TFileStamp>& now) {
  if (!now) return QObject::tr("%1 was deleted since it was opened or last saved.").arg(shownName);
  // A change of the mode bits alone is not reported.
  if (now->Size != then.Size || now->ModifiedNs != then.ModifiedNs)
    return QObject::tr("%1 was changed on the disk since it was opened or last saved.").arg(shownName);
  return {};
}

bool RestoreMode(const QString& fileName, const TFileStamp& then) {
  const std::optional<TFileStamp> now = StampOf(fileName);
  // A file that is gone, is not regular or already has the mode needs no chmod, and that counts as
  // success.
  if (!now || !now->Regular || now->Mode == then.Mode) return true;
  return ::chmod(Local(fileName).constData(), then.Mode) == 0;
}
