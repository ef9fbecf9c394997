// SPDX-License-Identifier: MIT
// Large files opened and saved on a worker thread behind a progress dialog with Cancel.
#include "BackgroundFile.h"

#include "host/FileReplace.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressDialog>
#include <QTimer>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>
#include <utility>

using namespace quindle;

namespace {

constexpr int64_t kDefaultThreshold = int64_t{64} << 20;
constexpr int64_t kReadPiece = int64_t{1} << 20;
constexpr int kSteps = 1000;  // the progress bar's resolution

int64_t EnvNumber(const char* name, int64_t fallback) {
  bool ok = false;
  const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
  return ok && value >= 0 ? value : fallback;
}

// The pause of each piece of the job about to start: none once the process has started the
// number of slowed jobs QUINDLE_EDIT_BACKGROUND_PAUSE_JOBS asks for.
std::chrono::milliseconds PiecePause() {
  static std::atomic<int64_t> started{0};
  const int64_t job = started++;
  const int64_t slowed = EnvNumber("QUINDLE_EDIT_BACKGROUND_PAUSE_JOBS", -1);
  if (slowed >= 0 && job >= slowed) return std::chrono::milliseconds(0);
  return std::chrono::milliseconds(EnvNumber("QUINDLE_EDIT_BACKGROUND_PAUSE_MS", 0));
}

[[noreturn]] void RaiseCancelled(const char* what, const std::string& fileName) {
  throw EAbort(std::string(what) + " file \"" + fileName + "\" was cancelled");
}

// Passes the reads of a load through in pieces, telling the progress after each and stopping
// with EAbort as soon as Cancel is set; sizes and positions are the source's.
class TReportingStream : public TStream {
 public:
  TReportingStream(TStream& source, TBackgroundProgress& progress, const std::string& fileName)
      : FSource(source), FProgress(progress), FFileName(fileName), FPause(PiecePause()) {}

  int64_t Read(void* buffer, int64_t count) override {
    auto* bytes = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
      if (FProgress.Cancel) RaiseCancelled("Reading", FFileName);
      const int64_t got = FSource.Read(bytes + done, std::min(kReadPiece, count - done));
      if (got <= 0) break;
      done += got;
      FProgress.Done += got;
      if (FPause.count() > 0) std::this_thread::sleep_for(FPause);
    }
    return done;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FSource.Seek(offset, origin); }
  int64_t Size() override {
    const int64_t size = FSource.Size();
    FProgress.Total = size > 0 ? size : -1;
    return size;
  }

 private:
  TStream& FSource;
  TBackgroundProgress& FProgress;
  const std::string& FFileName;
  std::chrono::milliseconds FPause;
};

QString ShownName(const std::string& fileName) { return QFileInfo(QString::fromLocal8Bit(fileName.c_str())).fileName(); }

// Shows how far the job has come in a window-modal progress dialog until it ends; Cancel asks it
// to stop, and the call returns only once it has stopped. A failure of the job is raised here.
// With lateCancel a Cancel that came after the last piece still counts.
TBackground RunWithProgress(QMainWindow* window, const QString& title, const QString& label, TBackgroundJob& job,
                            bool lateCancel) {
  // A file named on the command line is read before the window would show; it shows now, at the
  // size it will have.
  if (!window->isVisible()) {
    window->resize(window->sizeHint());
    window->show();
  }
  TBackgroundProgress& progress = job.Progress();
  QEventLoop running;
  QEventLoop* loop = &running;

  QProgressDialog dialog(label, QObject::tr("Cancel"), 0, kSteps, window);
  dialog.setWindowTitle(title);
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setMinimumDuration(0);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  // Cancel, Escape and closing the dialog all ask the worker to stop.
  const auto cancel = [&] {
    progress.Cancel = true;
    loop->quit();
  };
  QObject::connect(&dialog, &QProgressDialog::canceled, cancel);
  QObject::connect(&dialog, &QDialog::rejected, cancel);
  QTimer timer;
  timer.setInterval(30);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (progress.Cancel) return;  // the dialog is gone, and a modal one's update would take input
    const int64_t total = progress.Total;
    if (total <= 0) return dialog.setMaximum(0);  // a busy bar while the size is unknown
    dialog.setMaximum(kSteps);
    dialog.setValue(static_cast<int>(std::min(progress.Done.load(), total) * kSteps / total));
  });
  // The window's thread stops waiting at once when the job ends, not at the next tick of the
  // timer. A call still queued when the timer is gone is dropped with it.
  const bool waits = job.WakeWhenFinished(
      [&timer, &loop] { QMetaObject::invokeMethod(&timer, [&loop] { loop->quit(); }, Qt::QueuedConnection); });
  dialog.setValue(0);
  timer.start();
  if (waits && !job.Finished()) running.exec();
  // Cancelled: the window repaints until the worker has let go of the bytes, but takes no input.
  QEventLoop waiting;
  loop = &waiting;
  if (waits && !job.Finished()) waiting.exec(QEventLoop::ExcludeUserInputEvents);
  timer.stop();
  dialog.hide();
  try {
    job.Join();
  } catch (const EAbort&) {
    return TBackground::Cancelled;
  }
  return lateCancel && progress.Cancel ? TBackground::Cancelled : TBackground::Done;
}

