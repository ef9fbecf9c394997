// SPDX-License-Identifier: MIT
// Opening and saving large files (and opening named pipes, whose writer may be long in coming)
// off the window's thread: a worker reads the file into a block
// of its own or writes the document's bytes through the safe replacement, while a progress
// dialog with Cancel keeps the window alive. The control is touched on the window's thread only.
#pragma once

#include "Quindle/Quindle.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QMainWindow;

// How far a worker has come, and whether it was asked to stop; shared by both threads.
struct TBackgroundProgress {
  std::atomic<int64_t> Done{0};
  std::atomic<int64_t> Total{-1};  // -1 while unknown (a size the source does not tell)
  std::atomic<bool> Cancel{false};
};

// Files above this many bytes are opened and saved in the background: 64 MiB. Tests lower it
// with QUINDLE_EDIT_BACKGROUND_FROM=BYTES and slow each piece down with
// QUINDLE_EDIT_BACKGROUND_PAUSE_MS=N, so that a person or a script can see and cancel it;
// QUINDLE_EDIT_BACKGROUND_PAUSE_JOBS=N slows only the first N jobs of the process.
int64_t BackgroundThreshold();

// The worker's side, on any thread. Reads all of the file as the control's load reads it (the
// same size limit, a pipe or a device to its end) into a new block, reporting each piece; raises
// EAbort once Cancel is set, and the load's own errors as it does.
std::unique_ptr<quindle::TMemoryStream> ReadFileBlock(const std::string& fileName, TBackgroundProgress& progress);
// Writes the bytes as the whole content of the file as the control's save does, reporting each
// piece; once Cancel is set the old file stays as it was and EAbort is raised.
void WriteFileBlock(const std::string& fileName, const void* data, size_t size, TBackgroundProgress& progress);

// Work on a thread of its own, started at once: its progress, its end and its failure.
class TBackgroundJob {
 public:
  explicit TBackgroundJob(std::function<void(TBackgroundProgress&)> work);
  // Asks the work to stop and waits for it.
  ~TBackgroundJob();
  TBackgroundJob(const TBackgroundJob&) = delete;
  TBackgroundJob& operator=(const TBackgroundJob&) = delete;

  TBackgroundProgress& Progress() { return FProgress; }
  bool Finished();
  // Has wake called on the worker's thread when the work ends; false, and no call, when it has
  // ended already.
  bool WakeWhenFinished(std::function<void()> wake);
  // Waits for the work's end and raises its failure.
  void Join();

 private:
  TBackgroundProgress FProgress;
  std::mutex FMutex;
  bool FFinished = false;
  std::function<void()> FWake;
  std::exception_ptr FFailure;
  std::thread FWorker;  // last: it starts once everything it uses exists
};

// A large file's read started ahead of the window, so that the file comes in while the window
// is built; the open takes it over in place of a read of its own.
class TReadAhead {
 public:
  explicit TReadAhead(const std::string& fileName);
  TBackgroundJob& Job() { return FJob; }
  quindle::TMemoryStream& Block() { return *FBlock; }

 private:
  std::string FFileName;
  std::unique_ptr<quindle::TMemoryStream> FBlock;
  TBackgroundJob FJob;  // last: it ends before the block goes
};

// A read ahead of the file when the open will read it in the background (a regular file above
// the threshold, a named pipe), or nullptr.
std::unique_ptr<TReadAhead> StartReadAhead(const std::string& fileName);

enum class TBackground { NotNeeded, Done, Cancelled };

// Opens a regular file above the threshold or a named pipe in the background and hands its block
// to the control; NotNeeded for anything else, which the caller loads itself. Cancelled leaves the
// control as it was; a failure is raised as the control's load raises it. A read ahead of the
// same file is taken over.
TBackground LoadInBackground(QMainWindow* window, quindle::TCustomQuindle& control, const std::string& fileName,
                             std::unique_ptr<TReadAhead> ahead = nullptr);
// Saves data above the threshold in the background, the control read-only and the menus
// disabled meanwhile; NotNeeded for less, which the caller saves itself. Cancelled leaves the
// file as it was; a failure is raised as the control's save raises it.
TBackground SaveInBackground(QMainWindow* window, quindle::TCustomQuindle& control, const std::string& fileName);
