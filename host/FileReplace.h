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
// it; an existing file keeps its permission bits, a new one gets the default ones. Any failure
// leaves the old file as it was and removes the temporary file; the temporary file of a save
// that was killed (".NAME.quindle-save-XXXXXX") is removed by the next save to the same target.
// A target that is not a regular file (a device, a pipe) is written in place. A symbolic link is
// followed and stays a link. Raises EFCreateError when no file can be created or the existing one
// may not be written, and EWriteError when writing, flushing or renaming fails; each message
// names the file and the reason.
void ReplaceFileContent(const std::string& fileName, const void* data, size_t size);

// Told how many bytes have been written so far, after each piece; false stops the write.
using TWriteProgress = std::function<bool(size_t written)>;

// ReplaceFileContent that reports its progress as it goes. When progress answers false the
// temporary file is removed, the old file stays as it was, and EAbort is raised; a target that is
// written in place (a device, a pipe) keeps what reached it by then.
void ReplaceFileContent(const std::string& fileName, const void* data, size_t size, const TWriteProgress& progress);

}  // namespace quindle::host
