// Opening and saving large files off the window's thread: a worker reads the file into a block
// of its own or writes the document's bytes through the safe replacement, while a progress
// dialog with Cancel keeps the window alive. The control is touched on the window's thread only.
#pragma once

#include "Quindle/Quindle.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QMainWindow;

// How far a worker has come, and whether it was asked to stop; shared by both threads.
struct TBackgroundProgress {
  std::atomic<int64_t> Done{0};
  std::atomic<int64_t> Total{-1};  // -1 while unknown (a size the source does not tell)
  std::atomic<bool> Cancel{false};
};

// Files above this many bytes are opened and saved in the background: 64 MiB. Tests lower it
// with QUINDLE_EDIT_BACKGROUND_FROM=BYTES and slow each piece down with
// QUINDLE_EDIT_BACKGROUND_PAUSE_MS=N, so that a person or a script can see and cancel it.
int64_t BackgroundThreshold();

// The worker's side, on any thread. Reads all of the file as the control's load reads it (the
// same size limit, a pipe or a device to its end) into a new block, reporting each piece; raises
// EAbort once Cancel is set, and the load's own errors as it does.
std::unique_ptr<quindle::TMemoryStream> ReadFileBlock(const std::string& fileName, TBackgroundProgress& progress);
// Writes the bytes as the whole content of the file as the control's save does, reporting each
// piece; once Cancel is set the old file stays as it was and EAbort is raised.
void WriteFileBlock(const std::string& fileName, const void* data, size_t size, TBackgroundProgress& progress);

enum class TBackground { NotNeeded, Done, Cancelled };

// Opens a regular file above the threshold in the background and hands its block to the
// control; NotNeeded for anything else, which the caller loads itself. Cancelled leaves the
// control as it was; a failure is raised as the control's load raises it.
TBackground LoadInBackground(QMainWindow* window, quindle::TCustomQuindle& control, const std::string& fileName);
// Saves data above the threshold in the background, the control read-only and the menus
// disabled meanwhile; NotNeeded for less, which the caller saves itself. Cancelled leaves the
// file as it was; a failure is raised as the control's save raises it.
TBackground SaveInBackground(QMainWindow* window, quindle::TCustomQuindle& control, const std::string& fileName);
