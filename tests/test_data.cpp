// SPDX-License-Identifier: MIT
// Tests of the data buffer: loads, saves, resizing, insertion, deletion, both forms of
// modification, the selected bytes, and what each refreshes and fires.
#include "tests/support/QuindleFixture.h"
#include "tests/support/RaisedMessage.h"

#include "host/Faults.h"
#include "host/FileReplace.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace quindle;

namespace fs = std::filesystem;
using Bytes_t = std::vector<uint8_t>;

namespace {

// Truncation lets a test write the same name again before each case. An empty vector creates an
// empty file. The stream closes on return, so the content is in the file before anything else
// opens it.
void WriteFile(const std::string& name, const Bytes_t& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads until end of file. On a pipe, opening blocks until a writer opens the other end, and
// reading ends when that writer closes, which the pipe test relies on.
Bytes_t ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes_t(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The mask drops the file type and the setuid, setgid and sticky bits. The structure starts
// zeroed, so a failed stat yields 0 instead of a stray value.
mode_t ModeOf(const std::string& name) {
  struct stat st {};
  ::stat(name.c_str(), &st);
  return st.st_mode & 0777;
}

// Linux lists one entry here per open descriptor of the process. The count includes the descriptor
// that the iteration itself holds, so a single result means little; compare two calls instead.
int OpenDescriptors() {
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Values wrap at 256: Counting(300, 5) runs from 5 up to 255, then starts again at 0. Expected
// results are built from this and compared with what LoadCounting put into the control, which
// counts from 0.
Bytes_t Counting(int n, int from = 0) {
  Bytes_t bytes(n);
  for (int i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(from + i);
  return bytes;
}

// A stream that claims more bytes than the data can hold and fails the test if it is read.
class THugeStream : public TStream {
 public:
  // ADD_FAILURE does not end the test, so a caller that does read gets 0 bytes and the failure is
  // still reported.
  int64_t Read(void*, int64_t) override {
    ADD_FAILURE() << "an oversized stream was read";
    return 0;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
  // 2147483648, one more than an int32_t can hold. The 64-bit literal keeps the shift out of the
  // sign bit of a 32-bit int.
  int64_t Size() override { return int64_t{1} << 31; }
};

}  // namespace

// Fixture shared by the tests of this file. The pattern for failures is MakeBusy, then State, then
// the failing call, then State again: equal snapshots and an empty event list mean that nothing
// was touched.
class DataTest : public QuindleControlTest {
 protected:
  // Everything a failed or refused operation must leave as it was.
  struct TState {
    // A full copy of the content, so a later change to the data cannot alter the snapshot.
    Bytes_t bytes;
    int32_t caretRow, caretCol, topRow, leftCol, rowCount;
    bool inHex, high, selected;
    int32_t selStart, selEnd;
    bool canUndo, canRedo, modified;
    // Both heads are compared by address and not owned here. A history rebuilt with equal content
    // therefore counts as a change, while an edit inside an existing act would not show; the
    // failed load test also runs Undo for that reason.
    TQuindleAct* undoHead;
    TQuindleAct* redoHead;
    // Compares member by member, so a field added to TState takes part without further work once
    // State fills it.
    friend bool operator==(const TState&, const TState&) = default;
  };
  TState State() {
    TCustomQuindle& q = *control;
    // The values are matched to the fields by position. A new field needs its value at the same
    // place in this list, or neighbours of the same type get swapped unnoticed.
    return TState{Bytes(),         Q::CaretRow(q),       Q::CaretCol(q),       Q::TopRow(q),
                  Q::LeftCol(q),   Q::RowCount(q),       Q::InHexArea(q),      Q::CaretHigh(q),
                  Q::Selected(q),  Q::SelStart(q),       Q::SelEnd(q),         q.CanUndo(),
                  q.CanRedo(),     Q::Modified(q),       Q::UndoHead(*Q::ActsMgr(q)), Q::RedoHead(*Q::ActsMgr(q))};
  }
  // A control with history, a moved caret, a scrolled view and a selection.
  void MakeBusy() {
    // Leaves 102 bytes: 100 counted ones plus two inserted at offset 3. One Undo brings back
    // Counting(100), and a deletion needs a count of at least 102 from offset 0 to cover
    // everything.
    LoadCounting(100);
    control->InsertData(3, "\xAA\xBB", 2, true);
    control->SetOffset(70);
    control->SetSelection(10, 20, true);
    Q::LeftCol(*control) = 2;
    // Drops what the preparation fired, so that a later empty event list speaks for the operation
    // under test alone.
    events.Clear();
  }
};

// ---- loading ---------------------------------------------------------------------------------

TEST_F(DataTest, EveryEmptySourceLoadsAsOneZeroByteWithTheCaretOnItsFirstDigit) {
  TTempDir dir{"quindle-data"};
  const std::string empty = dir.File("empty.bin");
  WriteFile(empty, {});
  // The loads are stored as closures and run later, one per pass of the loop, after the control
  // has been filled with other data.
  const std::vector<std::pair<const char*, std::function<void()>>> loads = {
      {"empty file", [&] { control->LoadFromFile(empty); }},
      {"empty stream", [&] { TMemoryStream s; control->LoadFromStream(s); }},
      {"buffer of count 0", [&] { control->LoadFromBuffer("x", 0); }},
      {"null buffer of count 0", [&] { control->LoadFromBuffer(nullptr, 0); }},
  };
  for (const auto& [name, load] : loads) {
    SCOPED_TRACE(name);
    // With 40 bytes and the caret on byte 33, a load that did nothing would fail the checks below.
    // An empty control could not show that.
    LoadCounting(40);
    control->SetOffset(33);
    events.Clear();
    load();
    EXPECT_EQ(Bytes(), Bytes_t{0});
    // In the hex area this position counts digits from 1: the first digit of byte n is 2n + 1.
    // Byte 0 gives 1, and later tests expect 21 for byte 10.
    EXPECT_EQ(control->GetDLen(), 1);
    EXPECT_TRUE(Q::InHexArea(*control));
    EXPECT_EQ(Q::RowCount(*control), 1);
    EXPECT_EQ(control->GetLoadedSize(), 0) << "the host can tell the byte from a loaded one";
    EXPECT_TRUE(events.Take().empty());
  }
}

TEST_F(DataTest, AStreamPositionedAtItsEndStillLoadsItsWholeContent) {
  TMemoryStream source;
  const Bytes_t bytes = Counting(20, 7);
  source.WriteBuffer(bytes.data(), 20);
  // Guards the premise. If writing did not leave the position at the end, a load that starts
  // reading at the current position would pass as well.
  ASSERT_EQ(source.Position(), 20);
  control->LoadFromStream(source);
  EXPECT_EQ(Bytes(), bytes);
}

// The selection is not cleared by a load but cut to the new data. 5 to 30 becomes 5 to 9 when 10
// bytes are loaded, since both ends are inclusive and 9 is the last byte.
TEST_F(DataTest, ALoadResetsCaretAndViewRestrictsTheSelectionAndFiresNothing) {
  LoadCounting(200);
  control->SetOffset(150);
  control->SetSelection(5, 30, true);
  Q::LeftCol(*control) = 3;
  Q::InHexArea(*control) = false;
  // Cleared by hand, so that the check after the load shows that loading does not set it.
  Q::Modified(*control) = false;
  events.Clear();

  LoadBytes(Counting(10));
  TCustomQuindle& q = *control;
  EXPECT_EQ(Q::CaretRow(q), 0);
  EXPECT_EQ(Q::CaretCol(q), 0);
  EXPECT_TRUE(Q::CaretHigh(q));
  EXPECT_TRUE(Q::InHexArea(q));
  EXPECT_EQ(Q::TopRow(q), 0);
  EXPECT_EQ(Q::LeftCol(q), 0);
  EXPECT_EQ(Q::RowCount(q), 1);
  EXPECT_TRUE(Q::Selected(q));
  EXPECT_EQ(Q::SelStart(q), 5);
  EXPECT_EQ(Q::SelEnd(q), 9);
  EXPECT_FALSE(Q::Modified(q));
  EXPECT_TRUE(events.Take().empty());

  // Valid in the 10 bytes present now, but its start, 6, lies behind the last byte, 3, of the next
  // load. Nothing is left to cut it to.
  control->SetSelection(6, 8, true);
  LoadBytes(Counting(4));
  EXPECT_FALSE(Q::Selected(q)) << "a selection wholly beyond the new data is dropped";
}

TEST_F(DataTest, ALoadStartsAFreshHistoryAndKeepsTheLimitAndTheBookmarks) {
  LoadCounting(50);
  control->SetUndoLimit(3);
  control->InsertData(0, "ab", 2, true);
  control->DeleteData(10, 4, true);
  // Takes back the deletion only. The insertion can still be undone and the deletion redone, so
  // the load has both directions to clear.
  control->Undo();
  ASSERT_TRUE(control->CanUndo());
  ASSERT_TRUE(control->CanRedo());
  control->SetOffset(20);
  // Set at offset 20, which also exists in the 30 bytes loaded next.
  control->SetBookmark(4);

  LoadCounting(30);
  EXPECT_FALSE(control->CanUndo());
  EXPECT_FALSE(control->CanRedo());
  // With no history both calls return false and leave the data alone, as the comparison after them
  // shows.
  EXPECT_FALSE(control->Undo());
  EXPECT_FALSE(control->Redo());
  EXPECT_EQ(Bytes(), Counting(30));
  EXPECT_EQ(control->GetUndoLimit(), 3);
  EXPECT_TRUE(control->BookmarkExists(4));
}

TEST_F(DataTest, LoadFromStreamTakingAdoptsTheBlockItselfWithTheEffectsOfALoad) {
  // Its selection, 10 to 20, lies inside the 40 bytes that follow and must come through unchanged,
  // while caret, scrolling and history are reset.
  MakeBusy();
  control->SetBookmark(2);
  TMemoryStream block;
  const Bytes_t bytes = Counting(40, 7);
  block.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Remembered before the call, because the stream gives up its block. Only the same address
  // afterwards proves that the memory changed hands instead of being copied.
  const void* memory = block.Memory();

  control->LoadFromStreamTaking(block);
  TCustomQuindle& q = *control;
  EXPECT_EQ(q.GetDataAddr(), memory) << "the block was copied";
  // The stream must end up without memory: the control now holds the block, and a stream that kept
  // the pointer would leave it with two holders.
  EXPECT_EQ(block.Size(), 0);
  EXPECT_EQ(block.Memory(), nullptr);
  EXPECT_EQ(Bytes(), bytes);
  EXPECT_EQ(q.GetLoadedSize(), 40);
  EXPECT_EQ(Q::CaretRow(q), 0);
  EXPECT_EQ(Q::CaretCol(q), 0);
  EXPECT_EQ(Q::LeftCol(q), 0);
  EXPECT_EQ(Q::RowCount(q), 3);
  EXPECT_EQ(Q::SelStart(q), 10);
  EXPECT_EQ(Q::SelEnd(q), 20);
  EXPECT_FALSE(q.CanUndo());
  EXPECT_TRUE(q.BookmarkExists(2));
  EXPECT_TRUE(events.Take().empty());

  // There is no block to adopt here, so the result is the same single zero byte as with the other
  // empty loads.
  TMemoryStream empty;
  control->LoadFromStreamTaking(empty);
  EXPECT_EQ(Bytes(), Bytes_t{0});
  EXPECT_EQ(q.GetLoadedSize(), 0);
  EXPECT_EQ(empty.Size(), 0);
}

TEST_F(DataTest, LoadFromFileReadsTheWholeFileAndClosesItOnEveryPath) {
  TTempDir dir{"quindle-data"};
  const std::string name = dir.File("data.bin");
  WriteFile(name, Counting(300, 5));
  // Taken before the first load and used for both the good and the failing one. The failure comes
  // after 100 of the 300 bytes, while the file is open.
  const int before = OpenDescriptors();
  control->LoadFromFile(name);
  EXPECT_EQ(Bytes(), Counting(300, 5));
  EXPECT_EQ(OpenDescriptors(), before);

  HostFaults().FailFileReadAfter = 100;
  EXPECT_THROW(control->LoadFromFile(name), EReadError);
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(DataTest, AFailedLoadChangesNothing) {
  TTempDir dir{"quindle-data"};
  const std::string good = dir.File("good.bin");
  WriteFile(good, Counting(64));
  const std::string huge = dir.File("huge.bin");
  { std::ofstream touch(huge); }
  fs::resize_file(huge, uint64_t{1} << 31);  // sparse: takes no room on the disk

  // Both oversized sources report 1 << 31 bytes, while the largest size that fits is the greatest
  // int32_t, 2147483647. They miss it by a single byte.
  const std::string tooLarge = "Cannot load 2147483648 bytes: at most 2147483647 bytes fit";
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"missing file",
       [&] {
         const std::string missing = dir.File("missing.bin");
         EXPECT_EQ(RaisedMessage<EFOpenError>([&] { control->LoadFromFile(missing); }),
                   "Cannot open file \"" + missing + "\". No such file or directory");
       }},
      {"read error in the middle of a file",
       [&] {
         // Armed inside the case, so it starts after MakeBusy and hits the load itself.
         HostFaults().FailFileReadAfter = 10;
         EXPECT_THROW(control->LoadFromFile(good), EReadError);
       }},
      {"no memory for the content",
       [&] {
         TMemoryStream source;
         source.WriteBuffer(Counting(40).data(), 40);
         // Armed only once the source holds its bytes, so that the failure falls on the control's
         // load and not on filling the source.
         HostFaults().FailStreamGrowth = 1;
         EXPECT_THROW(control->LoadFromStream(source), EOutOfMemory);
       }},
      {"no memory for a buffer",
       [&] {
         HostFaults().FailStreamGrowth = 1;
         EXPECT_THROW(control->LoadFromBuffer(Counting(40).data(), 40), EOutOfMemory);
       }},
      {"stream beyond the largest size",
       [&] {
         THugeStream source;
         EXPECT_EQ(RaisedMessage<EReadError>([&] { control->LoadFromStream(source); }), tooLarge);
       }},
      {"file beyond the largest size",
       [&] {
         EXPECT_EQ(RaisedMessage<EReadError>([&] { control->LoadFromFile(huge); }), tooLarge);
       }},
  };
  for (const auto& [name, load] : cases) {
    SCOPED_TRACE(name);
    MakeBusy();
    const TState before = State();
    load();
    // Comes before the checks, since the Undo below must run without a fault still armed.
    HostFaults().Reset();
    EXPECT_TRUE(State() == before);
    EXPECT_TRUE(events.Take().empty());
    // Equal head pointers do not prove that the acts still fit the bytes. Taking back MakeBusy's
    // insertion and arriving at Counting(100) does.
    ASSERT_TRUE(control->Undo()) << "the history still applies to the data";
    EXPECT_EQ(Bytes(), Counting(100));
  }
}

// ---- saving ----------------------------------------------------------------------------------

TEST_F(DataTest, SaveToBufferCopiesAsManyBytesAsFitAndNoMore) {
  LoadCounting(20);
  struct TCase {
    int32_t room;
    int32_t copied;
  };
  // The control holds 20 bytes. The cases cover more room than needed, an exact fit, too little,
  // none, and a negative room, which copies nothing and raises no error.
  for (const TCase& c : {TCase{30, 20}, TCase{20, 20}, TCase{7, 7}, TCase{0, 0}, TCase{-4, 0}}) {
    SCOPED_TRACE(c.room);
    // The target is larger than any room passed, and the filler 0xEE does not occur in the data.
    // With room 7, bytes 0 to 6 are copied and the other 33 must still be filler.
    Bytes_t target(40, 0xEE);
    EXPECT_EQ(control->SaveToBuffer(target.data(), c.room), c.copied);
    Bytes_t expected = Counting(c.copied);
    expected.resize(40, 0xEE);
    EXPECT_EQ(target, expected);
  }
  // A null buffer is accepted as long as no room is claimed. With a positive count it raises an
  // argument error, as the caller error test shows.
  EXPECT_EQ(control->SaveToBuffer(nullptr, 0), 0);
}

TEST_F(DataTest, SaveToStreamWritesAtTheStreamsPositionAndChangesNothing) {
  LoadCounting(5);
  TMemoryStream target;
  target.WriteBuffer("XXXXXXXX", 8);
  // Five bytes written from position 2 cover positions 2 to 6. The X at 0, 1 and 7 must survive,
  // and the size stays 8.
  target.SetPosition(2);
  const TState before = State();
  control->SaveToStream(target);
  // Fatal on failure, because the next lines read eight bytes through the raw pointer.
  ASSERT_EQ(target.Size(), 8);
  const auto* out = static_cast<const uint8_t*>(target.Memory());
  EXPECT_EQ(Bytes_t(out, out + 8), (Bytes_t{'X', 'X', 0, 1, 2, 3, 4, 'X'}));
  EXPECT_TRUE(State() == before);
  EXPECT_TRUE(events.Take().empty());
}

TEST_F(DataTest, SaveToStreamIntoAStreamThatFailsRaisesTheWriteErrorAndChangesNothing) {
  TTempDir dir{"quindle-data"};
  // Created before the fault is armed, so that the failure hits the write and not the opening.
  // MakeBusy leaves 102 bytes to write, well over the 10 that pass.
  TFileStream target(dir.File("out.bin"), fmCreate);
  MakeBusy();
  const TState before = State();
  HostFaults().FailFileWriteAfter = 10;
  EXPECT_EQ(RaisedMessage<EWriteError>([&] { control->SaveToStream(target); }), "Stream write error");
  HostFaults().Reset();
  EXPECT_TRUE(State() == before);
  EXPECT_TRUE(events.Take().empty());
}

TEST_F(DataTest, SaveToFileReplacesTheContentAndKeepsThePermissionBits) {
  TTempDir dir{"quindle-data"};
  const std::string name = dir.File("out.bin");
  // The old content is longer than the new 33 bytes, so an overwrite that forgot to cut the file
  // would leave a visible tail.
  WriteFile(name, Counting(500));
  ::chmod(name.c_str(), 0640);
  LoadCounting(33);
  control->SaveToFile(name);
  EXPECT_EQ(ReadFile(name), Counting(33));
  EXPECT_EQ(ModeOf(name), 0640u);
  // The directory must hold the target alone, which shows that no temporary file stays behind
  // after a successful save.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.bin"});
}

TEST_F(DataTest, SaveToFileGivesANewFileTheDefaultPermissions) {
  TTempDir dir{"quindle-data"};
  const std::string name = dir.File("new.bin");
  // The mask can only be read by setting another one, so it is put back at once. With a mask of
  // 022 the new file is expected to have 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  LoadCounting(3);
  control->SaveToFile(name);
  EXPECT_EQ(ReadFile(name), Counting(3));
  EXPECT_EQ(ModeOf(name), 0666u & ~mask);
}

TEST_F(DataTest, SaveToFileThroughALinkReplacesTheFileBehindItAndKeepsTheLink) {
  TTempDir dir{"quindle-data"};
  const std::string real = dir.File("real.bin");
  const std::string link = dir.File("link.bin");
  WriteFile(real, Counting(9));
  fs::create_symlink(real, link);
  LoadCounting(4);
  control->SaveToFile(link);
  // Renaming a new file over the link's own name would put a regular file in its place and leave
  // the real one with its old 9 bytes.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(real), Counting(4));
}

TEST_F(DataTest, SaveToFileWritesATargetThatIsNoRegularFileInPlace) {
  TTempDir dir{"quindle-data"};
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Bytes_t received;
  // Opening a pipe for writing blocks until someone reads it. Without this thread the save would
  // wait forever on the main thread.
  std::thread reader([&] { received = ReadFile(fifo); });
  LoadCounting(70);
  control->SaveToFile(fifo);
  // Must come before the comparison: the thread writes to received, and joining makes its content
  // complete and visible here.
  reader.join();
  EXPECT_EQ(received, Counting(70));
  EXPECT_TRUE(fs::is_fifo(fifo));
  // A pipe cannot be replaced by renaming without losing it, and the reader holds the old one. The
  // bytes have to go through the existing entry, with no second file left.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"pipe"});
}

TEST_F(DataTest, AFailedSaveLeavesTheOldFileByteForByteAndNoTemporaryFile) {
  struct TCase {
    const char* name;
    // Sets the fault just before the save, once the old file is written and the data loaded.
    std::function<void()> arm;
    const char* reason;  // nullptr: no room for the temporary copy
  };
  const std::vector<TCase> cases = {
      {"write fails half way", [] { HostFaults().FailFileWriteAfter = 1000; }, nullptr},
      {"write fails at once", [] { HostFaults().FailFileWriteAfter = 0; }, nullptr},
      {"rename fails", [] { HostFaults().FailRename = true; }, "Input/output error"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a directory of its own, so a leftover file can be pinned on the case that
    // produced it.
    TTempDir dir{"quindle-data"};
    const std::string name = dir.File("keep.bin");
    // Differs from the saved data in length and in its first byte, 9 instead of 0, so even a
    // partly replaced file shows.
    const Bytes_t old = Counting(3000, 9);
    WriteFile(name, old);
    ::chmod(name.c_str(), 0604);
    LoadCounting(2500);
    c.arm();
    const std::string reason =
        c.reason != nullptr ? c.reason : "Not enough room for the temporary copy of \"" + name + "\" (No space left on device)";
    EXPECT_EQ(RaisedMessage<EWriteError>([&] { control->SaveToFile(name); }), "Cannot write file \"" + name + "\". " + reason);
    // Keeps a fault from reaching the next case. A write fault still armed would stop the third
    // case before it got to the rename.
    HostFaults().Reset();
    EXPECT_EQ(ReadFile(name), old);
    EXPECT_EQ(ModeOf(name), 0604u);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.bin"});
  }
}

TEST_F(DataTest, AReplaceThatItsProgressStopsLeavesTheOldFileByteForByteAndNoTemporaryFile) {
  TTempDir dir{"quindle-data"};
  const std::string name = dir.File("keep.bin");
  const Bytes_t old = Counting(3000, 9);
  WriteFile(name, old);
  Bytes_t bytes(1 << 20);
  // The second term shifts the pattern every 251 bytes, so it does not repeat at powers of two.
  // Byte 0 is 0 but byte 65536 is 5, and a block landing in the wrong place is noticed.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  std::vector<size_t> told;
  // Builds a progress callback that records each report and returns true while the replace may go
  // on. The limit is captured by value, since the parameter is gone once this function returns.
  auto stopAt = [&](size_t limit) {
    return [&told, limit](size_t written) {
      told.push_back(written);
      return written < limit;
    };
  };
  // The callback first returns false when at least 300000 bytes are reported, which turns into an
  // EAbort.
  EXPECT_EQ(RaisedMessage<EAbort>([&] { ReplaceFileContent(name, bytes.data(), bytes.size(), stopAt(300000)); }),
            "Writing file \"" + name + "\" was cancelled");
  EXPECT_EQ(ReadFile(name), old);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.bin"});
  // At least two reports mean that the content goes out in pieces. It is also fatal because the
  // lines below use the last element.
  ASSERT_GE(told.size(), 2u);
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_GE(told.back(), 300000u);
  // The replace must really have stopped early and not have written the whole megabyte before
  // asking.
  EXPECT_LT(told.back(), bytes.size());

  told.clear();
  // No size reaches this limit, so the same callback now lets the replace finish, and its last
  // report must be the full size.
  ReplaceFileContent(name, bytes.data(), bytes.size(), stopAt(SIZE_MAX));
  EXPECT_EQ(ReadFile(name), bytes);
  EXPECT_EQ(told.back(), bytes.size());
}

// A large replace is written back window by window behind the writes: every window lands in
// place, and a failure or a stop several windows in still leaves the old file and no other.
TEST_F(DataTest, ALargeReplacePutsEveryByteInPlaceAndAFailureOrStopWindowsInKeepsTheOldFile) {
  TTempDir dir{"quindle-data"};
  const std::string name = dir.File("keep.bin");
  const Bytes_t old = Counting(3000, 9);
  // The extra 12345 bytes make the size a multiple of neither 4 nor any larger power of two, so
  // the last window is a partial one.
  Bytes_t bytes((size_t{40} << 20) + 12345);
  // Each group of four bytes holds its own offset, on a little-endian machine, so no two windows
  // are alike. The size leaves a remainder of 1 when divided by 4, and the minimum keeps the last
  // copy inside the vector.
  for (size_t i = 0; i < bytes.size(); i += 4) std::memcpy(&bytes[i], &i, std::min<size_t>(4, bytes.size() - i));
  struct TCase {
    const char* name;
    std::function<void()> arm;
    size_t stopAt;
    std::string message;
  };
  // The failure comes 7 bytes past 20 MiB and the stop at 30 MiB of about 40, so in both cases
  // much has been written before it breaks off.
  const std::vector<TCase> cases = {
      {"a write fails", [] { HostFaults().FailFileWriteAfter = (int64_t{20} << 20) + 7; }, SIZE_MAX,
       "Cannot write file \"" + name + "\". Not enough room for the temporary copy of \"" + name + "\" (No space left on device)"},
      {"the progress stops it", [] {}, size_t{30} << 20, "Writing file \"" + name + "\" was cancelled"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(name, old);
    c.arm();
    // Used in both cases. With SIZE_MAX it never stops the write, which leaves the armed fault as
    // the one cause of failure.
    const TWriteProgress progress = [&c](size_t written) { return written < c.stopAt; };
    std::string message = "no exception";
    // The base class is caught because a failed write and a stop raise different types. The
    // initial text shows up in the comparison if nothing is raised.
    try {
      ReplaceFileContent(name, bytes.data(), bytes.size(), progress);
    } catch (const Exception& e) {
      message = e.Message();
    }
    HostFaults().Reset();
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(ReadFile(name), old);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.bin"});
  }
  // Without a progress callback the replace runs to its end, so this also covers that argument
  // being left out.
  ReplaceFileContent(name, bytes.data(), bytes.size());
  // Compared as a plain bool, so a mismatch does not print the contents.
  EXPECT_TRUE(ReadFile(name) == bytes);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.bin"});
}

// The system itself stops the write half way: a file size limit makes it fail as a full disk
// would. The limit holds only around the save, so that nothing else of the test is cut short.
TEST_F(DataTest, ASaveThatTheSystemStopsHalfWayLeavesTheOldFileByteForByte) {
  TTempDir dir{"quindle-data"};
  const std::string name = dir.File("keep.bin");
  const Bytes_t old = Counting(3000, 3);
  WriteFile(name, old);
  LoadCounting(2500);

  rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Below the 2500 bytes to be saved. Only the soft limit is lowered; an unprivileged process
  // could not raise the hard one again.
  small.rlim_cur = 1000;
  // By default this signal ends the process when a write passes the limit. Ignored, it lets the
  // write fail with an error code instead, the one behind "File too large".
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message = "no exception";
  try {
    control->SaveToFile(name);
  } catch (const EWriteError& e) {
    message = e.Message();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Put back after the limit is lifted. In the other order, a write in between could still end the
  // process.
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(message, "Cannot write file \"" + name + "\". File too large");
  EXPECT_EQ(ReadFile(name), old);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.bin"});
}

// The save runs in a child process without privileges, since the superuser may write any file.
TEST_F(DataTest, SaveToFileRefusesAReadOnlyFileAndLeavesIt) {
  TTempDir dir{"quindle-data"};
  const std::string name = dir.File("locked.bin");
  const Bytes_t old = Counting(50, 1);
  WriteFile(name, old);
  // Read-only for the owner as well, so the save is refused even when the tests already run as an
  // ordinary user who owns the file.
  ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
  // Any user may create and rename files in the directory. The refusal must therefore come from
  // the file's own mode and not from a failure to place a temporary file beside it.
  ASSERT_EQ(::chmod(fs::path(name).parent_path().c_str(), 0777), 0);
  LoadCounting(20);

  // The child reports through its exit status, because test failures recorded in it never reach
  // the parent. Success is 0, and each other value names what went wrong.
  enum { kRefused = 0, kWrongMessage, kNoException, kOtherException, kFileChanged, kNoUnprivilegedUser };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit on every path. Neither the rest of the test nor the destructors
  // of this scope run in it, so the directory is still there for the parent.
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    // The group has to change first: once the user ID is dropped, the process no longer has the
    // right to change its group.
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(kNoUnprivilegedUser);
    int result = kNoException;
    try {
      control->SaveToFile(name);
    } catch (const EFCreateError& e) {
      result = e.Message() == "Cannot create file \"" + name + "\". Permission denied" ? kRefused : kWrongMessage;
    } catch (...) {
      result = kOtherException;
    }
    // Runs only after the expected refusal, so a changed file cannot hide a wrong message or
    // exception.
    if (result == kRefused && ReadFile(name) != old) result = kFileChanged;
    ::_exit(result);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit status below has a meaning only if the child ended by itself and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kRefused);
  EXPECT_EQ(ReadFile(name), old);
  EXPECT_EQ(ModeOf(name), 0444u);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"locked.bin"});
}

TEST_F(DataTest, SaveToFileInAMissingDirectoryRaisesACreateError) {
  TTempDir dir{"quindle-data"};
  const std::string name = dir.File("no/such/dir.bin");
  LoadCounting(3);
  EXPECT_EQ(RaisedMessage<EFCreateError>([&] { control->SaveToFile(name); }),
            "Cannot create file \"" + name + "\". No such file or directory");
}

// ---- DataSize ----------------------------------------------------------------------------------

TEST_F(DataTest, GrowingDataSizeAppendsZeroBytesAndFiresOnChangeOnly) {
  LoadCounting(10);
  // Cleared so that the check after the resize shows that SetDataSize sets it.
  Q::Modified(*control) = false;
  control->SetDataSize(20);
  Bytes_t expected = Counting(10);
  expected.resize(20, 0);
  EXPECT_EQ(Bytes(), expected);
  EXPECT_EQ(Q::RowCount(*control), 2);
  EXPECT_TRUE(Q::Modified(*control));
  EXPECT_EQ(events.Take(), std::vector<std::string>{"change"});
  EXPECT_FALSE(control->CanUndo()) << "DataSize records nothing";
}

TEST_F(DataTest, ShrinkingDataSizePullsTheCaretSelectionAndViewBackWithoutCaretEvent) {
  LoadCounting(200);
  TCustomQuindle& q = *control;
  // Digits are counted from 1, so byte n has positions 2n + 1 and 2n + 2.
  control->MoveCaretTo(2 * 180 + 2, false);  // second digit of byte 180
  control->SetSelection(150, 190, true);
  Q::TopRow(q) = 10;
  events.Clear();

  control->SetDataSize(40);
  EXPECT_EQ(Bytes(), Counting(40));
  EXPECT_EQ(Q::RowCount(q), 3);
  EXPECT_EQ(control->GetOffset(), 39);
  EXPECT_FALSE(Q::CaretHigh(q)) << "the caret keeps its digit side";
  EXPECT_FALSE(Q::Selected(q));
  // The view may not scroll past the last page. With 3 rows left, the top row is 3 minus the
  // visible rows, or 0 if all of them fit.
  EXPECT_EQ(Q::TopRow(q), std::max(0, 3 - Q::VisibleRows(q)));
  // The caret moved and the selection vanished, yet neither has an event of its own: pulling them
  // back counts as part of the change.
  EXPECT_EQ(events.Take(), std::vector<std::string>{"change"});
}

TEST_F(DataTest, DataSizeOfTheCurrentSizeChangesNothing) {
  LoadCounting(10);
  Q::Modified(*control) = false;
  control->SetDataSize(10);
  EXPECT_FALSE(Q::Modified(*control));
  EXPECT_TRUE(events.Take().empty());
}

TEST_F(DataTest, DataSizeZeroEmptiesTheData) {
  LoadCounting(10);
  control->SetOffset(5);
  // The one way here to get down to no bytes at all. An empty load leaves a zero byte, and
  // deletions or replacements that would remove everything are refused.
  control->SetDataSize(0);
  EXPECT_TRUE(control->IsEmpty());
  EXPECT_EQ(Q::RowCount(*control), 0);
  EXPECT_EQ(control->GetOffset(), 0);
  EXPECT_EQ(Q::TopRow(*control), 0);
}

TEST_F(DataTest, AFailureToGrowDataSizeChangesNothing) {
  MakeBusy();
  const TState before = State();
  HostFaults().FailStreamGrowth = 1;
  // Far more than the 102 bytes present, so the data has to grow and meets the armed failure.
  EXPECT_THROW(control->SetDataSize(50000), EOutOfMemory);
  EXPECT_TRUE(State() == before);
  EXPECT_TRUE(events.Take().empty());
}

// ---- caller errors -------------------------------------------------------------------------------

TEST_F(DataTest, CallerErrorsRaiseArgumentErrorsAndChangeNothing) {
  // Every call here raises, in contrast to ranges that select nothing. A negative count is an
  // error for LoadFromBuffer and for ModifyData's newCount, while InsertData treats one as nothing
  // to insert.
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[&] { control->SetDataSize(-1); }, "DataSize must not be negative (-1)"},
      {[&] { control->LoadFromBuffer(Counting(3).data(), -3); }, "LoadFromBuffer: count must not be negative (-3)"},
      {[&] { control->LoadFromBuffer(nullptr, 3); },
       "LoadFromBuffer: source must not be null when the count is positive"},
      {[&] { control->InsertData(2, nullptr, 3, true); },
       "InsertData: source must not be null when the count is positive"},
      {[&] { control->ModifyData(2, nullptr, 3, true); },
       "ModifyData: source must not be null when the count is positive"},
      {[&] { control->ModifyData(2, 1, nullptr, 3, true); },
       "ModifyData: source must not be null when the count is positive"},
      {[&] { control->ModifyData(2, 1, "abc", -1, true); }, "ModifyData: newCount must not be negative (-1)"},
      {[&] { control->SaveToBuffer(nullptr, 3); }, "SaveToBuffer: buffer must not be null when the count is positive"},
  };
  for (const auto& [call, message] : cases) {
    SCOPED_TRACE(message);
    // Run anew for each call, so that each is judged from the same state and a change by one
    // cannot hide in the next.
    MakeBusy();
    const TState before = State();
    EXPECT_EQ(RaisedMessage<EArgumentError>(call), message);
    EXPECT_TRUE(State() == before);
    EXPECT_TRUE(events.Take().empty());
  }
}

// ---- InsertData ------------------------------------------------------------------------------------

TEST_F(DataTest, InsertDataPutsTheBytesInFrontOfTheOffset) {
  struct TCase {
    int32_t offset;
    Bytes_t expected;
  };
  const std::vector<TCase> cases = {
      {0, {9, 8, 0, 1, 2, 3}},
      {2, {0, 1, 9, 8, 2, 3}},
      {4, {0, 1, 2, 3, 9, 8}},  // at DataSize: appends
  };
  const uint8_t source[] = {9, 8};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.offset);
    LoadCounting(4);
    control->SetOffset(3);
    control->SetSelection(1, 2, true);
    Q::Modified(*control) = false;
    events.Clear();
    control->InsertData(c.offset, source, 2, false);
    EXPECT_EQ(Bytes(), c.expected);
    EXPECT_TRUE(Q::Modified(*control));
    EXPECT_EQ(events.Take(), std::vector<std::string>{"change"});
    // Caret and selection stay on their offsets and do not travel with the bytes. After inserting
    // at 0, offset 3 holds the value 1 where it held 3 before.
    EXPECT_EQ(control->GetOffset(), 3) << "the caret keeps its byte offset";
    EXPECT_EQ(control->GetSelStart(), 1);
    EXPECT_EQ(control->GetSelLength(), 2);
  }
}

