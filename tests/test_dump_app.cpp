// SPDX-License-Identifier: MIT
// The quindle-dump program: its output equals the control's text export of the same file and
// selection, from a file, standard input, a device or a /proc file; it streams with flat memory;
// an empty file prints nothing; and every bad argument gives one line on stderr and exit status 1.
#include "tests/support/QuindleFixture.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace quindle;

#ifndef QUINDLE_DUMP_EXE
#error "QUINDLE_DUMP_EXE names the program under test"
#endif

namespace {

namespace fs = std::filesystem;

struct TRun {
  // Stays -1 if the pipe could not be made, and is set to -1 if the program was ended by a signal.
  // Neither can be mistaken for an exit status, which is 0 to 255.
  int Status = -1;
  std::string Out;
  std::string Err;
  // Taken from ru_maxrss, which Linux reports in KiB.
  long MaxRssKiB = 0;
};

// Reads in binary mode so that the bytes are compared unchanged. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The control made in SetUp is the reference: Expected loads a file into it and exports the text,
// while Run starts the real program as a child process. The tests compare the two results.
class DumpAppTest : public QuindleTest {
 protected:
  void SetUp() override {
    QuindleTest::SetUp();
    MakeControl();
  }

  // The stream is closed when the method returns, so the bytes are on file before the program or
  // the control opens it. Writing the same name again replaces the earlier content.
  fs::path WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path p = dir / name;
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
  }

