// SPDX-License-Identifier: MIT
// quindle-edit's files from the outside: the empty document, standard input, pipes and FIFOs,
// files over the size limit, read-only files, the question before a save over a file that
// changed or vanished on the disk, the mode bits a recreated file gets back, Reload and New.
#include "EditorSession.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Bytes that no pipe buffer holds at once, none of them repeating in a short period.
std::string ManyBytes() {
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

// Writes the bytes into a descriptor from a thread of its own and closes it.
std::thread Feed(int fd, std::string bytes) {
  return std::thread([fd, bytes = std::move(bytes)] {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fd);
  });
}

TEST_F(EditorOnX, AnEmptyFileOpensEmptyTypingMakesAByteAndUndoingItSavesNoBytesAgain) {
  ASSERT_NO_FATAL_FAILURE(Open(""));
  X.Type("7");
  ExpectSavedAs("\x70");
  X.Keys({"ctrl+z"});
  ExpectSavedAs("");
  EXPECT_TRUE(PollUntil([&] { return X.WindowTitle(Window) == "data.bin - quindle-edit"; }));
}

TEST_F(EditorOnX, TypingIntoAnEmptyFileInInsertModeGivesOnlyTheTypedByte) {
  ASSERT_NO_FATAL_FAILURE(Open(""));
  X.Keys({"Insert"});
  X.Type("7");
  ExpectSavedAs("\x70");
  // Once the document holds a byte, insert mode is back: a digit typed at its start goes in as a
  // new byte.
  X.Keys({"Home"});
  X.Type("2");
  ExpectSavedAs("\x20\x70");
}

TEST_F(EditorOnX, DeletingTheLastByteInInsertModeLeavesAnEmptyDocument) {
  ASSERT_NO_FATAL_FAILURE(Open("A"));
  X.Keys({"Insert", "Delete"});
  ExpectSavedAs("");
  EXPECT_TRUE(X.Windows(Editor->Pid(), MessageTitle).empty());
  X.Keys({"ctrl+z"});
  ExpectSavedAs("A");
}

TEST_F(EditorOnX, DeletingEverySelectedByteInInsertModeLeavesAnEmptyDocument) {
  ASSERT_NO_FATAL_FAILURE(Open(FourBytes));
  X.Keys({"Insert", "ctrl+a", "BackSpace"});
  ExpectSavedAs("");
  EXPECT_TRUE(X.Windows(Editor->Pid(), MessageTitle).empty());
}

TEST_F(EditorOnX, PastingIntoAnEmptyFileGivesExactlyThePastedBytes) {
  ASSERT_NO_FATAL_FAILURE(Open(""));
  const std::unique_ptr<TChildProcess> owner = X.OfferOnClipboard(PrivateFormat, "\x01\x02", Scratch.File("offered"));
  X.Keys({"ctrl+v"});
  ExpectSavedAs("\x01\x02");
}

TEST_F(EditorOnX, StandardInputFromAPipeIsReadToItsEnd) {
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  std::thread feeder = Feed(pipeFds[1], ManyBytes());
  ASSERT_NO_FATAL_FAILURE(Start({"-"}, pipeFds[0]));
  close(pipeFds[0]);
  feeder.join();
  EXPECT_EQ(X.WindowTitle(Window), "standard input - quindle-edit");
  // Nothing to save back to: Save asks for a file.
  EXPECT_EQ(SaveAsNew("copy.bin"), ManyBytes());
}

TEST_F(EditorOnX, AFifoIsReadToItsEnd) {
  const std::string fifo = Scratch.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opened for writing before the editor starts (read and write, so that the open does not wait
  // for a reader); the editor sees the end once every byte is written and the descriptor closed.
  std::thread feeder = Feed(open(fifo.c_str(), O_RDWR | O_CLOEXEC), ManyBytes());
  ASSERT_NO_FATAL_FAILURE(Start({fifo}));
  feeder.join();
  EXPECT_EQ(X.WindowTitle(Window), "fifo - quindle-edit");
  EXPECT_EQ(SaveAsNew("copy.bin"), ManyBytes());
}

TEST_F(EditorOnX, AStandardInputThatCannotBeReadIsReportedInOneLineWithAFailingExit) {
  const int directory = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const TRunResult run = RunProgram({QUINDLE_EDIT_PROGRAM, "-"}, EditorEnvironment(Scratch, "DISPLAY=" + Server.Display()),
                                    PatienceLimit, directory);
  close(directory);
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Err, "quindle-edit: Cannot open standard input: Cannot open file \"/dev/stdin\". Is a directory\n");
}