TEST_F(DataTest, InsertDataOutsideTheDataOrWithoutBytesDoesNothing) {
  const uint8_t source[] = {1, 2, 3};
  // The data has 4 bytes. Offset 4 would append, so 5 is the first one outside. Undo is requested,
  // and still nothing may be recorded.
  for (const auto& [offset, count] : std::vector<std::pair<int32_t, int32_t>>{{5, 3}, {-1, 3}, {2, 0}, {2, -2}}) {
    SCOPED_TRACE(testing::Message() << offset << ", " << count);
    LoadCounting(4);
    Q::Modified(*control) = false;
    events.Clear();
    control->InsertData(offset, source, count, true);
    EXPECT_EQ(Bytes(), Counting(4));
    EXPECT_FALSE(Q::Modified(*control));
    EXPECT_FALSE(control->CanUndo());
    EXPECT_TRUE(events.Take().empty());
  }
}

TEST_F(DataTest, InsertDataIntoAnEmptyControlGivesDataWithoutMovingTheCaret) {
  ASSERT_TRUE(control->IsEmpty());
  control->InsertData(0, "abc", 3, false);
  EXPECT_EQ(Bytes(), (Bytes_t{'a', 'b', 'c'}));
  EXPECT_EQ(Q::RowCount(*control), 1);
  // A load switches to the hex area; an insertion into an empty control leaves the area as it is.
  EXPECT_FALSE(Q::InHexArea(*control));
  EXPECT_EQ(control->GetDLen(), 2);
}

