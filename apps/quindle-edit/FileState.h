// SPDX-License-Identifier: MIT
// What quindle-edit knows of the file a document came from: whether it is a file or a stream,
// whether it may be written, and its size, modification time and mode bits as they were at the
// open or the last save, to tell a change on the disk before a save overwrites it.
#pragma once

#include "Quindle/Quindle.h"

#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <optional>

// The file's state on the disk at one moment.
struct TFileStamp {
  int64_t Size = 0;
  int64_t ModifiedNs = 0;  // modification time in nanoseconds
  mode_t Mode = 0;         // permission bits only
  bool Regular = true;     // a regular file, not a pipe, FIFO or device
  friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

// The stamp of the file as it is now; empty when it does not exist (or cannot be examined).
std::optional<TFileStamp> StampOf(const QString& fileName);

// Whether the document from the file should open read-only: this process may not write it, its
// file system is mounted read-only, or it has no write permission bit at all (which the super-user
// would otherwise override without a word).
bool IsReadOnlyFile(const QString& fileName);

// The file name a command-line argument stands for: "-" is standard input.
QString SourceFileName(const QString& argument);

// A source that is read as a stream, to its end, and cannot be saved back to: standard input
// (whatever it is redirected from), a pipe, a FIFO, a device.
bool IsStreamSource(const QString& fileName);

// How a file changed on the disk since the stamp was taken, as a sentence for a question; empty
// when it did not change. Pass now as StampOf gives it.
QString DescribeChange(const QString& shownName, const TFileStamp& then, const std::optional<TFileStamp>& now);

// Gives the file back the mode bits it had when the stamp was taken, if a save through a new
// file (one that replaced or recreated it) left others. False when that fails.
bool RestoreMode(const QString& fileName, const TFileStamp& then);
