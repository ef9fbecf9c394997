// SPDX-License-Identifier: MIT
// Replacing the content of a file so that a failure part way loses nothing: the bytes go to a
// temporary file beside the target, reach the disk, and only then take the target's place.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace quindle::host {

// Writes size bytes from data as the whole content of the file. A regular file (or a new one)
// is written through a temporary file in the same directory that is flushed and renamed over
// it; an existing file keeps its owner, group, permission bits and extended attributes (access
// control lists among them), a new one gets the default ones. Any failure leaves the old file as
// it was and removes the temporary file; one that finds no room for the temporary file says so
// ("Not enough room for the temporary copy of ..."). The temporary file of a save that was
// killed (".NAME.quindle-save-XXXXXX", marked as a save's own by an extended attribute) is
// removed by the next save to the same target; a file of that name without the mark stays.
//
// An existing file is written in place, in its own inode, where a new file could not take its
// place unchanged: when it has several names (hard links, which all see the new content), and
// when the saver may not give a new file its owner, group or attributes (not root and not its
// owner). Such a write reserves the room for the new content first, so that a full disk fails it
// before any byte changes; once bytes go in it runs to its end, since a stop part way would leave
// neither the old content nor the new one. A target that is not a regular file (a device, a pipe)
// is written in place too. A symbolic link is followed and stays a link; a dangling one gets the
// file it names created (a relative target counts from the link's folder). Raises EFCreateError
// when no file can be created or the existing one may not be written, and EWriteError when
// writing, flushing or renaming fails; each message names the file and the reason.
void ReplaceFileContent(const std::string& fileName, const void* data, size_t size);

// Told how many bytes have been written so far, after each piece; false stops the write.
using TWriteProgress = std::function<bool(size_t written)>;

// ReplaceFileContent that reports its progress as it goes. When progress answers false the
// temporary file is removed, the old file stays as it was, and EAbort is raised; a device or a
// pipe keeps what reached it by then. A regular file written in place is told its progress
// (first with 0) but heeds a stop only before its first byte.
void ReplaceFileContent(const std::string& fileName, const void* data, size_t size, const TWriteProgress& progress);

}  // namespace quindle::host