// The source points into the control's own data, which the change itself moves or overwrites, so
// its bytes must be the ones from before the change. In the overlapping case a plain forward copy
// would give 0, 1, 0, 1, 0, 1, 0, 7.
TEST_F(DataTest, ASourceInsideTheDataGivesTheRightBytes) {
  struct TCase {
    const char* name;
    // The address is taken inside the closure, after the data has been loaded; one taken earlier
    // might point into a block that is gone.
    std::function<void(TCustomQuindle&)> change;
    Bytes_t expected;
  };
  const std::vector<TCase> cases = {
      {"insert before the source",
       [](TCustomQuindle& q) { q.InsertData(1, static_cast<uint8_t*>(q.DataAddr()) + 2, 3, true); },
       {0, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7}},
      {"insert a large block",
       [](TCustomQuindle& q) { q.InsertData(0, q.DataAddr(), 8, true); },
       {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7}},
      {"replace growing",
       [](TCustomQuindle& q) { q.ModifyData(1, 1, static_cast<uint8_t*>(q.DataAddr()) + 4, 4, true); },
       {0, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7}},
      {"replace shrinking",
       [](TCustomQuindle& q) { q.ModifyData(0, 5, static_cast<uint8_t*>(q.DataAddr()) + 3, 2, true); },
       {3, 4, 5, 6, 7}},
      {"overwrite overlapping",
       [](TCustomQuindle& q) { q.ModifyData(2, q.DataAddr(), 5, true); },
       {0, 1, 0, 1, 2, 3, 4, 7}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoadCounting(8);
    c.change(*control);
    EXPECT_EQ(Bytes(), c.expected);
    // Undo and Redo show that the history recorded the bytes of the original source too, not what
    // lay at that address after the move.
    ASSERT_TRUE(control->Undo());
    EXPECT_EQ(Bytes(), Counting(8));
    ASSERT_TRUE(control->Redo());
    EXPECT_EQ(Bytes(), c.expected);
  }

  // Growing past the block the data had moves it away from under the source.
  LoadCounting(10000);
  control->InsertData(0, control->DataAddr(), 10000, true);
  Bytes_t twice = Counting(10000);
  twice.insert(twice.end(), twice.begin(), twice.end());
  EXPECT_EQ(Bytes(), twice);
  LoadCounting(10000);
  // The source, bytes 1000 to 9999, contains the 10 bytes being replaced. The result is 9000 bytes
  // in front, 9000 from the source and the 990 from 9010 on, 18990 in all.
  control->ModifyData(9000, 10, static_cast<uint8_t*>(control->DataAddr()) + 1000, 9000, true);
  Bytes_t replaced = Counting(9000);
  const Bytes_t middle = Counting(9000, 1000);
  const Bytes_t tail = Counting(990, 9010);
  replaced.insert(replaced.end(), middle.begin(), middle.end());
  replaced.insert(replaced.end(), tail.begin(), tail.end());
  EXPECT_EQ(Bytes(), replaced);
}

TEST_F(DataTest, AFailureToGrowForAnInsertionChangesNothing) {
  MakeBusy();
  const TState before = State();
  HostFaults().FailStreamGrowth = 1;
  EXPECT_THROW(control->InsertData(50, Counting(20000).data(), 20000, true), EOutOfMemory);
  EXPECT_TRUE(State() == before);
  EXPECT_TRUE(events.Take().empty());
}

// ---- DeleteData and DeleteSelection ---------------------------------------------------------------

TEST_F(DataTest, DeleteDataRemovesTheRangeUpToTheEndOfTheData) {
  struct TCase {
    int32_t offset, count;
    Bytes_t expected;
  };
  const std::vector<TCase> cases = {
      {2, 3, {0, 1, 5, 6, 7}},
      {5, 100, {0, 1, 2, 3, 4}},  // stops at the end
      {1, 8, {0}},                // everything but the first byte
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.offset);
    LoadCounting(8);
    events.Clear();
    control->DeleteData(c.offset, c.count, false);
    EXPECT_EQ(Bytes(), c.expected);
    EXPECT_EQ(Q::RowCount(*control), 1);
    EXPECT_EQ(events.Take(), std::vector<std::string>{"change"});
  }
}

