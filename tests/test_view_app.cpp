// SPDX-License-Identifier: MIT
// The quindle-view program: run on sample files, its lines are the rows the control draws, in
// colour when asked, and its failures are one line on stderr with a failing exit status.
#include "tests/support/QuindleFixture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace quindle;

namespace {

namespace fs = std::filesystem;

// Status stays -1 if the program could not be started or did not exit normally, so it can't be
// mistaken for one of the program's own exit codes.
struct TRun {
  int Status = -1;
  // Out split at its newlines, which are dropped. Only Run fills this; after RunOnTerminal it is
  // empty.
  std::vector<std::string> Lines;  // stdout
  std::string Out;
  std::string Err;
};

// Inside single quotes the shell treats nothing as special except the closing quote, so a quote in
// the text closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs the real program as a child process and compares what it prints with the texts of a control
// in this process. Every test gets its own scratch directory, removed again afterwards.
class ViewAppTest : public QuindleTest {
 protected:
  void SetUp() override {
    QuindleTest::SetUp();
#ifndef QUINDLE_VIEW_EXE
    // Skipping here returns from SetUp and keeps the test body from running, but TearDown still
    // runs, with FDir empty.
    GTEST_SKIP() << "quindle-view is not built";
#else
    FExe = QUINDLE_VIEW_EXE;
#endif
    // The process id keeps test processes that run side by side out of each other's files.
    FDir = fs::path(::testing::TempDir()) / ("quindle_view_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override {
    // With an error code remove_all does not throw, so a directory that can't be removed does not
    // fail the test.
    std::error_code ignored;
    fs::remove_all(FDir, ignored);
    QuindleTest::TearDown();
  }

  std::string WriteSample(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path path = FDir / name;
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file, so the program sees all the bytes once the path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  // Runs the program; with `input`, its standard input is a pipe that cat fills from that file.
  TRun Run(const std::vector<std::string>& args, const std::string& input = "") {
    std::string command = input.empty() ? ShellQuote(FExe) : "cat " + ShellQuote(input) + " | " + ShellQuote(FExe);
    for (const std::string& a : args) command += " " + ShellQuote(a);
    const fs::path errFile = FDir / "stderr.txt";
    // In a pipeline the redirection belongs to the last command, so the file receives the
    // program's messages and not those of cat. The shell empties the file first, so nothing from
    // an earlier run remains.
    command += " 2>" + ShellQuote(errFile.string());
    TRun run;
    // popen captures standard output only. The status of a pipeline is that of its last command,
    // which is the program here too.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.Out.append(buffer, n);
    // Waits for the command to end; only after this is the stderr file complete and worth reading.
    const int status = ::pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(run.Out);
    // A last line without a newline still counts as a line, and empty output gives no lines at
    // all.
    for (std::string line; std::getline(lines, line);) run.Lines.push_back(line);
    std::ifstream err(errFile);
    run.Err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return run;
  }

  // Runs the program with its standard output on a terminal (a pseudo-terminal), stderr on a file.
  TRun RunOnTerminal(const std::vector<std::string>& args) {
    TRun run;
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // The slave side can't be opened until it has been granted and unlocked. A failure here
    // returns Status -1.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return run;
    // ptsname returns a pointer to storage that a later call may overwrite, so the name is copied
    // at once.
    const std::string slaveName = ::ptsname(master);
    // execv needs a null-terminated array of char pointers. They point into these strings, so argv
    // must not change once cargs is filled. All of this is built before the fork, leaving the
    // child little more than system calls.
    std::vector<std::string> argv = {FExe};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargs;
    for (std::string& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    const std::string errFile = (FDir / "stderr.txt").string();

    const pid_t child = ::fork();
    if (child == 0) {
      // Only the child opens the slave. If the parent held it open as well, the parent's read loop
      // would not see the last writer leave.
      const int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
      const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // _exit ends the child without running the exit handlers or flushing the stream buffers it
      // copied from the test process. 126 and 127 are outside the codes the tests expect of the
      // program, which are 0, 1 and 2.
      if (slave < 0 || err < 0) ::_exit(126);
      ::dup2(slave, 1);
      ::dup2(err, 2);
      ::close(master);
      ::execv(cargs[0], cargs.data());
      ::_exit(127);
    }
    // Read until the terminal's last writer has gone.
    char buffer[4096];
    // On Linux, reading the master fails with EIO once the slave has no open descriptor left, so
    // the loop has to take an error as its normal end and not just a zero.
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) run.Out.append(buffer, static_cast<size_t>(n));
    ::close(master);
    // The status is collected after the reading; waiting first could hang on a child whose output
    // fills the terminal's buffer.
    int status = 0;
    ::waitpid(child, &status, 0);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    run.Err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return run;
  }

  // What the control's row texts say for a row, with the bytes the program prints as '.'.
  std::string ExpectedLine(int32_t row) {
    // The control must already have loaded the same bytes the program is given, or the comparison
    // means nothing.
    std::string chr = control->GetChrAreaStr(row);
    for (char& c : chr)
      if (IsNonPrintable(static_cast<uint8_t>(c))) c = '.';
    // Row 10 starts at byte 160, which gives "000000A0: ". With 48 hex columns and 16 characters
    // the line is 74 characters long.
    return IntToHex(static_cast<uint32_t>(row) * 16, 8) + ": " + control->GetHexAreaStr(row) + chr;
  }

  std::string FExe;
  fs::path FDir;
};

// The process other than this one that holds the file open, or 0.
pid_t HolderOf(const fs::path& file) {
  // Processes may end during the scan and some can't be inspected. With an error code, a directory
  // that fails to open simply counts as empty.
  std::error_code ignored;
  for (const auto& process : fs::directory_iterator("/proc", ignored)) {
    const std::string name = process.path().filename().string();
    // Entries of /proc that are not all digits are not processes, and filtering them out first is
    // what lets stoi parse the rest.
    if (name.find_first_not_of("0123456789") != std::string::npos || std::stoi(name) == ::getpid()) continue;
    // Each entry in fd is a symbolic link to the open file, so the path passed in must be written
    // as the kernel reports it, absolute and without links.
    for (const auto& fd : fs::directory_iterator(process.path() / "fd", ignored))
      if (fs::read_symlink(fd.path(), ignored) == file) return std::stoi(name);
  }
  return 0;
}

// Whether the process has gone or sits in poll.
bool GoneOrInPoll(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  if (!(in >> number)) return true;
#ifdef SYS_poll
  if (number == SYS_poll) return true;
#endif
  // Some architectures have no poll system call, and there the C library makes poll() through
  // ppoll, so both numbers count as waiting.
  return number == SYS_ppoll;
}

std::vector<uint8_t> EveryByteValue(int count) {
  std::vector<uint8_t> bytes;
  // 7 is odd, so any 256 bytes in a row hold each value exactly once: 3, 10, 17 and so on up to
  // 255 at index 36, then 6 at index 37. A count below 256 yields only some of the values.
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>((i * 7 + 3) & 0xFF));
  return bytes;
}

TEST_F(ViewAppTest, PrintsTheRowTextsOfTheBytesItShows) {
  // 300 bytes make 19 rows, more than the 16 the program shows by default. Those 16 rows hold 256
  // bytes and so each byte value once.
  const std::string file = WriteSample("every.bin", EveryByteValue(300));
  MakeControl();
  control->LoadFromFile(file);

  // One expectation serves all three styles: as printed text they must not differ for these bytes.
  for (const char* style : {"dbcs", "general", "dot"}) {
    const TRun run = Run({file, "--style", style});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    // Must stop the test on a wrong count, as the next line indexes Lines up to 15.
    ASSERT_EQ(run.Lines.size(), 16u) << style;
    for (int32_t row = 0; row < 16; ++row) EXPECT_EQ(run.Lines[row], ExpectedLine(row)) << style << " row " << row;
  }
}

TEST_F(ViewAppTest, TheUtf8StylePrintsEachCharacterOnItsFirstByteAndMarksTheRest) {
  // Sixteen bytes, one full row. The 80 at offset 9 follows a finished sequence and the closing E2
  // 82 lacks its third byte, so these three print as dots.
  const std::string file = WriteSample("utf8.bin", {'c', 'a', 'f', 0xC3, 0xA9, ' ', 0xE2, 0x82, 0xAC, 0x80, 0xF0, 0x9F, 0x98,
                                                    0x80, 0xE2, 0x82});
  const TRun run = Run({file, "--style", "utf8"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  ASSERT_EQ(run.Lines.size(), 1u);
  EXPECT_EQ(run.Lines[0],
            "00000000: 63 61 66 C3 A9 20 E2 82-AC 80 F0 9F 98 80 E2 82 "
            "caf\u00E9\u00B7 \u20AC\u00B7\u00B7.\U0001F600\u00B7\u00B7\u00B7..");
}

TEST_F(ViewAppTest, ShortFileShowsItsRowsAndAPaddedLastRow) {
  // Twenty bytes: a full row and one with four bytes. The 1B at offset 7 is an escape character in
  // the data itself.
  const std::string file = WriteSample("short.bin", {'H', 'e', 'l', 'l', 'o', 0x00, 0x0A, 0x1B, 0xE9, 0x7F, '!',
                                                     'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'});
  MakeControl();
  control->LoadFromFile(file);
  const TRun run = Run({file});
  ASSERT_EQ(run.Status, 0) << run.Err;
  ASSERT_EQ(run.Lines.size(), 2u);
  EXPECT_EQ(run.Lines[0], "00000000: 48 65 6C 6C 6F 00 0A 1B-E9 7F 21 41 42 43 44 45 Hello.....!ABCDE");
  EXPECT_EQ(run.Lines[1], ExpectedLine(1));
  // 10 address, 48 hex and 16 character columns: the short row is padded to the full width.
  EXPECT_EQ(run.Lines[1].size(), 74u);
  // This also fails if the 1B from the sample reaches the output instead of being printed as a
  // dot.
  EXPECT_EQ(run.Out.find('\x1b'), std::string::npos) << "no colours into a pipe";
}

// The writer connects only once the program has opened the pipe and waits (or has ended without
// waiting): the program shows what the writer wrote, as it shows the same bytes from a file.
TEST_F(ViewAppTest, ANamedPipeWhoseWriterComesLateShowsTheBytesWritten) {
  const std::vector<uint8_t> bytes = EveryByteValue(100);
  const TRun fromFile = Run({WriteSample("same.bin", bytes)});
  ASSERT_EQ(fromFile.Status, 0) << fromFile.Err;
  const fs::path fifo = FDir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  TRun run;
  // The main thread polls this flag while the viewer thread sets it, hence the atomic. The result
  // itself is not protected and may be read only after the join.
  std::atomic<bool> ended{false};
  // Run does not return until the program ends, and the program waits for a writer, so the two
  // sides need separate threads.
  std::thread viewer([&] {
    run = Run({fifo.string()});
    ended = true;
  });
  // Stays 0 if the program ended before it was seen holding the pipe; the second wait is then
  // skipped.
  pid_t reader = 0;
  while (!ended && (reader = HolderOf(fifo)) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  while (reader != 0 && !GoneOrInPoll(reader)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Opening for writing fails at once when the reader has already gone.
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer >= 0) {
    // A hundred bytes fit into an empty pipe, so one write takes them all. Closing the descriptor
    // afterwards gives the reader its end of file.
    EXPECT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(writer);
  }
  // Joining makes the viewer thread's result visible here, so the checks on it have to come after.
  viewer.join();
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, fromFile.Out);
}

TEST_F(ViewAppTest, RowAndOffsetChooseTheRowsShown) {
  const std::string file = WriteSample("long.bin", EveryByteValue(1000));
  MakeControl();
  control->LoadFromFile(file);

  // A height of 64 gives four rows of 16 pixels, here rows 10 to 13.
  TRun run = Run({file, "--row", "10", "--height", "64"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  ASSERT_EQ(run.Lines.size(), 4u);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(run.Lines[s], ExpectedLine(10 + s));

  run = Run({file, "--offset", "900", "--height", "64"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  bool shown = false;
  // 900 / 16 is row 56, which starts at 896 = 0x380. The row may be anywhere in the window, so
  // every line is tried.
  for (const std::string& line : run.Lines) shown = shown || line.rfind("00000380: ", 0) == 0;
  EXPECT_TRUE(shown) << "the row of offset 900 is on the screen";
}

TEST_F(ViewAppTest, NarrowWindowPrintsOnlyTheCellsInside) {
  const std::string file = WriteSample("narrow.bin", EveryByteValue(64));
  MakeControl();
  control->LoadFromFile(file);
  // The 36 cells are the ten of the address and 26 of the hex area: eight bytes of three cells and
  // the two digits of the ninth.
  const TRun run = Run({file, "--width", "300"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  ASSERT_EQ(run.Lines.size(), 4u);
  // Cells end at 5 + 8 * (c + 1); 36 of them fit into 300 pixels.
  EXPECT_EQ(run.Lines[0], ExpectedLine(0).substr(0, 36));
}

TEST_F(ViewAppTest, ColoursFollowTheColourOption) {
  const std::string file = WriteSample("colour.bin", EveryByteValue(48));
  const std::string navyBack = "\x1b[48;2;0;0;128m";  // the selection's back colour

  // Offset 20 with length 5 covers bytes 20 to 24, all on row 1, so row 0 must show no selection
  // colour.
  TRun run = Run({file, "--select", "20:5", "--color=always"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  ASSERT_EQ(run.Lines.size(), 3u);
  EXPECT_EQ(run.Lines[0].find(navyBack), std::string::npos);
  EXPECT_NE(run.Lines[1].find(navyBack), std::string::npos);
  EXPECT_NE(run.Lines[1].find("\x1b[38;2;0;0;255m"), std::string::npos) << "the blue address";
  // The reset is the last thing on the line, so the colours do not run on into whatever is printed
  // next.
  EXPECT_EQ(run.Lines[1].substr(run.Lines[1].size() - 4), "\x1b[0m");

  run = Run({file, "--select", "20:5", "--color=never"});
  EXPECT_EQ(run.Out.find('\x1b'), std::string::npos);
  // The option is accepted with its value as a separate argument as well as after an equals sign.
  run = Run({file, "--select", "20:5", "--color", "auto"});
  EXPECT_EQ(run.Out.find('\x1b'), std::string::npos) << "stdout is a pipe";
}

// The escapes that switch to a fore and a back colour, as 8-bit red, green and blue.
std::string Sgr(const char* fore, const char* back) {
  return std::string("\x1b[38;2;") + fore + "m\x1b[48;2;" + back + "m";
}

TEST_F(ViewAppTest, ColouredRowShowsAddressCaretAndSelectionAsDrawn) {
  std::vector<uint8_t> bytes;
  // 'A' to 'P' are the sixteen bytes 41 to 50, exactly one row, with a distinct letter for each
  // byte in the character area.
  for (uint8_t b = 'A'; b <= 'P'; ++b) bytes.push_back(b);
  const std::string file = WriteSample("letters.bin", bytes);
  const char* blue = "0;0;255";
  const char* white = "255;255;255";
  const char* black = "0;0;0";
  const char* navy = "0;0;128";

  // Start 3 and length 3 select the bytes 44 45 46, shown as D, E and F.
  const TRun run = Run({file, "--select", "3:3", "--color=always"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  ASSERT_EQ(run.Lines.size(), 1u);
  // Selecting puts the caret on the selection's first byte; unfocused, that byte is marked in
  // both areas, its separator keeps the selection colours, and the space after the last selected
  // byte keeps the hex colours.
  const std::string expected = Sgr(blue, white) + "00000000: " + Sgr(black, white) + "41 42 43 " +
                               Sgr(white, blue) + "44" + Sgr(white, navy) + " 45 46" + Sgr(black, white) +
                               " 47 48-49 4A 4B 4C 4D 4E 4F 50 ABC" + Sgr(white, blue) + "D" + Sgr(white, navy) +
                               "EF" + Sgr(black, white) + "GHIJKLMNOP\x1b[0m";
  // The whole line is compared, escapes included, so a colour switch repeated where nothing
  // changes would fail as well.
  EXPECT_EQ(run.Lines[0], expected);
}

TEST_F(ViewAppTest, ColoursOnATerminalFollowTheColourOption) {
  const std::string file = WriteSample("terminal.bin", EveryByteValue(48));
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool coloured;
  } cases[] = {
      {"auto by default", {file}, true},
      {"auto", {file, "--color=auto"}, true},
      {"always", {file, "--color=always"}, true},
      {"never", {file, "--color=never"}, false},
  };
  // Without this probe, a machine that lacks pseudo-terminals would report Status -1 from
  // RunOnTerminal as a failure instead of a skip.
  const int probe = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (probe < 0) GTEST_SKIP() << "this machine offers no pseudo-terminal";
  ::close(probe);
  for (const auto& c : cases) {
    const TRun run = RunOnTerminal(c.args);
    ASSERT_EQ(run.Status, 0) << c.name << ": " << run.Err;
    // 0x20 is the start of the third and last row of 48 bytes, so the output has arrived to its
    // end. The search uses Out because a terminal may turn each newline into "\r\n".
    EXPECT_NE(run.Out.find("00000020: "), std::string::npos) << c.name << ": " << run.Out;
    EXPECT_EQ(run.Out.find("\x1b[38;2;") != std::string::npos, c.coloured) << c.name;
  }
}

TEST_F(ViewAppTest, FailuresReportOneLineAndFail) {
  const std::string missing = (FDir / "missing.bin").string();
  const std::string file = WriteSample("ok.bin", EveryByteValue(16));
  // Status 1 stands for a file or font that can't be used, 2 for a mistake on the command line.
  // The values 4097 and 129 are each one past the limit. /proc/self/mem can be opened, but reading
  // it from address 0 fails, which reaches the read error and not the open error.
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string errorPart;
  } cases[] = {
      {"missing file", {missing}, 1, "missing.bin"},
      {"directory", {FDir.string()}, 1, "quindle-view: "},
      {"read error", {"/proc/self/mem"}, 1, "quindle-view: Cannot read file \"/proc/self/mem\". Input/output error"},
      {"proportional font", {file, "--font", "Arial"}, 1, "Font must have the same width"},
      {"no file", {}, 2, "no file given"},
      {"bad style", {file, "--style", "fancy"}, 2, "unknown style"},
      {"bad number", {file, "--row", "x"}, 2, "invalid value for --row"},
      {"window too wide", {file, "--width", "4097"}, 2, "invalid value for --width: '4097' (at most 4096)"},
      {"window too high", {file, "--height", "100000000"}, 2, "invalid value for --height: '100000000' (at most 4096)"},
      {"font too high", {file, "--font-height", "129"}, 2, "invalid value for --font-height: '129' (at most 128)"},
      {"offset and row", {file, "--row", "1", "--offset", "2"}, 2, "exclude each other"},
      {"two files", {file, file}, 2, "quindle-view: more than one file given; usage: quindle-view [OPTIONS] FILE (see --help)"},
      {"unknown option", {file, "--wide"}, 2, "quindle-view: unknown option '--wide'; usage: quindle-view"},
  };
  for (const auto& c : cases) {
    const TRun run = Run(c.args);
    EXPECT_EQ(run.Status, c.status) << c.name;
    EXPECT_TRUE(run.Out.empty()) << c.name;
    EXPECT_NE(run.Err.find(c.errorPart), std::string::npos) << c.name << ": " << run.Err;
    // Exactly one newline means that the message is a single line and is ended properly.
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << c.name << ": " << run.Err;
  }
}

TEST_F(ViewAppTest, StandardInputIsReadWholeAndShownAsAFileIs) {
  const std::string file = WriteSample("piped.bin", EveryByteValue(100000));  // more than a pipe holds
  // Offset 70000 lies beyond the 65536 bytes a Linux pipe holds by default, so a program that
  // stopped after one pipeful would not have these rows.
  const TRun direct = Run({file, "--offset", "70000", "--height", "64"});
  ASSERT_EQ(direct.Status, 0) << direct.Err;
  ASSERT_EQ(direct.Lines.size(), 4u);
  // Both names lead to the same pipe: "-" is the program's own word for standard input, while
  // /dev/stdin is a path that the system resolves.
  for (const char* name : {"-", "/dev/stdin"}) {
    const TRun piped = Run({"--offset", "70000", "--height", "64", name}, file);
    ASSERT_EQ(piped.Status, 0) << name << ": " << piped.Err;
    EXPECT_EQ(piped.Lines, direct.Lines) << name;
  }
}

TEST_F(ViewAppTest, EmptyInputPrintsNothing) {
  const std::string empty = WriteSample("empty.bin", {});
  // Three kinds of empty input: a regular file of size 0, a pipe closed without data, and a device
  // that reports its end at once.
  const TRun runs[] = {Run({empty}), Run({"-"}, empty), Run({"/dev/null"})};
  for (const TRun& run : runs) {
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "");
  }
}

TEST_F(ViewAppTest, HelpAndVersionNeedNoFileAndSucceed) {
  // No file is given, which would otherwise be a usage error with status 2, so these options must
  // be handled before that check.
  const TRun help = Run({"--help"});
  EXPECT_EQ(help.Status, 0);
  // rfind with position 0 can match only at the start, so a result of 0 means that the text begins
  // this way.
  EXPECT_EQ(help.Out.rfind("usage: quindle-view [OPTIONS] FILE\n", 0), 0u) << help.Out;
  EXPECT_NE(help.Out.find("--select START:LENGTH"), std::string::npos);
  EXPECT_EQ(help.Err, "");
  const TRun version = Run({"--version"});
  EXPECT_EQ(version.Status, 0);
  // Only the program name is fixed; what follows it may change from version to version.
  EXPECT_EQ(version.Out.rfind("quindle-view ", 0), 0u);
  EXPECT_EQ(version.Lines.size(), 1u);
  EXPECT_EQ(version.Err, "");
}

}  // namespace
