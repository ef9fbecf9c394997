// SPDX-License-Identifier: MIT
// quindle-edit's large files on Qt's offscreen platform: the worker's reads and writes stopped
// part way, and the window's Open and Save behind the progress dialog, cancelled and let finish.
#include "BackgroundFile.h"
#include "EditorWindow.h"
#include "tests/qt/QtTestSupport.h"

#include "QuindleQt/QuindleWidget.h"

#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

using namespace quindle;
namespace fs = std::filesystem;

namespace {

// Cancels large reads and writes part way and checks that the document shown and the files on disk
// stay as they were. The fixture lowers the background threshold to 1 MiB and slows the pieces
// down, so a cancel can land in the middle. Tests that call ReadFileBlock and WriteFileBlock
// directly cancel from a second thread through a shared TBackgroundProgress. Tests of the window
// cancel from a QTimer that fires while OpenFile or SaveFile has not yet returned, so the timer
// has to be started before that call.
constexpr int64_t kMiB = int64_t{1} << 20;

// i * 13 alone would repeat after 256 bytes; the slow term i / 509 shifts later blocks, so a piece
// written at the wrong place shows up. With seed 1, bytes 0 and 256 are both 1, but byte 512 is 2.
// Different seeds keep the old and new contents of a test apart.
std::string Pattern(int64_t size, int seed) {
  std::string bytes(static_cast<size_t>(size), '\0');
  for (int64_t i = 0; i < size; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>((i * 13 + i / 509 + seed) & 0xFF);
  return bytes;
}

// A file that cannot be opened reads as an empty string, so a missing file fails a comparison with
// non-empty bytes instead of throwing.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies the bytes out, so a result kept from before an operation can be compared with the
// control's data after it.
std::string DataOf(TCustomQuindle& control) {
  return std::string(static_cast<const char*>(control.GetDataAddr()), static_cast<size_t>(control.GetDataSize()));
}

class BackgroundFileTest : public QtBackendTest {
 protected:
  void SetUp() override {
    QtBackendTest::SetUp();
    fs::create_directories(directory);
    // Everything above 1 MiB goes to the background, each piece taking a little while.
    qputenv("QUINDLE_EDIT_BACKGROUND_FROM", QByteArray::number(kMiB));
    // Both variables are set before the window is built. The pause gives the 5 ms timers below
    // time to fire between pieces.
    qputenv("QUINDLE_EDIT_BACKGROUND_PAUSE_MS", "20");
    window = std::make_unique<TEditorWindow>();
  }
  void TearDown() override {
    // The window goes first, and with it any timer still waiting as its child; the directory is
    // removed after that.
    window.reset();
    qunsetenv("QUINDLE_EDIT_BACKGROUND_FROM");
    qunsetenv("QUINDLE_EDIT_BACKGROUND_PAUSE_MS");
    fs::remove_all(directory);
    QtBackendTest::TearDown();
  }
  QString File(const std::string& name, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before its path is returned.
    std::ofstream(directory / name, std::ios::binary) << bytes;
    return Path(name);
  }
  QString Path(const std::string& name) const { return QString::fromStdString((directory / name).string()); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    // directory_iterator promises no order; sorting lets the tests compare with a fixed list,
    // which also exposes a temporary file left behind.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Clicks Cancel on the progress dialog once its bar has moved, after telling seen.
  void CancelOnceUnderway(std::function<void(QProgressDialog&)> seen = {}) {
    auto* timer = new QTimer(window.get());
    timer->setInterval(5);
    // The lambda outlives this call, so it holds its own copy of seen.
    QObject::connect(timer, &QTimer::timeout, [timer, seen, this] {
      for (QProgressDialog* dialog : window->findChildren<QProgressDialog*>()) {
        // A dialog that is hidden, or whose bar still stands at 0 or below, is left for the next
        // tick, so the cancel comes after some progress.
        if (!dialog->isVisible() || dialog->value() <= 0) continue;
        if (seen) seen(*dialog);
        // Stopped before the click, the timer cancels one operation and no more; a second open or
        // save in the same test runs to its end.
        timer->stop();
        QPushButton* cancel = dialog->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        cancel->click();
        return;
      }
    });
    timer->start();
  }

  // The process id keeps test processes that run at the same time out of each other's files. Tests
  // within one process share the name, which is why TearDown empties it.
  fs::path directory = fs::temp_directory_path() / ("quindle-background-" + std::to_string(getpid()));
  std::unique_ptr<TEditorWindow> window;
};

TEST_F(BackgroundFileTest, AWorkerReadStoppedPartWayRaisesAbortAndOneNeverStartedReadsNothing) {
  const std::string name = File("big.bin", Pattern(8 * kMiB, 1)).toStdString();
  TBackgroundProgress progress;
  std::thread canceller([&] {
    while (progress.Done < 2 * kMiB) std::this_thread::yield();
    progress.Cancel = true;
  });
  // The read runs on the test's own thread while the canceller watches Done. EXPECT rather than
  // ASSERT matters here: returning before the join would destroy a joinable thread and terminate
  // the program.
  EXPECT_THROW(ReadFileBlock(name, progress), EAbort);
  canceller.join();
  EXPECT_EQ(progress.Total, 8 * kMiB);
  EXPECT_LT(progress.Done, 8 * kMiB);

  TBackgroundProgress stopped;
  // Cancel is already set when the read begins, so Done has to stay at 0.
  stopped.Cancel = true;
  EXPECT_THROW(ReadFileBlock(name, stopped), EAbort);
  EXPECT_EQ(stopped.Done, 0);

  TBackgroundProgress whole;
  EXPECT_EQ(ReadFileBlock(name, whole)->Size(), 8 * kMiB);
  EXPECT_EQ(whole.Done, 8 * kMiB);
}

TEST_F(BackgroundFileTest, AWorkerWriteStoppedPartWayLeavesTheOldFileByteForByte) {
  const std::string old = Pattern(3000, 2);
  const std::string name = File("keep.bin", old).toStdString();
  const std::string bytes = Pattern(4 * kMiB, 3);
  TBackgroundProgress progress;
  std::thread canceller([&] {
    while (progress.Done < kMiB) std::this_thread::yield();
    progress.Cancel = true;
  });
  EXPECT_THROW(WriteFileBlock(name, bytes.data(), bytes.size(), progress), EAbort);
  canceller.join();
  // Comparing inside EXPECT_TRUE keeps a failure from printing the file's contents, which run to
  // megabytes elsewhere in these tests.
  EXPECT_TRUE(ReadBytes(name) == old) << "the old file changed";
  // keep.bin being the sole entry shows that the stopped write left no partial file beside it.
  EXPECT_EQ(Entries(), std::vector<std::string>{"keep.bin"});

  TBackgroundProgress whole;
  WriteFileBlock(name, bytes.data(), bytes.size(), whole);
  EXPECT_TRUE(ReadBytes(name) == bytes) << "the file does not hold the bytes";
  EXPECT_EQ(whole.Done, 4 * kMiB);
}

// Nobody writes to the pipe: the open waits behind the progress dialog, and its Cancel ends it.
TEST_F(BackgroundFileTest, CancellingTheOpenOfANamedPipeThatNobodyWritesToKeepsTheDocumentShown) {
  const std::string small = Pattern(100, 6);
  ASSERT_TRUE(window->OpenFile(File("small.bin", small)));
  const QString fifo = Path("pipe");
  ASSERT_EQ(::mkfifo(fifo.toStdString().c_str(), 0600), 0);

  // CancelOnceUnderway waits for the bar to move, which a pipe without data gives no reason to
  // expect; this timer clicks Cancel as soon as the dialog is visible.
  auto* timer = new QTimer(window.get());
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, this] {
    for (QProgressDialog* dialog : window->findChildren<QProgressDialog*>()) {
      if (!dialog->isVisible()) continue;
      timer->stop();
      QPushButton* cancel = dialog->findChild<QPushButton*>();
      ASSERT_NE(cancel, nullptr);
      cancel->click();
      return;
    }
  });
  timer->start();
  QString error;
  EXPECT_FALSE(window->OpenFile(fifo, &error));
  EXPECT_EQ(error, "Opening " + fifo + " was cancelled");
  EXPECT_TRUE(DataOf(window->Control()) == small) << "the data changed";
  EXPECT_TRUE(window->windowTitle().startsWith("small.bin"));
}

TEST_F(BackgroundFileTest, CancellingTheOpenOfALargeFileKeepsTheDocumentShownAndLettingItFinishShowsTheFile) {
  const std::string small = Pattern(100, 4);
  ASSERT_TRUE(window->OpenFile(File("small.bin", small)));
  // Gives the document an undo step and a modified mark, so the cancelled open below has something
  // to lose besides the bytes.
  window->Control().InsertData(0, "\x01", 1, true);
  const std::string before = DataOf(window->Control());
  const QString big = File("big.bin", Pattern(6 * kMiB, 5));

  CancelOnceUnderway();
  QString error;
  EXPECT_FALSE(window->OpenFile(big, &error));
  EXPECT_EQ(error, "Opening " + big + " was cancelled");
  EXPECT_TRUE(DataOf(window->Control()) == before) << "the data changed";
  EXPECT_TRUE(window->Control().CanUndo());
  EXPECT_TRUE(window->IsModified());
  EXPECT_TRUE(window->windowTitle().startsWith("small.bin"));

  // The timer stopped itself at the first cancel, so the same file now loads whole and replaces
  // the data, the history and the mark.
  ASSERT_TRUE(window->OpenFile(big));
  EXPECT_TRUE(DataOf(window->Control()) == Pattern(6 * kMiB, 5)) << "the file's bytes are not shown";
  EXPECT_FALSE(window->Control().CanUndo());
  EXPECT_FALSE(window->IsModified());
  EXPECT_TRUE(window->windowTitle().startsWith("big.bin"));
}

// The command line's file starts to come in before the window exists; the open then takes the
// read over, or its failure.
TEST_F(BackgroundFileTest, AnOpenBegunAheadShowsTheFileAndOneWhoseReadFailsMeanwhileKeepsTheDocument) {
  // 100 bytes lie below the 1 MiB threshold, so no read is begun and Read stays null.
  EXPECT_EQ(TEditorWindow::StartOpen(File("small.bin", Pattern(100, 8))).Read, nullptr) << "a small file is read ahead";
  const QString big = File("big.bin", Pattern(6 * kMiB, 9));
  TEditorWindow::TOpenAhead ahead = TEditorWindow::StartOpen(big);
  ASSERT_NE(ahead.Read, nullptr);
  ASSERT_TRUE(window->OpenFile(std::move(ahead)));
  EXPECT_TRUE(DataOf(window->Control()) == Pattern(6 * kMiB, 9)) << "the file's bytes are not shown";
  EXPECT_TRUE(window->windowTitle().startsWith("big.bin"));
  EXPECT_FALSE(window->IsModified());

  // The file shrinks under the read once it is underway.
  const QString shrinking = File("shrinks.bin", Pattern(6 * kMiB, 10));
  TEditorWindow::TOpenAhead failing = TEditorWindow::StartOpen(shrinking);
  ASSERT_NE(failing.Read, nullptr);
  while (failing.Read->Job().Progress().Done == 0) std::this_thread::yield();
  // Done has left 0, so the read began with the file at 6 MiB; cut to 1 MiB, the file ends before
  // the bytes the read still expects.
  fs::resize_file(directory / "shrinks.bin", static_cast<uintmax_t>(kMiB));
  QString error;
  EXPECT_FALSE(window->OpenFile(std::move(failing), &error));
  EXPECT_EQ(error, "Cannot open " + shrinking + ":\nStream read error");
  EXPECT_TRUE(DataOf(window->Control()) == Pattern(6 * kMiB, 9)) << "the data changed";
  EXPECT_TRUE(window->windowTitle().startsWith("big.bin"));

  // One that is dropped stops its read and waits for it.
  { const TEditorWindow::TOpenAhead dropped = TEditorWindow::StartOpen(big); }
}

TEST_F(BackgroundFileTest, ASaveOfLargeDataFreezesTheDocumentAndCancelLeavesTheOldFile) {
  ASSERT_TRUE(window->OpenFile(File("big.bin", Pattern(4 * kMiB, 6))));
  // Byte 10 of this pattern is 10 * 13 + 6 = 136, so 0xEE is a real change and the modified mark
  // has a reason.
  window->Control().ModifyData(10, "\xEE", 1, true);
  const std::string data = DataOf(window->Control());
  const std::string old = Pattern(5000, 7);
  const QString target = File("target.bin", old);

  // Stays false if no progress dialog ever shows, so a save that skips the dialog fails the check
  // too.
  bool frozen = false;
  CancelOnceUnderway([&](QProgressDialog&) {
    // Looked at from the timer while SaveFile is still running: the menu bar must be disabled and
    // the hoEditing bit cleared at that moment.
    frozen = !window->menuBar()->isEnabled() && (window->Control().GetOptions() & OptionBit(hoEditing)) == 0;
  });
  EXPECT_FALSE(window->SaveFile(target));
  EXPECT_TRUE(frozen) << "the document could change while it was written";
  EXPECT_TRUE(ReadBytes(target.toStdString()) == old) << "the old file changed";
  // Both names were there before the save; a third would be a leftover of the cancelled write.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"big.bin", "target.bin"}));
  EXPECT_TRUE(window->menuBar()->isEnabled());
  EXPECT_NE(window->Control().GetOptions() & OptionBit(hoEditing), 0);
  // The cancelled save must not count as one, so the mark stays until the second save succeeds.
  EXPECT_TRUE(window->IsModified());

  ASSERT_TRUE(window->SaveFile(target));
  EXPECT_TRUE(ReadBytes(target.toStdString()) == data) << "the file does not hold the data";
  EXPECT_FALSE(window->IsModified());
  EXPECT_TRUE(window->windowTitle().startsWith("target.bin"));
}

}  // namespace