  // Runs the program with the arguments; stdout goes to a file unless discarded. With `input`,
  // standard input is a pipe that the test fills with it while the program runs.
  TRun Run(const std::vector<std::string>& args, bool discardOutput = false,
           const std::vector<uint8_t>* input = nullptr) {
    const fs::path outPath = discardOutput ? fs::path("/dev/null") : dir / "stdout";
    const fs::path errPath = dir / "stderr";
    std::vector<char*> argv;
    std::string exe = QUINDLE_DUMP_EXE;
    argv.push_back(exe.data());
    // execv takes pointers to mutable characters, so the arguments are copied. argv points into
    // these copies and into exe, so neither may be changed or go out of scope before the fork. The
    // closing null pointer marks the end of the list.
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    int feed[2] = {-1, -1};
    if (input != nullptr && ::pipe(feed) != 0) return TRun{};
    const pid_t pid = ::fork();
    // The child only sets up its descriptors and starts the program. If that fails, _exit ends it
    // with 127 without running the exit handlers or flushing the buffers it inherited from the
    // test process.
    if (pid == 0) {
      // O_TRUNC matters because the runs of one test share the same output names; a shorter output
      // would otherwise keep the tail of the previous one.
      const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, 1);
      ::dup2(err, 2);
      // Both original pipe ends are closed after the read end has become descriptor 0. If the
      // child kept the write end open, its own standard input would never reach its end.
      if (input != nullptr) {
        ::dup2(feed[0], 0);
        ::close(feed[0]);
        ::close(feed[1]);
      }
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    // The parent drops its copy of the read end, so that once the program has gone, a write fails
    // instead of waiting for a reader. The signal setting is changed after the fork because an
    // ignored signal stays ignored across execv, and the program would inherit it.
    if (input != nullptr) {
      ::close(feed[0]);
      const auto previous = std::signal(SIGPIPE, SIG_IGN);  // the program may stop reading early
      // A write may take only part of the data, so the loop goes on from what was done. It can
      // block until the program reads more, but the program's output goes to files, so the two
      // never wait for each other. A failed write ends the loop, and the exit status tells the
      // rest.
      for (size_t done = 0; done < input->size();) {
        const ssize_t n = ::write(feed[1], input->data() + done, input->size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      ::close(feed[1]);
      std::signal(SIGPIPE, previous);
    }
    TRun run;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.MaxRssKiB = usage.ru_maxrss;
    if (!discardOutput) run.Out = ReadAll(outPath);
    run.Err = ReadAll(errPath);
    return run;
  }

  // The export of the file loaded into the control, one line each.
  std::string Expected(const fs::path& file, bool withAddress, int32_t selStart = -1, int32_t selLength = 0) {
    control->LoadFromFile(file.string());
    // SetSelection takes the last selected offset, not a length: start 5 with length 16 selects 5
    // to 20. A negative start, the default, means the whole file, and then GetEditorText is not
    // limited to a selection either.
    if (selStart >= 0) control->SetSelection(selStart, selStart + selLength - 1, false);
    TStringList lines;
    control->GetEditorText(&lines, withAddress, selStart >= 0);
    std::string text;
    // Each line gets a newline, the last one too, so the program's output has to end with one. No
    // lines give an empty string.
    for (const AnsiString& line : lines.Items()) text += line + "\n";
    return text;
  }

  TTempDir scratch{"quindle-dump"};
  // Initialised from scratch, so it must stay declared after it: members are initialised in the
  // order of their declaration.
  const fs::path dir = scratch.Path();
};

// The same size and seed give the same bytes on each run and each call, so a failure can be
// repeated and a test can build the same data twice.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(gen());
  return bytes;
}

TEST_F(DumpAppTest, WholeFileOutputEqualsTheExport) {
  // Sizes around a row and around the program's 256 KiB reading chunk.
  for (size_t size : {size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{20}, size_t{1000}, size_t{262144},
                      size_t{262160 + 5}}) {
    // The size 262144 fills the reading chunk exactly, with 16384 full rows. The last size,
    // 262165, goes one full row and 5 bytes past it, so a row also has to come out right after the
    // chunk is refilled.
    const fs::path file = WriteFile("data.bin", RandomBytes(size, static_cast<uint32_t>(size)));
    for (bool withAddress : {true, false}) {
      const TRun run = Run(withAddress ? std::vector<std::string>{file.string()}
                                       : std::vector<std::string>{file.string(), "--no-address"});
      ASSERT_EQ(run.Status, 0) << run.Err;
      EXPECT_EQ(run.Err, "");
      ASSERT_EQ(run.Out, Expected(file, withAddress)) << "size " << size << " address " << withAddress;
    }
  }
}

TEST_F(DumpAppTest, SelectionOutputEqualsTheExportOfThatSelection) {
  const size_t size = 300000;
  const fs::path file = WriteFile("data.bin", RandomBytes(size, 9));
  struct Case {
    int32_t start, length;
  };
  // The cases cover a single byte, ranges that start or end inside a row, one whole row (16:16),
  // the last byte and the whole file. 31:2 takes the last byte of one row and the first of the
  // next. 262140:10 and 262143:2 lie across the chunk boundary at 262144.
  const Case cases[] = {{0, 1},      {5, 16},          {16, 16},      {299999, 1}, {262140, 10},
                        {262143, 2}, {100, 299900},    {0, 300000},   {31, 2},     {7, 1}};
  for (const Case& c : cases) {
    const std::string arg = std::to_string(c.start) + ":" + std::to_string(c.length);
    const TRun run = Run({"--selection", arg, file.string()});
    ASSERT_EQ(run.Status, 0) << run.Err;
    ASSERT_EQ(run.Out, Expected(file, true, c.start, c.length)) << arg;
  }
  // Here the options follow the file name, while the loop above puts them before it; both orders
  // must work.
  const TRun bare = Run({file.string(), "--no-address", "--selection", "5:40"});
  ASSERT_EQ(bare.Status, 0);
  EXPECT_EQ(bare.Out, Expected(file, false, 5, 40));
}

TEST_F(DumpAppTest, SelectAndSelectionNameTheSameRange) {
  const fs::path file = WriteFile("data.bin", RandomBytes(200, 4));
  const std::string expected = Expected(file, true, 21, 50);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--select", "21:50", file.string()}, {"--select=21:50", file.string()},
        {"--selection", "21:50", file.string()}, {"--selection=21:50", file.string()}}) {
    const TRun run = Run(args);
    ASSERT_EQ(run.Status, 0) << args[0] << ": " << run.Err;
    EXPECT_EQ(run.Out, expected) << args[0];
  }
}