// A large file, and a named pipe, whose writer may be long in coming or never come.
bool NeedsBackground(const std::string& fileName) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0) return false;
  return S_ISFIFO(info.st_mode) || (S_ISREG(info.st_mode) && info.st_size > BackgroundThreshold());
}

}  // namespace

int64_t BackgroundThreshold() { return EnvNumber("QUINDLE_EDIT_BACKGROUND_FROM", kDefaultThreshold); }

std::unique_ptr<TMemoryStream> ReadFileBlock(const std::string& fileName, TBackgroundProgress& progress) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
  // A pipe's reads wait for its writer and its bytes; Cancel ends the wait.
  file.SetWaitCancel([&progress] { return progress.Cancel.load(); });
  TReportingStream source(file, progress, fileName);
  auto block = std::make_unique<TMemoryStream>();
  block->LoadFromStream(source, TCustomQuindle::MaxDataSize);
  return block;
}

void WriteFileBlock(const std::string& fileName, const void* data, size_t size, TBackgroundProgress& progress) {
  progress.Total = static_cast<int64_t>(size);
  const std::chrono::milliseconds pause = PiecePause();
  ReplaceFileContent(fileName, data, size, [&](size_t written) {
    progress.Done = static_cast<int64_t>(written);
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    return !progress.Cancel;
  });
}

TBackgroundJob::TBackgroundJob(std::function<void(TBackgroundProgress&)> work)
    : FWorker([this, work = std::move(work)] {
        std::exception_ptr failure;
        try {
          work(FProgress);
        } catch (...) {
          failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(FMutex);
        FFailure = failure;
        FFinished = true;
        if (FWake) FWake();
      }) {}

TBackgroundJob::~TBackgroundJob() {
  FProgress.Cancel = true;
  if (FWorker.joinable()) FWorker.join();
}

bool TBackgroundJob::Finished() {
  std::lock_guard<std::mutex> lock(FMutex);
  return FFinished;
}

bool TBackgroundJob::WakeWhenFinished(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(FMutex);
  if (FFinished) return false;
  FWake = std::move(wake);
  return true;
}

void TBackgroundJob::Join() {
  if (FWorker.joinable()) FWorker.join();
  FWake = nullptr;
  if (FFailure) std::rethrow_exception(std::exchange(FFailure, nullptr));
}

TReadAhead::TReadAhead(const std::string& fileName)
    : FFileName(fileName), FJob([this](TBackgroundProgress& progress) { FBlock = ReadFileBlock(FFileName, progress); }) {}

std::unique_ptr<TReadAhead> StartReadAhead(const std::string& fileName) {
  if (!NeedsBackground(fileName)) return nullptr;
  try {
    return std::make_unique<TReadAhead>(fileName);
  } catch (const std::exception&) {
    return nullptr;  // no thread to read on now: the open reads when it comes
  }
}

TBackground LoadInBackground(QMainWindow* window, TCustomQuindle& control, const std::string& fileName,
                             std::unique_ptr<TReadAhead> ahead) {
  if (!ahead) {
    if (!NeedsBackground(fileName)) return TBackground::NotNeeded;
    ahead = std::make_unique<TReadAhead>(fileName);
  }
  const TBackground result =
      RunWithProgress(window, QObject::tr("Opening"), QObject::tr("Opening %1...").arg(ShownName(fileName)), ahead->Job(), true);
  if (result != TBackground::Done) return result;
  control.LoadFromStreamTaking(ahead->Block());
  return TBackground::Done;
}

TBackground SaveInBackground(QMainWindow* window, TCustomQuindle& control, const std::string& fileName) {
  const int32_t size = control.GetDataSize();
  if (size <= BackgroundThreshold()) return TBackground::NotNeeded;
  // The bytes must not change while the worker writes them.
  struct TFrozen {
    TCustomQuindle& Control;
    QMainWindow* Window;
    TQuindleOptions Options = Control.GetOptions();
    TFrozen(TCustomQuindle& control, QMainWindow* window) : Control(control), Window(window) {
      Control.SetOptions(Options & ~OptionBit(hoEditing));
      Window->menuBar()->setEnabled(false);
    }
    ~TFrozen() {
      Window->menuBar()->setEnabled(true);
      Control.SetOptions(Options);
    }
  } frozen(control, window);
  const void* data = control.GetDataAddr();
  TBackgroundJob job([&](TBackgroundProgress& progress) { WriteFileBlock(fileName, data, static_cast<size_t>(size), progress); });
  return RunWithProgress(window, QObject::tr("Saving"), QObject::tr("Saving %1...").arg(ShownName(fileName)), job, false);
}