TEST(EditorStreams, AFileOverTheLimitIsRefusedBeforeAnyByteIsRead) {
  TScratchDir scratch;
  const std::string big = scratch.File("big.bin");
  // Sparse: it takes no room, and reading it whole would take 3 GB of memory.
  const int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_EQ(ftruncate(fd, 3LL << 30), 0);
  close(fd);
  const TRunResult run = RenderEditor(scratch, {big, "--screenshot", scratch.File("shot.png")});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_NE(run.Err.find("3221225472"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find("2147483647"), std::string::npos) << run.Err;
}

TEST_F(EditorOnX, AReadOnlyFileOpensReadOnlyAndOnlySaveAsWrites) {
  ASSERT_NO_FATAL_FAILURE(Open(FourBytes, 0444));
  EXPECT_EQ(X.WindowTitle(Window), "data.bin (read-only) - quindle-edit");
  X.Type("99");
  // Save says why it does not write the file; declined, it writes nothing.
  ASSERT_NO_FATAL_FAILURE(Do({Keys("ctrl+s"), DialogOpens(MessageTitle), Keys("Escape"), DialogCloses()}));
  EXPECT_EQ(SaveAsNew("copy.bin"), FourBytes) << "typing changed the bytes of a read-only file";
  EXPECT_EQ(ReadFileBytes(DataFile), FourBytes);
  EXPECT_EQ(ModeOf(DataFile), 0444u);
}

TEST_F(EditorOnX, TheReadOnlyMarkCanBeTakenOffToEdit) {
  ASSERT_NO_FATAL_FAILURE(Open(FourBytes, 0444));
  X.Keys({"alt+f", "y"});
  EXPECT_TRUE(PollUntil([&] { return X.WindowTitle(Window) == "data.bin - quindle-edit"; }));
  X.Type("9");
  EXPECT_TRUE(PollUntil([&] { return X.WindowTitle(Window) == "data.bin* - quindle-edit"; }));
}

TEST_F(EditorOnX, ASaveOverAFileChangedOnTheDiskAsksAndCancelKeepsTheirBytes) {
  ASSERT_NO_FATAL_FAILURE(Open(FourBytes));
  X.Type("9");
  WriteFileBytes(DataFile, "theirs");
  ASSERT_NO_FATAL_FAILURE(Do({Keys("ctrl+s"), DialogOpens(MessageTitle), Keys("Escape"), DialogCloses()}));
  EXPECT_EQ(ReadFileBytes(DataFile), "theirs");
  // Asked again, Save overwrites them.
  ASSERT_NO_FATAL_FAILURE(Do({Keys("ctrl+s"), DialogOpens(MessageTitle), Keys("shift+Tab space"), DialogCloses()}));
  EXPECT_TRUE(PollUntil([&] { return ReadFileBytes(DataFile) == std::string("\x90\x11\x22\x33", 4); }));
  // Once saved, the next save does not ask.
  X.Type("8");
  ExpectSavedAs(std::string("\x98\x11\x22\x33", 4));
}

TEST_F(EditorOnX, ASaveOfADeletedFileAsksAndRecreatesItWithItsModeBits) {
  ASSERT_NO_FATAL_FAILURE(Open(FourBytes, 0755));
  X.Type("9");
  std::filesystem::remove(DataFile);
  ASSERT_NO_FATAL_FAILURE(Do({Keys("ctrl+s"), DialogOpens(MessageTitle), Keys("shift+Tab space"), DialogCloses()}));
  // The mode bits are given back right after the bytes land: wait for both.
  EXPECT_TRUE(PollUntil([&] {
    return ReadFileBytes(DataFile) == std::string("\x90\x11\x22\x33", 4) && ModeOf(DataFile) == 0755u;
  }));
  EXPECT_EQ(ModeOf(DataFile), 0755u);
}

TEST_F(EditorOnX, ASaveOverAFileReplacedWithOtherModeBitsGivesItBackTheOnesItWasOpenedWith) {
  ASSERT_NO_FATAL_FAILURE(Open(FourBytes, 0750));
  X.Type("9");
  const std::string replacement = Scratch.File("replacement");
  WriteFileBytes(replacement, "theirs");
  chmod(replacement.c_str(), 0600);
  std::filesystem::rename(replacement, DataFile);
  ASSERT_NO_FATAL_FAILURE(Do({Keys("ctrl+s"), DialogOpens(MessageTitle), Keys("shift+Tab space"), DialogCloses()}));
  EXPECT_TRUE(PollUntil([&] {
    return ReadFileBytes(DataFile) == std::string("\x90\x11\x22\x33", 4) && ModeOf(DataFile) == 0750u;
  }));
  EXPECT_EQ(ModeOf(DataFile), 0750u);
}

TEST_F(EditorOnX, ReloadAsksWhenModifiedAndShowsTheFileAsItIsOnTheDisk) {
  ASSERT_NO_FATAL_FAILURE(Open(FourBytes));
  X.Type("9");
  WriteFileBytes(DataFile, "ABCD");
  ASSERT_NO_FATAL_FAILURE(Do({Keys("F5"), DialogOpens(MessageTitle), Keys("Escape"), DialogCloses()}));
  EXPECT_EQ(X.WindowTitle(Window), "data.bin* - quindle-edit");
  ASSERT_NO_FATAL_FAILURE(Do({Keys("F5"), DialogOpens(MessageTitle), Keys("shift+Tab space"), DialogCloses()}));
  EXPECT_TRUE(PollUntil([&] { return X.WindowTitle(Window) == "data.bin - quindle-edit"; }));
  // The reloaded bytes are the ones a save writes, without a question about the change.
  X.Keys({"ctrl+Home"});
  X.Type("5");
  ExpectSavedAs("QBCD");
}

TEST_F(EditorOnX, NewStartsAnUntitledEmptyDocument) {
  ASSERT_NO_FATAL_FAILURE(Open(FourBytes));
  X.Keys({"ctrl+n"});
  EXPECT_TRUE(PollUntil([&] { return X.WindowTitle(Window) == "untitled - quindle-edit"; }));
  X.Type("ab");
  EXPECT_EQ(SaveAsNew("new.bin"), "\xab");
}

}  // namespace