TEST_F(DumpAppTest, StandardInputAndFilesOfUnknownSizeAreReadToTheirEnd) {
  const std::vector<uint8_t> bytes = RandomBytes(300000, 5);  // more than a pipe holds at once
  const fs::path file = WriteFile("data.bin", bytes);
  const std::string whole = Expected(file, true);
  for (const char* name : {"-", "/dev/stdin"}) {
    // A pipe has no size to ask for, so the program can only find the end by reading up to it.
    TRun run = Run({name}, false, &bytes);
    ASSERT_EQ(run.Status, 0) << name << ": " << run.Err;
    EXPECT_EQ(run.Out, whole) << name;
    // The range starts exactly on a row, as 70000 is 4375 times 16, and its 33 bytes make two full
    // rows and one byte. The bytes before it have to be read and dropped, since a pipe cannot
    // seek.
    run = Run({"--no-address", "--select", "70000:33", name}, false, &bytes);
    ASSERT_EQ(run.Status, 0) << name << ": " << run.Err;
    EXPECT_EQ(run.Out, Expected(file, false, 70000, 33)) << name;
  }
  // Standard input that is a file is read from where it stands, as any other standard input.
  {
    const int in = ::open(file.c_str(), O_RDONLY);
    // The file position belongs to the open file, not to the descriptor number. It survives dup2,
    // fork and execv, so the program starts reading at 100000 and its selection 0:20 counts from
    // there.
    ASSERT_EQ(::lseek(in, 100000, SEEK_SET), 100000);
    // The test's own standard input is kept and put back after the run, because runs without input
    // inherit descriptor 0 as it stands.
    const int saved = ::dup(0);
    ::dup2(in, 0);
    ::close(in);
    const TRun rest = Run({"--select", "0:20", "-"});
    ::dup2(saved, 0);
    ::close(saved);
    ASSERT_EQ(rest.Status, 0) << rest.Err;
    // The expected text comes from a separate file holding bytes 100000 to 100019, so its
    // addresses begin at 0, as the program's must.
    const fs::path tail = WriteFile("tail.bin", std::vector<uint8_t>(bytes.begin() + 100000, bytes.begin() + 100020));
    EXPECT_EQ(rest.Out, Expected(tail, true));
  }
  // The size of a /proc file reads 0; its content is read as it comes.
  const std::vector<uint8_t> version = [] {
    std::ifstream in("/proc/version", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  // More than 16 bytes means more than one row, so the comparison below covers a row change as
  // well.
  ASSERT_GT(version.size(), 16u);
  const TRun proc = Run({"/proc/version"});
  ASSERT_EQ(proc.Status, 0) << proc.Err;
  // The content is copied to an ordinary file so that the control can load it with a known size.
  EXPECT_EQ(proc.Out, Expected(WriteFile("version.bin", version), true));
}

TEST_F(DumpAppTest, EachRowOfAPipeIsOutAsSoonAsItsBytesAre) {
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    // The child closes the four original descriptors once they are duplicated. Keeping in[1] would
    // stop its standard input from ever ending.
    for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
    ::execl(QUINDLE_DUMP_EXE, QUINDLE_DUMP_EXE, "-", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  const std::vector<uint8_t> bytes = RandomBytes(20, 6);
  // Twenty bytes make one full row of 16 and a partial row of 4, which can only be printed once
  // the input has ended.
  ASSERT_EQ(::write(in[1], bytes.data(), bytes.size()), 20);
  // The input stays open: the first row must come while the program waits for more.
  std::string first;
  while (first.find('\n') == std::string::npos) {
    // The wait is limited to ten seconds, so a program that holds its output back fails the test
    // instead of hanging it. The row may arrive in pieces, hence the loop up to the first newline.
    pollfd ready{out[0], POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "no row while the input is open";
    char buffer[256];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    first.append(buffer, static_cast<size_t>(n));
  }
  ::close(in[1]);
  std::string rest;
  char buffer[256];
  // Ends when the program closes its output. That works because the parent has closed its own copy
  // of out[1].
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) rest.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(first + rest, Expected(WriteFile("twenty.bin", bytes), true));
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1) << "the partial row waits for the end";
}

TEST_F(DumpAppTest, EmptyInputPrintsNothing) {
  const fs::path file = WriteFile("empty.bin", {});
  // Passing a pointer to an empty vector makes Run set up a pipe and close it at once. A null
  // pointer would leave the program with the test's own standard input.
  const std::vector<uint8_t> none;
  const struct {
    const char* name;
    TRun run;
  } runs[] = {{"empty file", Run({file.string()})},
              {"null device", Run({"/dev/null"})},
              {"empty standard input", Run({"-"}, false, &none)}};
  for (const auto& [name, run] : runs) {
    EXPECT_EQ(run.Status, 0) << name << ": " << run.Err;
    EXPECT_EQ(run.Out, "") << name;
    EXPECT_EQ(run.Err, "") << name;
  }
  // Without a selection empty data is no error, but a selection covers at least one byte and so
  // can never fit into it.
  const TRun selected = Run({file.string(), "--select", "0:1"});
  EXPECT_EQ(selected.Status, 1);
  EXPECT_EQ(selected.Err, "quindle-dump: selection '0:1' runs past the end of the data (0 bytes)\n");
}

TEST_F(DumpAppTest, HelpAndVersionNeedNoFileAndSucceed) {
  const TRun help = Run({"--help"});
  EXPECT_EQ(help.Status, 0);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix test
  // and leaves the rest of the help text open.
  EXPECT_EQ(help.Out.rfind("usage: quindle-dump [--no-address] [--select START:LENGTH] FILE\n", 0), 0u) << help.Out;
  EXPECT_NE(help.Out.find("--selection"), std::string::npos);
  EXPECT_EQ(help.Err, "");
  const TRun version = Run({"--version"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Out.rfind("quindle-dump ", 0), 0u);
  EXPECT_EQ(std::count(version.Out.begin(), version.Out.end(), '\n'), 1);
  EXPECT_EQ(version.Err, "");
}

TEST_F(DumpAppTest, MemoryStaysFlatWhateverTheFileSize) {
  const fs::path small = WriteFile("small.bin", RandomBytes(1000, 1));
  const fs::path large = WriteFile("large.bin", RandomBytes(size_t{48} << 20, 2));
  const TRun a = Run({small.string()}, true);
  // The output is discarded, as the text for 48 MiB of data would be several times that size.
  const TRun b = Run({large.string()}, true);
  ASSERT_EQ(a.Status, 0);
  ASSERT_EQ(b.Status, 0);
  // Comparing two runs takes out the memory that both need anyway. The limit is 8 MiB, so a
  // program that held the whole 48 MiB file would go far beyond it.
  EXPECT_LT(b.MaxRssKiB - a.MaxRssKiB, 8 * 1024) << "small " << a.MaxRssKiB << " KiB, large " << b.MaxRssKiB << " KiB";
}

TEST_F(DumpAppTest, BadArgumentsGiveOneLineAndStatusOne) {
  const fs::path file = WriteFile("twenty.bin", RandomBytes(20, 3));
  const std::string f = file.string();
  const std::string missing = (dir / "missing.bin").string();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // A directory can be opened for reading and fails only on the first read, which is why its
    // message says "cannot read", while the missing file gives "cannot open".
    std::string message;
  };
  const std::string usage = "usage: quindle-dump [--no-address] [--select START:LENGTH] FILE";
  const std::vector<uint8_t> twenty = RandomBytes(20, 3);
  // The file has 20 bytes, at offsets 0 to 19. So 20:1 starts just past the end and 10:11 needs
  // offset 20, one too many. The huge length is the largest 64-bit value: added to start 1 it
  // would wrap round to 0, so the range must be refused without relying on that sum.
  const std::vector<Case> cases = {
      {"no file", {}, "quindle-dump: " + usage},
      {"missing file", {missing}, "quindle-dump: cannot open '" + missing + "': No such file or directory"},
      {"directory", {dir.string()}, "quindle-dump: cannot read '" + dir.string() + "': Is a directory"},
      {"read error", {"/proc/self/mem"}, "quindle-dump: cannot read '/proc/self/mem': Input/output error"},
      {"negative start", {f, "--selection", "-1:4"}, "quindle-dump: bad selection '-1:4': START and LENGTH must not be negative"},
      {"negative length", {f, "--selection", "1:-4"}, "quindle-dump: bad selection '1:-4': START and LENGTH must not be negative"},
      {"not a number", {f, "--selection", "x:4"}, "quindle-dump: bad selection 'x:4': START and LENGTH must be decimal numbers"},
      {"trailing junk", {f, "--selection", "1:4k"}, "quindle-dump: bad selection '1:4k': START and LENGTH must be decimal numbers"},
      {"no colon", {f, "--selection", "14"}, "quindle-dump: bad selection '14': expected START:LENGTH"},
      {"zero length", {f, "--selection", "3:0"}, "quindle-dump: bad selection '3:0': LENGTH must be at least 1"},
      {"start past the end", {f, "--selection", "20:1"}, "quindle-dump: selection '20:1' runs past the end of the data (20 bytes)"},
      {"end past the end", {f, "--selection", "10:11"}, "quindle-dump: selection '10:11' runs past the end of the data (20 bytes)"},
      {"huge length", {f, "--selection", "1:18446744073709551615"},
       "quindle-dump: selection '1:18446744073709551615' runs past the end of the data (20 bytes)"},
      {"selection without value", {f, "--selection"}, "quindle-dump: --selection needs START:LENGTH"},
      {"select without value", {f, "--select"}, "quindle-dump: --select needs START:LENGTH"},
      {"bad select", {f, "--select", "3:0"}, "quindle-dump: bad selection '3:0': LENGTH must be at least 1"},
      {"unknown option", {f, "--wide"}, "quindle-dump: unknown option '--wide'; " + usage},
      {"two files", {f, f}, "quindle-dump: more than one file given; " + usage},
      {"file and standard input", {f, "-"}, "quindle-dump: more than one file given; " + usage},
  };
  for (const Case& c : cases) {
    const TRun run = Run(c.args);
    EXPECT_EQ(run.Status, 1) << c.name;
    // The comparison is exact, with a single newline at the end, so any additional line on stderr
    // fails the case.
    EXPECT_EQ(run.Err, c.message + "\n") << c.name;
    EXPECT_EQ(run.Out, "") << c.name;
  }
  // Standard input tells its size only at its end: the rows before it are out by then.
  const TRun short_ = Run({"--select", "10:11", "-"}, false, &twenty);
  EXPECT_EQ(short_.Status, 1);
  EXPECT_EQ(short_.Err, "quindle-dump: selection '10:11' runs past the end of the data (20 bytes)\n");
}

}  // namespace