TEST_F(DataTest, DeleteDataOfNothingDoesNothing) {
  // The data has 8 bytes. Offset 8 is outside for a deletion, since no byte lies there, although
  // an insertion at the size would append.
  for (const auto& [offset, count] : std::vector<std::pair<int32_t, int32_t>>{{-1, 3}, {3, 0}, {3, -5}, {8, 2}, {9, 2}}) {
    SCOPED_TRACE(testing::Message() << offset << ", " << count);
    LoadCounting(8);
    Q::Modified(*control) = false;
    events.Clear();
    control->DeleteData(offset, count, true);
    EXPECT_EQ(Bytes(), Counting(8));
    EXPECT_FALSE(Q::Modified(*control));
    EXPECT_FALSE(control->CanUndo());
    EXPECT_TRUE(events.Take().empty());
  }
}

TEST_F(DataTest, DeletingTheWholeBufferIsRefusedBeforeAnythingChanges) {
  // MakeBusy leaves 102 bytes. The first count covers them exactly, and the others reach past the
  // end and must be refused just the same.
  for (const int32_t count : {102, 106, 1000}) {
    SCOPED_TRACE(count);
    MakeBusy();
    const TState before = State();
    EXPECT_EQ(RaisedMessage<EQuindle>([&] { control->DeleteData(0, count, true); }), "Cannot delete whole buffer");
    // The snapshot holds the undo head, so a deletion recorded first and refused afterwards would
    // be caught.
    EXPECT_TRUE(State() == before);
    EXPECT_TRUE(events.Take().empty());
  }
}

