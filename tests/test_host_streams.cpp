// SPDX-License-Identifier: MIT
// Streams and string lists: the memory stream's block, loading and saving, file errors and
// armed failures of memory, reads and writes; update brackets of string lists.
#include "host/Classes.h"
#include "tests/support/HostTest.h"
#include "tests/support/RaisedMessage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quindle::host;

namespace {

// Gives each test a directory of its own for files and pipes, with helpers that bypass the streams
// under test, so that a fault in a stream cannot hide itself when its result is checked.
class StreamTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The process id and the test name together keep tests that run at the same time in different
    // processes out of each other's files.
    dir = std::filesystem::temp_directory_path() /
          ("quindle-host-streams-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // Runs before the base class is torn down, the reverse of SetUp. Everything in the directory
    // goes, named pipes included.
    std::filesystem::remove_all(dir);
    HostTest::TearDown();
  }
  std::string PathOf(const std::string& name) const { return (dir / name).string(); }
  void WriteFile(const std::string& name, const std::string& bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file, so the bytes can be read as soon as the helper returns.
    std::ofstream(PathOf(name), std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) {
    // Reads raw characters, so whitespace and zero bytes are kept. A file that cannot be opened
    // gives an empty string and no error.
    std::ifstream in(PathOf(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Takes the length from Size, so zero bytes inside the block are part of the compared text.
  static std::string Content(TMemoryStream& s) {
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  }

  std::filesystem::path dir;
};

// ---- memory stream ---------------------------------------------------------------------------------

TEST_F(StreamTest, SetSizeKeepsTheBytesThatRemainWhereverTheBlockMoves) {
  TMemoryStream s;
  s.WriteBuffer("0123456789", 10);
  s.SetSize(1 << 20);  // the block grows well past its first allocation
  EXPECT_EQ(std::memcmp(s.Memory(), "0123456789", 10), 0);
  // The write left the position at 10; cutting the size to 4 must pull it back to 4, or it would
  // stand beyond the end.
  s.SetSize(4);
  EXPECT_EQ(Content(s), "0123");
  EXPECT_EQ(s.Position(), 4) << "the position follows a shrinking end";
  s.SetSize(0);
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Memory(), nullptr);
}

TEST_F(StreamTest, WritePastTheEndGrowsAndReadStopsAtTheEnd) {
  TMemoryStream s;
  s.WriteBuffer("abc", 3);
  // Moving past the end is allowed and does not change the size by itself. The next write fills
  // the gap: bytes 3 and 4 become zero, z lands at 5 and the size is 6.
  s.SetPosition(5);
  s.WriteBuffer("z", 1);
  EXPECT_EQ(Content(s), std::string("abc\0\0z", 6));
  s.SetPosition(4);
  char buffer[8] = {};
  // Six bytes less position 4 leaves two, so the request for eight is cut short without an error.
  // At the end the answer is 0.
  EXPECT_EQ(s.Read(buffer, 8), 2);
  EXPECT_EQ(s.Read(buffer, 8), 0);
  s.SetPosition(4);
  // Unlike Read, ReadBuffer insists on the full count. It needs three bytes, finds two and raises,
  // and those two have been consumed, which is why the position below is 6 and not 4.
  EXPECT_THROW(s.ReadBuffer(buffer, 3), EReadError);
  EXPECT_EQ(s.Seek(-1, soBeginning), -1) << "a position before the start is refused";
  EXPECT_EQ(s.Position(), 6);
}

TEST_F(StreamTest, WritingTheStreamsOwnBytesCopiesThemEvenWhenTheBlockMovesOrOverlaps) {
  std::string text(10000, '\0');
  // The letters depend on the position, so a copy that starts at the wrong byte shows up in the
  // comparison.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  TMemoryStream s;
  s.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  // The source pointer lies inside the block that has to grow from 10000 to 20000 bytes. If the
  // old block were given up before the copy, the pointer would refer to memory that is gone.
  s.WriteBuffer(s.Memory(), s.Size());  // grows past the block's capacity
  EXPECT_EQ(Content(s), text + text);

  TMemoryStream small;
  small.WriteBuffer("abcdef", 6);
  small.SetPosition(2);
  // Source bytes 0 to 5 go to places 2 to 7. A plain forward copy would read bytes it had just
  // overwritten and end as "abababab"; the right result keeps "ab" and appends the original six.
  small.WriteBuffer(small.Memory(), 6);  // overlaps its own source and grows
  EXPECT_EQ(Content(small), "ababcdef");
}

TEST_F(StreamTest, LoadFromStreamReadsTheSourceFromItsBeginning) {
  TMemoryStream source;
  source.WriteBuffer("hello", 5);  // the position stands at the end
  TMemoryStream target;
  // Longer than the new content on purpose: 11 bytes are replaced by 5, and none of the old tail
  // may remain.
  target.WriteBuffer("old content", 11);
  target.LoadFromStream(source);
  EXPECT_EQ(Content(target), "hello");
  EXPECT_EQ(target.Position(), 0);
}

TEST_F(StreamTest, FailedGrowthRaisesOutOfMemoryAndLeavesTheStreamAsItWas) {
  TMemoryStream s;
  s.WriteBuffer("keep", 4);
  // The number counts attempts to grow, so 1 makes the next one fail. The 20000 bytes are far more
  // than the four already held, which forces that attempt.
  HostFaults().FailStreamGrowth = 1;
  const std::string big(20000, 'x');
  EXPECT_EQ(RaisedMessage<EOutOfMemory>([&] { s.WriteBuffer(big.data(), static_cast<int64_t>(big.size())); }),
            "Out of memory");
  EXPECT_EQ(Content(s), "keep");
  EXPECT_EQ(s.Position(), 4);
  // Armed again because the first failure used the fault up. This time growth is asked for through
  // SetSize, which must leave the stream as untouched as a write does.
  HostFaults().FailStreamGrowth = 1;
  EXPECT_THROW(s.SetSize(100000), EOutOfMemory);
  EXPECT_EQ(Content(s), "keep");
  s.SetSize(100000);  // the fault fired once
  EXPECT_EQ(s.Size(), 100000);
}

TEST_F(StreamTest, AShrinkThatFindsNoSmallerBlockKeepsTheLargerOneWithItsBytes) {
  TMemoryStream s;
  const std::string bytes(40000, 'k');
  s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  HostFaults().FailStreamShrink = 1;
  s.SetSize(5);
  EXPECT_EQ(Content(s), "kkkkk");
  // Places 5 to 9 still held k from the earlier 40000 bytes, because the large block was kept.
  // They have to be cleared on growth, or old content would reappear.
  s.SetSize(10);  // growing inside the kept block still gives zeros
  EXPECT_EQ(Content(s), std::string("kkkkk") + std::string(5, '\0'));
}

TEST_F(StreamTest, FailedLoadLeavesTheTargetAsItWas) {
  WriteFile("in.bin", std::string(5000, 'a'));
  TMemoryStream target;
  target.WriteBuffer("before", 6);
  // The first 100 of the 5000 bytes arrive before the failure, so the load has begun and must
  // still not show in the target.
  HostFaults().FailFileReadAfter = 100;
  EXPECT_EQ(RaisedMessage<EReadError>([&] { target.LoadFromFile(PathOf("in.bin")); }), "Stream read error");
  EXPECT_EQ(Content(target), "before");
}

// A source of a known size whose byte at each position is a function of the position, so that
// a byte read into the wrong place shows; it fails (a short read) from FailAt on.
class TPatternSource : public TStream {
 public:
  TPatternSource(int64_t size, int64_t failAt) : FSize(size), FFailAt(failAt) {}
  // The product is formed in unsigned 64-bit arithmetic, where overflow wraps instead of being
  // undefined. Position 0 gives 0 and position 1 gives 187.
  static uint8_t ByteAt(int64_t at) { return static_cast<uint8_t>((static_cast<uint64_t>(at) * 2654435761u) >> 13); }

  int64_t Read(void* buffer, int64_t count) override {
    // The read ends at the nearest of three limits: the count asked for, the size and the failing
    // position. Once the position has reached a limit the loop does not run and the answer is 0,
    // never a negative number.
    const int64_t end = std::min({FPosition + count, FSize, FFailAt});
    auto* out = static_cast<uint8_t*>(buffer);
    const int64_t start = FPosition;
    for (; FPosition < end; ++FPosition) out[FPosition - start] = ByteAt(FPosition);
    return FPosition - start;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  // Accepts any position without checking it; the tests rely on the loading code to seek sensibly.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    FPosition = origin == soBeginning ? offset : origin == soCurrent ? FPosition + offset : FSize + offset;
    return FPosition;
  }

 private:
  int64_t FSize, FFailAt, FPosition = 0;
};

// A large block is read piece by piece while other threads make its pages: every byte must land
// where it belongs, up to a last piece that is not whole, and a failure in the middle must leave
// the target as it was.
TEST_F(StreamTest, ALargeLoadPutsEveryByteInPlaceAndAFailureHalfwayKeepsTheTarget) {
  // The braces make the shift a 64-bit one. The size is 83898425 bytes, and the odd 12345 at the
  // end makes the last piece a partial one.
  constexpr int64_t kSize = (int64_t{80} << 20) + 12345;
  TMemoryStream target;
  target.WriteBuffer("before", 6);

  TPatternSource failing(kSize, (int64_t{40} << 20) + 7);
  EXPECT_EQ(RaisedMessage<EReadError>([&] { target.LoadFromStream(failing); }), "Stream read error");
  EXPECT_EQ(Content(target), "before");

  // The limit INT64_MAX lies beyond any position reached, so this source delivers everything. It
  // goes into the same target, which shows that the failed load left it usable.
  TPatternSource whole(kSize, INT64_MAX);
  target.LoadFromStream(whole);
  // An assertion and not an expectation, because the loop below reads kSize bytes from the block
  // and would run past the end of a shorter one.
  ASSERT_EQ(target.Size(), kSize);
  const auto* bytes = static_cast<const uint8_t*>(target.Memory());
  int64_t wrong = 0;
  // Counts the mismatches and checks once, instead of running a test macro for each of more than
  // 80 million bytes.
  for (int64_t at = 0; at < kSize; ++at) wrong += bytes[at] != TPatternSource::ByteAt(at);
  EXPECT_EQ(wrong, 0);
}

TEST_F(StreamTest, CopyFromWithZeroCountCopiesTheWholeSource) {
  TMemoryStream source;
  source.WriteBuffer("abcdef", 6);
  source.SetPosition(3);
  TMemoryStream target;
  // Count 0 means the whole source from its start, whatever its position: it stood at 3 and still
  // six bytes are copied. A count above 0 starts at the current position, so 3 from position 2
  // gives "cde" below.
  EXPECT_EQ(target.CopyFrom(source, 0), 6);
  EXPECT_EQ(Content(target), "abcdef");
  source.SetPosition(2);
  TMemoryStream part;
  part.CopyFrom(source, 3);
  EXPECT_EQ(Content(part), "cde");
}

// ---- file stream ------------------------------------------------------------------------------------

TEST_F(StreamTest, FilesRoundTripThroughSaveAndLoad) {
  TMemoryStream s;
  // The explicit length is needed because the first byte is zero and would end the literal. The
  // last two bytes are a carriage return and a line feed, which would show any translation of line
  // ends.
  const std::string bytes("\x00\xFF\x10\x0D\x0A", 5);
  s.WriteBuffer(bytes.data(), 5);
  s.SaveToFile(PathOf("out.bin"));
  EXPECT_EQ(ReadFile("out.bin"), bytes);
  TMemoryStream back;
  back.LoadFromFile(PathOf("out.bin"));
  EXPECT_EQ(Content(back), bytes);

  TMemoryStream shorter;
  shorter.WriteBuffer("x", 1);
  shorter.SaveToFile(PathOf("out.bin"));
  EXPECT_EQ(ReadFile("out.bin"), "x") << "creating truncates";
}

TEST_F(StreamTest, OpenAndCreateErrorsNameTheFileAndTheReason) {
  const std::string missing = PathOf("missing.bin");
  EXPECT_EQ(RaisedMessage<EFOpenError>([&] { TFileStream f(missing, fmOpenRead | fmShareDenyNone); }),
            "Cannot open file \"" + missing + "\". No such file or directory");
  const std::string inMissingDir = PathOf("no/such/dir.bin");
  EXPECT_EQ(RaisedMessage<EFCreateError>([&] { TFileStream f(inMissingDir, fmCreate); }),
            "Cannot create file \"" + inMissingDir + "\". No such file or directory");
  // POSIX open accepts a directory for reading, so a successful open is not enough here: the
  // stream has to report the directory as an error itself.
  EXPECT_EQ(RaisedMessage<EFOpenError>([&] { TFileStream f(dir.string(), fmOpenRead); }),
            "Cannot open file \"" + dir.string() + "\". Is a directory");
}

TEST_F(StreamTest, OnlyFilesWithARealSizeTellIt) {
  WriteFile("four.bin", "data");
  // The pipe is checked through a bare descriptor, while the table opens its entries by name. For
  // all but the regular file the size is -1, meaning unknown, and not 0, which would look like an
  // empty file.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const struct {
    const char* name;
    int64_t size;
  } cases[] = {{"four.bin", 4}, {"/dev/zero", -1}, {"/dev/null", -1}};
  for (const auto& c : cases) {
    const std::string name = c.name[0] == '/' ? std::string(c.name) : PathOf(c.name);
    TFileStream f(name, fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(f.Size(), c.size) << c.name;
  }
  THandleStream pipe(ends[0], "pipe");
  EXPECT_EQ(pipe.Size(), -1);
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST_F(StreamTest, ReadWaitsForBytesOnADescriptorThatAnotherProgramMadeNonBlocking) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // With this flag a read from the empty pipe fails at once with EAGAIN. Read has to wait on and
  // must not report that as an error or as the end.
  ASSERT_EQ(::fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
  std::thread writer([&] {
    // The pause makes it likely that Read finds the pipe empty first, which is the case under
    // test.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(::write(ends[1], "abc", 3), 3);
    ::close(ends[1]);
  });
  THandleStream input(ends[0], "pipe");
  char buffer[10];
  EXPECT_EQ(input.Read(buffer, 10), 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  // The thread uses the local descriptors by reference and has to end before they go out of scope.
  writer.join();
  ::close(ends[0]);
}

// A wait for a writer that never comes asks the hook every tenth of a second, until it gives up;
// with a writer the bytes come piece by piece, more than a pipe holds at once, to their end.
TEST_F(StreamTest, ANamedPipeWithAWaitCancelGivesUpWhenAskedAndOtherwiseReadsToTheEnd) {
  const std::string fifo = PathOf("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    // No writer exists yet, and a blocking open of a named pipe would wait for one. The
    // constructor has to return all the same, so that the hook can be installed and the waiting
    // happens in Read.
    TFileStream input(fifo, fmOpenRead | fmShareDenyNone);
    int asked = 0;
    // Answers false twice and true the third time, so the read gives up exactly on the third
    // question.
    input.SetWaitCancel([&asked] { return ++asked == 3; });
    char buffer[10];
    EXPECT_EQ(RaisedMessage<EAbort>([&] { input.Read(buffer, 10); }), "Reading file \"" + fifo + "\" was cancelled");
    EXPECT_EQ(asked, 3);
  }
  TFileStream input(fifo, fmOpenRead | fmShareDenyNone);
  input.SetWaitCancel([] { return false; });
  std::string sent(200000, '\0');
  // The second term shifts the pattern every 999 bytes, so a lost or doubled piece does not fall
  // on an identical repetition.
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 13 + i / 999);
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    // A write to a pipe may take fewer bytes than offered, so the loop continues from where the
    // last one stopped. Closing the descriptor afterwards is what gives the reader its end.
    for (size_t done = 0; fd >= 0 && done < sent.size();) {
      const ssize_t n = ::write(fd, sent.data() + done, sent.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(fd);
  });
  std::string received;
  char piece[50000];
  // Pieces may be shorter than the buffer; only 0 ends the loop, so a short read must not be taken
  // for the end.
  for (int64_t n; (n = input.Read(piece, sizeof piece)) > 0;) received.append(piece, static_cast<size_t>(n));
  writer.join();
  // Compares inside EXPECT_TRUE so that a failure prints the two lengths and not 200000 bytes of
  // data.
  EXPECT_TRUE(received == sent) << received.size() << " bytes of " << sent.size();
}

TEST_F(StreamTest, ReadOnlyStreamRefusesWrites) {
  WriteFile("ro.bin", "data");
  TFileStream f(PathOf("ro.bin"), fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(f.Size(), 4);
  EXPECT_EQ(RaisedMessage<EWriteError>([&] { f.WriteBuffer("x", 1); }), "Stream write error");
  EXPECT_EQ(ReadFile("ro.bin"), "data");
}

TEST_F(StreamTest, ArmedWriteFailureMakesAShortWriteThatRaises) {
  // Three bytes may still be written, then writing stops for good. Of "abcdef" the file receives
  // "abc", and the stream opened afterwards on another file gets nothing through, so the limit is
  // shared by files.
  HostFaults().FailFileWriteAfter = 3;
  TMemoryStream s;
  s.WriteBuffer("abcdef", 6);
  EXPECT_EQ(RaisedMessage<EWriteError>([&] { s.SaveToFile(PathOf("full.bin")); }), "Stream write error");
  EXPECT_EQ(ReadFile("full.bin"), "abc") << "the disk took what it could";
  TFileStream again(PathOf("again.bin"), fmCreate);
  EXPECT_EQ(again.Write("z", 1), 0) << "the disk stays full";
}

TEST_F(StreamTest, ArmedReadFailureDeliversTheGivenBytesAndThenFailsAsTheDiskWould) {
  WriteFile("in.bin", "abcdef");
  HostFaults().FailFileReadAfter = 4;
  TFileStream f(PathOf("in.bin"), fmOpenRead);
  char buffer[6];
  // The bytes that did arrive are returned as a short read without raising. The error is raised by
  // the next call, which has nothing left to deliver.
  EXPECT_EQ(f.Read(buffer, 6), 4);
  EXPECT_EQ(RaisedMessage<EReadError>([&] { f.Read(buffer, 1); }),
            "Cannot read file \"" + PathOf("in.bin") + "\". Input/output error");
}

// ---- string lists -----------------------------------------------------------------------------------

class TWatchedList : public TStringList {
 public:
  std::vector<bool> states;

 protected:
  // Logs each notification, so a redundant one from an inner bracket would show as an extra entry.
  void SetUpdateState(bool updating) override { states.push_back(updating); }
};

TEST_F(StreamTest, UpdateBracketsNestAndOnlyTheOutermostChangesTheState) {
  TWatchedList list;
  list.BeginUpdate();
  list.BeginUpdate();
  EXPECT_EQ(list.UpdateCount(), 2);
  list.Add("a");
  EXPECT_EQ(list.Add("b"), 1);
  list.EndUpdate();
  list.EndUpdate();
  // The count must stay at 0. If it fell to -1, the next BeginUpdate would bring it to 0 and no
  // longer count as the outermost bracket.
  list.EndUpdate();  // unmatched: ignored
  EXPECT_EQ(list.UpdateCount(), 0);
  EXPECT_EQ(list.states, (std::vector<bool>{true, false}));
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1], "b");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

// A list rebuilt in place ends with exactly the new lines, shorter or longer than before; one that
// fails part way keeps the lines finished before the failure and nothing else.
TEST_F(StreamTest, RebuildLeavesOnlyTheNewLinesOrThoseFinishedBeforeAFailure) {
  TStringList list;
  auto numbered = [](const std::string& prefix) {
    // Captures a copy of the prefix, so the returned function does not depend on the argument it
    // was made from.
    return [prefix](int i, AnsiString& line) { line = prefix + std::to_string(i); };
  };
  list.Rebuild(5, numbered("old "));
  list.Rebuild(3, numbered("new "));
  EXPECT_EQ(list.Items(), (std::vector<AnsiString>{"new 0", "new 1", "new 2"}));
  list.Rebuild(4, numbered("x"));
  EXPECT_EQ(list.Items(), (std::vector<AnsiString>{"x0", "x1", "x2", "x3"}));
  EXPECT_THROW(list.Rebuild(4,
                            [](int i, AnsiString& line) {
                              if (i == 2) throw EOutOfMemory("Out of memory");
                              line = "y" + std::to_string(i);
                            }),
               EOutOfMemory);
  EXPECT_EQ(list.Items(), (std::vector<AnsiString>{"y0", "y1"}));
}

// A long concurrent rebuild, built in parts side by side, gives every line in its place; a failure
// in a later part keeps exactly the lines before the failed one, whichever part ends first.
TEST_F(StreamTest, AConcurrentRebuildKeepsTheOrderAndTheLinesBeforeAFailure) {
  constexpr int kLines = 300000;
  TStringList list;
  list.Rebuild(10, [](int i, AnsiString& line) { line = "old " + std::to_string(i); });
  // The last argument asks for the concurrent build. The function may then run on several threads
  // at once, so it writes nothing but the line it is given.
  list.Rebuild(kLines, [](int i, AnsiString& line) { line = std::to_string(i); }, true);
  ASSERT_EQ(list.Count(), kLines);
  for (int i = 0; i < kLines; ++i) ASSERT_EQ(list.Items()[i], std::to_string(i));

  // The first, a middle and the last line: a failure at 0 must leave an empty list, and one at the
  // last line loses just that line.
  for (int failAt : {0, 123456, kLines - 1}) {
    EXPECT_THROW(list.Rebuild(kLines,
                              [failAt](int i, AnsiString& line) {
                                if (i == failAt) throw EOutOfMemory("Out of memory");
                                line = "n" + std::to_string(i);
                              },
                              true),
                 EOutOfMemory);
    ASSERT_EQ(list.Count(), failAt);
    // Checks every 997th line, which is enough to see a misplaced part: for 123456 that makes 124
    // comparisons.
    for (int i = 0; i < failAt; i += 997) ASSERT_EQ(list.Items()[i], "n" + std::to_string(i));
  }
}

}  // namespace
