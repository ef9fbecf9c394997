// SPDX-License-Identifier: MIT
// The quindle-view program's layout options: its lines follow the bytes per row, the address
// offset and width and the hidden areas, and values out of range are usage errors.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Carries the outcome of one run of the program from Run to the tests, which compare exit status,
// output lines and error text with their tables. The fixture writes a 40-byte file, Run quotes the
// arguments into a shell command and collects both streams, and TearDown removes the directory.
// Status stays -1 when the pipe cannot be opened or the command does not exit normally, which
// matches neither expected status, 0 or 2.
struct TRun {
  int Status = -1;
  std::vector<std::string> Lines;
  std::string Err;
};

// Wraps the text in single quotes so the shell takes it literally. An inner quote closes the
// string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'. An empty argument becomes ''
// and is still passed.
std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class ViewLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef QUINDLE_VIEW_EXE
    // Returns from SetUp and keeps the test body from running. FDir is then still empty when
    // TearDown gets it.
    GTEST_SKIP() << "quindle-view is not built";
#else
    FExe = QUINDLE_VIEW_EXE;
#endif
    // The process id keeps test processes running at the same time out of each other's directory.
    FDir = fs::path(::testing::TempDir()) / ("quindle_view_layout_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
    // The 40 bytes '@' .. 'g'.
    FFile = (FDir / "fixture.bin").string();
    // The stream is closed when SetUp returns, so the bytes are on file before a test starts the
    // program.
    std::ofstream out(FFile, std::ios::binary);
    for (int i = 0; i < 40; ++i) out.put(static_cast<char>(0x40 + i));
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload does not throw, so a failed cleanup does not fail the test.
    fs::remove_all(FDir, ignored);
  }

  TRun Run(const std::vector<std::string>& args) {
    std::string command = ShellQuote(FExe);
    for (const std::string& a : args) command += " " + ShellQuote(a);
    const fs::path errFile = FDir / "stderr.txt";
    // popen delivers only standard output here, so the shell sends the error stream to a file,
    // which is read after pclose has waited for the command to end.
    command += " 2>" + ShellQuote(errFile.string());
    TRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::string out;
    char buffer[4096];
    // Reads until fread returns 0, so output longer than the buffer is kept whole and the program
    // is not left blocked on a full pipe.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(out);
    // getline drops the newline, and a final newline adds no empty last entry.
    for (std::string line; std::getline(lines, line);) run.Lines.push_back(line);
    std::ifstream err(errFile);
    run.Err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return run;
  }

  std::string FExe;
  fs::path FDir;
  std::string FFile;
};

TEST_F(ViewLayoutTest, TheLinesFollowTheLayoutOptions) {
  // Options and the first expected lines of each run. A short last row is padded to keep the
  // columns aligned: at 32 bytes a row the second row has 8 bytes, so 24 are missing, giving 72
  // spaces in the hex part and 24 in the character part.
  const struct {
    const char* Name;
    std::vector<std::string> Options;
    std::vector<std::string> Lines;
  } cases[] = {
      {"eight bytes from 0x1000",
       {"--bytes-per-row", "8", "--address-offset", "0x1000"},
       {"00001000: 40 41 42 43 44 45 46 47 @ABCDEFG", "00001008: 48 49 4A 4B 4C 4D 4E 4F HIJKLMNO",
        "00001010: 50 51 52 53 54 55 56 57 PQRSTUVW", "00001018: 58 59 5A 5B 5C 5D 5E 5F XYZ[\\]^_",
        "00001020: 60 61 62 63 64 65 66 67 `abcdefg"}},
      {"thirty-two bytes, four digits, decimal offset",
       {"--bytes-per-row", "32", "--address-width", "4", "--address-offset", "4096"},
       {"1000: 40 41 42 43 44 45 46 47-48 49 4A 4B 4C 4D 4E 4F-50 51 52 53 54 55 56 57-58 59 5A 5B 5C 5D 5E 5F "
        "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_",
        "1020: 60 61 62 63 64 65 66 67-" + std::string(72, ' ') + "`abcdefg" + std::string(24, ' ')}},
      {"no address, no characters",
       {"--no-address", "--no-chars", "--bytes-per-row", "20"},
       {"40 41 42 43 44 45 46 47-48 49 4A 4B 4C 4D 4E 4F-50 51 52 53 ",
        "54 55 56 57 58 59 5A 5B-5C 5D 5E 5F 60 61 62 63-64 65 66 67 "}},
      // 300 pixels: 36 cells beside the margins, ten for the address and four a byte.
      {"fitted to a narrow window",
       {"--fit", "--width", "300", "--address-width", "0"},
       {"00000000: 40 41 42 43 44 45 @ABCDE", "00000006: 46 47 48 49 4A 4B FGHIJK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> args = c.Options;
    args.push_back(FFile);
    const TRun run = Run(args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    // The table may list just the leading lines: the fitted case shows two, though 40 bytes at 6 a
    // row need seven. The check also keeps the loop below inside run.Lines.
    ASSERT_GE(run.Lines.size(), c.Lines.size());
    for (size_t i = 0; i < c.Lines.size(); ++i) EXPECT_EQ(run.Lines[i], c.Lines[i]) << "line " << i;
  }
}

TEST_F(ViewLayoutTest, ValuesOutOfRangeAreUsageErrors) {
  // Most values sit just outside a limit: 257 and 17 are one above the maximum, and
  // 18446744073709551616 is 2 to the 64th, one more than 64 bits hold. The last entry pairs two
  // options that are valid separately.
  const struct {
    std::vector<std::string> Options;
    std::string Message;
  } cases[] = {
      {{"--bytes-per-row", "0"}, "invalid value for --bytes-per-row: '0'"},
      {{"--bytes-per-row", "257"}, "invalid value for --bytes-per-row: '257' (at most 256)"},
      {{"--address-width", "17"}, "invalid value for --address-width: '17' (at most 16)"},
      {{"--address-offset", "0x"}, "invalid value for --address-offset: '0x'"},
      {{"--address-offset", "18446744073709551616"}, "invalid value for --address-offset: '18446744073709551616'"},
      {{"--fit", "--bytes-per-row", "8"}, "--bytes-per-row and --fit exclude each other"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.Options;
    args.push_back(FFile);
    const TRun run = Run(args);
    EXPECT_EQ(run.Status, 2) << c.Message;
    // The error must be found before any line of the dump is printed.
    EXPECT_TRUE(run.Lines.empty()) << c.Message;
    EXPECT_EQ(run.Err, "quindle-view: " + c.Message + "; usage: quindle-view [OPTIONS] FILE (see --help)\n");
  }
}

}  // namespace