TEST_F(DataTest, DeleteDataPullsTheCaretAndTheSelectionIntoTheShorterData) {
  LoadCounting(40);
  // The first digit of byte 38. After the deletion 20 bytes remain, so the caret goes to byte 19
  // and stays on the first digit.
  control->MoveCaretTo(2 * 38 + 1, false);
  control->SetSelection(30, 39, true);
  events.Clear();
  control->DeleteData(20, 20, false);
  EXPECT_EQ(control->GetOffset(), 19);
  EXPECT_TRUE(Q::CaretHigh(*control));
  EXPECT_FALSE(Q::Selected(*control));
  EXPECT_EQ(Q::RowCount(*control), 2);
  EXPECT_EQ(events.Take(), std::vector<std::string>{"change"});
}

TEST_F(DataTest, DeleteSelectionRemovesTheBytesCancelsTheSelectionAndPutsTheCaretAtItsStart) {
  LoadCounting(40);
  control->SetOffset(35);
  control->SetSelection(10, 19, true);
  events.Clear();
  control->DeleteSelection(true);
  // Removing 10 to 19 inclusive leaves 0 to 9 followed by 20 to 39.
  Bytes_t expected = Counting(10);
  const Bytes_t rest = Counting(20, 20);
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(Bytes(), expected);
  EXPECT_FALSE(Q::Selected(*control));
  EXPECT_EQ(control->GetDLen(), 21);
  // The order counts: handlers hear of the new data before the selection and the caret. DeleteData
  // itself fires the change alone, and the other two come with deleting a selection.
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"change", "selection", "caret"}));
}

TEST_F(DataTest, DeletingASelectionThatEndsTheDataLeavesTheCaretOnTheNewLastByteOrBefore) {
  struct TCase {
    int32_t caret;  // caret offset before the deletion
    int32_t expected;
  };
  // 30 bytes remain. From 35 the caret would go to the selection's start, 30, which no longer
  // exists, so it ends on 29. From 5, in front of the selection, it does not move.
  for (const TCase& c : {TCase{35, 29}, TCase{5, 5}}) {
    SCOPED_TRACE(c.caret);
    LoadCounting(40);
    control->SetOffset(c.caret);
    control->SetSelection(30, 39, true);
    control->DeleteSelection(false);
    EXPECT_EQ(control->GetDataSize(), 30);
    EXPECT_EQ(control->GetOffset(), c.expected);
  }
}

TEST_F(DataTest, DeleteSelectionWithoutASelectionOrOfAllBytes) {
  LoadCounting(10);
  events.Clear();
  control->DeleteSelection(true);
  EXPECT_EQ(Bytes(), Counting(10));
  EXPECT_TRUE(events.Take().empty());

  // Selecting everything turns the deletion into one of the whole data, which is refused before
  // the selection is cancelled.
  control->SelectAll();
  events.Clear();
  EXPECT_THROW(control->DeleteSelection(true), EQuindle);
  EXPECT_TRUE(Q::Selected(*control)) << "a refused deletion keeps the selection";
  EXPECT_EQ(Bytes(), Counting(10));
  EXPECT_TRUE(events.Take().empty());
}

// ---- ModifyData ------------------------------------------------------------------------------------

TEST_F(DataTest, OverwritingStopsAtTheEndOfTheDataAndItsUndoRestoresExactlyThoseBytes) {
  LoadCounting(20);
  Q::Modified(*control) = false;
  events.Clear();
  // Three of the ten source bytes fit, at 17 to 19, and overwriting does not lengthen the data.
  // The temporary vector lives until the call has returned.
  control->ModifyData(17, Counting(10, 100).data(), 10, true);
  Bytes_t expected = Counting(17);
  for (uint8_t b : {100, 101, 102}) expected.push_back(b);
  EXPECT_EQ(Bytes(), expected);
  EXPECT_TRUE(Q::Modified(*control));
  EXPECT_EQ(events.Take(), std::vector<std::string>{"change"});

  // The recorded act is reached through the head's Prev and not read from the head itself.
  const TQuindleAct& undo = *Q::UndoHead(*Q::ActsMgr(*control))->Prev;
  // The old bytes 17, 18 and 19 in hexadecimal. Recording ten bytes would have read past the end
  // of the data.
  EXPECT_EQ(undo.Data, std::string("\x11\x12\x13"));
  ASSERT_TRUE(control->Undo());
  EXPECT_EQ(Bytes(), Counting(20));
}

TEST_F(DataTest, OverwritingNothingDoesNothing) {
  // With 20 bytes, offset 20 has nothing to overwrite and is ignored, unlike the form with an old
  // count, which appends there.
  for (const auto& [offset, count] : std::vector<std::pair<int32_t, int32_t>>{{-1, 2}, {3, 0}, {20, 2}, {25, 2}}) {
    SCOPED_TRACE(testing::Message() << offset << ", " << count);
    LoadCounting(20);
    Q::Modified(*control) = false;
    events.Clear();
    control->ModifyData(offset, "ab", count, true);
    EXPECT_EQ(Bytes(), Counting(20));
    EXPECT_FALSE(Q::Modified(*control));
    EXPECT_FALSE(control->CanUndo());
    EXPECT_TRUE(events.Take().empty());
  }
}

TEST_F(DataTest, ReplacingGrowsOrShrinksTheDataAndKeepsTheBytesBehindInOrder) {
  struct TCase {
    const char* name;
    int32_t offset, oldCount;
    Bytes_t source;
    Bytes_t expected;
  };
  // For "2 by 5", bytes 1 and 2 give way to five sevens and 3, 4, 5 move up by three. In the last
  // case 50 is cut to the two bytes left from offset 4, so a single 1 replaces 4 and 5.
  const std::vector<TCase> cases = {
      {"old count 0 inserts", 2, 0, {9, 9}, {0, 1, 9, 9, 2, 3, 4, 5}},
      {"old count 0 at the end appends", 6, 0, {9}, {0, 1, 2, 3, 4, 5, 9}},
      {"new count 0 deletes", 1, 3, {}, {0, 4, 5}},
      {"2 by 5 grows by 3", 1, 2, {7, 7, 7, 7, 7}, {0, 7, 7, 7, 7, 7, 3, 4, 5}},
      {"5 by 2 shrinks by 3", 0, 5, {8, 8}, {8, 8, 5}},
      {"same count overwrites", 4, 2, {6, 6}, {0, 1, 2, 3, 6, 6}},
      {"old count past the end is clamped", 4, 50, {1}, {0, 1, 2, 3, 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoadCounting(6);
    events.Clear();
    // An empty source may hand over a null pointer. That is allowed, because the null check
    // applies to positive counts.
    control->ModifyData(c.offset, c.oldCount, c.source.data(), static_cast<int32_t>(c.source.size()), false);
    EXPECT_EQ(Bytes(), c.expected);
    EXPECT_EQ(Q::RowCount(*control), 1);
    EXPECT_EQ(events.Take(), std::vector<std::string>{"change"});
  }
}

TEST_F(DataTest, ReplacingOutsideTheDataDoesNothingAndReplacingAllByNoneIsRefused) {
  // With 6 bytes, offset 6 still appends, so 7 is the first offset too far.
  for (const int32_t offset : {-1, 7}) {
    SCOPED_TRACE(offset);
    LoadCounting(6);
    events.Clear();
    control->ModifyData(offset, 1, "a", 1, true);
    EXPECT_EQ(Bytes(), Counting(6));
    EXPECT_FALSE(control->CanUndo());
    EXPECT_TRUE(events.Take().empty());
  }
  MakeBusy();
  const TState before = State();
  // The old count of 200 is cut to the 102 bytes present, and with no new bytes this amounts to
  // deleting everything.
  EXPECT_EQ(RaisedMessage<EQuindle>([&] { control->ModifyData(0, 200, "", 0, true); }), "Cannot delete whole buffer");
  EXPECT_TRUE(State() == before);
}

TEST_F(DataTest, ReplacingIntoAnEmptyControlGivesData) {
  control->ModifyData(0, 0, "xyz", 3, false);
  EXPECT_EQ(Bytes(), (Bytes_t{'x', 'y', 'z'}));
}

TEST_F(DataTest, AReplacementThatShrinksPullsTheCaretAndSelectionBack) {
  LoadCounting(40);
  control->SetOffset(39);
  control->SetSelection(20, 35, true);
  // 40 bytes minus 30 plus 2 leave 12. The caret falls from 39 to 11, and the selection from 20 to
  // 35 lies wholly outside and is dropped.
  control->ModifyData(10, 30, "ab", 2, false);
  EXPECT_EQ(control->GetDataSize(), 12);
  EXPECT_EQ(control->GetOffset(), 11);
  EXPECT_FALSE(Q::Selected(*control));
}

TEST_F(DataTest, AFailureToGrowForAReplacementChangesNothing) {
  MakeBusy();
  const TState before = State();
  HostFaults().FailStreamGrowth = 1;
  EXPECT_THROW(control->ModifyData(5, 1, Counting(20000).data(), 20000, true), EOutOfMemory);
  EXPECT_TRUE(State() == before);
  EXPECT_TRUE(events.Take().empty());
}

// ---- SelData and GetStrAtPos -------------------------------------------------------------------------

TEST_F(DataTest, SelDataReadsTheSelectedBytesOrNothing) {
  LoadCounting(30);
  EXPECT_EQ(control->GetSelData(), "");
  control->SetSelection(3, 5, true);
  // The range starts after byte 0 on purpose: a string built from a literal ends at its first zero
  // character.
  EXPECT_EQ(control->GetSelData(), std::string("\x03\x04\x05"));
  control->CancelSelection(true);
  EXPECT_EQ(control->GetSelData(), "");
}

TEST_F(DataTest, SettingSelDataReplacesTheSelectionSelectsTheNewBytesAndMovesTheCaret) {
  LoadCounting(30);
  control->SetOffset(25);
  control->SetSelection(3, 5, true);
  events.Clear();
  // Three bytes give way to five, so the selection grows from 3 to 5 into 3 to 7. The caret goes
  // to its start, at digit position 2 * 3 + 1 = 7.
  control->SetSelData("ABCDE");
  Bytes_t expected = Counting(3);
  for (char ch : std::string("ABCDE")) expected.push_back(static_cast<uint8_t>(ch));
  const Bytes_t rest = Counting(24, 6);
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(Bytes(), expected);
  EXPECT_EQ(Q::SelStart(*control), 3);
  EXPECT_EQ(Q::SelEnd(*control), 7);
  EXPECT_EQ(control->GetDLen(), 7);
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"change", "selection", "caret"}));
}

TEST_F(DataTest, SettingEmptySelDataDeletesTheSelectedBytesAndCancelsTheSelection) {
  LoadCounting(30);
  control->SetSelection(10, 19, true);
  // An empty string over a selection acts like deleting it: 30 minus 10 bytes remain and the caret
  // lands on byte 10.
  control->SetSelData("");
  EXPECT_EQ(control->GetDataSize(), 20);
  EXPECT_FALSE(Q::Selected(*control));
  EXPECT_EQ(control->GetDLen(), 21);
}

TEST_F(DataTest, SettingEmptySelDataOverTheWholeDataIsRefusedAndNothingChanges) {
  MakeBusy();
  control->SelectAll();
  events.Clear();
  // Taken after SelectAll, so the comparison also covers the selection of all bytes, which must
  // survive the refusal.
  const TState before = State();
  EXPECT_EQ(RaisedMessage<EQuindle>([&] { control->SetSelData(""); }), "Cannot delete whole buffer");
  EXPECT_TRUE(State() == before);
  EXPECT_TRUE(events.Take().empty());
}

TEST_F(DataTest, SettingSelDataWithoutASelectionOverwritesFromTheCaretWithinTheData) {
  LoadCounting(30);
  control->SetOffset(29);
  events.Clear();
  // The caret is on the last byte, so only X fits. The new selection covers the one byte written
  // and not the three given, hence 29 to 29.
  control->SetSelData("XYZ");
  Bytes_t expected = Counting(29);
  expected.push_back('X');
  EXPECT_EQ(Bytes(), expected);
  EXPECT_TRUE(Q::Selected(*control));
  EXPECT_EQ(Q::SelStart(*control), 29);
  EXPECT_EQ(Q::SelEnd(*control), 29);
  EXPECT_EQ(control->GetOffset(), 29) << "the caret does not move";
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"change", "selection"}));

  // Needed for the next step: with the selection from the first call still in place, an empty
  // string would delete that byte.
  control->CancelSelection(false);
  events.Clear();
  control->SetSelData("");
  EXPECT_EQ(Bytes(), expected);
  EXPECT_TRUE(events.Take().empty());
}

TEST_F(DataTest, GetStrAtPosCopiesTheRange) {
  LoadCounting(30);
  // A non-empty start shows that the result replaces the old text, also for a count of 0, which
  // succeeds and leaves an empty string.
  AnsiString s = "old";
  EXPECT_TRUE(control->GetStrAtPos(28, 2, s));
  EXPECT_EQ(s, std::string("\x1c\x1d"));
  EXPECT_TRUE(control->GetStrAtPos(5, 0, s));
  EXPECT_EQ(s, "");
}
