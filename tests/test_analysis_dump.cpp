// SPDX-License-Identifier: MIT
// quindle-dump's --hash, --strings and --stats: each prints what the engines and the reference
// tools make of the same file, from a file or from standard input, and every bad argument gives
// one line on stderr and exit status 1 with nothing on stdout.
#include "analysis/Hashes.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace quindle::analysis;

#ifndef QUINDLE_DUMP_EXE
#error "QUINDLE_DUMP_EXE names the program under test"
#endif

namespace {

// Runs the built quindle-dump as a child process and checks its exit status, stdout and stderr.
// The fixture gives each test a temporary directory; Write puts the input there, and Dump passes
// its path, or "-" with the same bytes on standard input, so both routes can be held to one
// expected text. That text comes from the library's own hashers, from sha256sum and GNU strings,
// or from literals worked out by hand. Generated input uses fixed seeds, and the sequence of
// std::mt19937 is set by the C++ standard, so a failure repeats with the same bytes.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(gen());
  return bytes;
}

// Takes the arguments by value because the program's path is inserted in front as the first
// element; the caller's list, such as TCase::args, stays as it was. Without a second argument the
// input is empty, which the "-" cases read as an empty stream.
TProgramRun Dump(std::vector<std::string> args, const std::vector<uint8_t>& input = {}) {
  args.insert(args.begin(), QUINDLE_DUMP_EXE);
  return RunProgram(args, input);
}

// GoogleTest builds a new fixture for each test, so file names need to be unique only within one
// test.
class AnalysisDumpTest : public ::testing::Test {
 protected:
  // The stream is a temporary that closes at the end of its statement, so the bytes are flushed
  // before the path is handed to another process. Binary mode and an explicit length keep zero
  // bytes and line breaks as they are. Writing a name a second time replaces the file.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir.File(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  TTempDir dir{"analysis-dump"};
};

TEST_F(AnalysisDumpTest, HashPrintsTheDigestAsSha256sumDoes) {
  const std::vector<uint8_t> data = RandomBytes(300000, 41);  // more than one read and more than a pipe holds
  const std::string file = Write("data.bin", data);
  // Taking the names from HashNames() brings a newly listed algorithm under this test without a
  // change here. The two runs also cover both spellings of the option, "--hash NAME" and
  // "--hash=NAME".
  for (std::string_view name : HashNames()) {
    const auto hasher = MakeHasher(name);
    hasher->Update(data.data(), data.size());
    const std::string digest = hasher->Final();
    const TProgramRun run = Dump({"--hash", std::string(name), file});
    ASSERT_EQ(run.Status, 0) << name << ": " << run.Err;
    EXPECT_EQ(run.Out, digest + "  " + file + "\n") << name;
    const TProgramRun piped = Dump({"--hash=" + std::string(name), "-"}, data);
    ASSERT_EQ(piped.Status, 0) << name << ": " << piped.Err;
    EXPECT_EQ(piped.Out, digest + "  -\n") << name;
  }
  // The very line sha256sum prints, names with a backslash or line break escaped as it does.
  ASSERT_NE(FindOnPath("sha256sum"), "");
  // The expected line comes from the installed tool, not from a literal, so the escaping is
  // compared with what sha256sum really does for each name.
  for (const char* name : {"plain.bin", "new\nline.bin", "back\\slash.bin", "carriage\rreturn.bin"}) {
    const std::string path = Write(name, data);
    const TProgramRun ours = Dump({"--hash", "sha256", path});
    const TProgramRun theirs = RunProgram({"sha256sum", path});
    ASSERT_EQ(ours.Status, 0) << ours.Err;
    EXPECT_EQ(ours.Out, theirs.Out);
  }
  EXPECT_EQ(Dump({"--hash", "sha256", "-"}).Out, RunProgram({"sha256sum", "-"}).Out) << "empty standard input";
}

TEST_F(AnalysisDumpTest, StringsPrintOffsetEncodingAndText) {
  // The length 16 is given because the text holds a zero byte, where a plain literal would end.
  // The literal is split before "ab" since a and b are hex digits and would be read as part of the
  // \x00 escape. Offsets: "hello" starts at 1, the zero byte is at 12, "ab" at 13 (0d).
  std::string data = std::string("\x01hello\tworld\x00" "ab\x02", 16);
  // Eight characters of two bytes each fill offsets 0x10 to 0x1f, so the 0xFF added next is at
  // 0x20 and the UTF-8 text starts at 0x21.
  for (char c : std::string("wide one")) data += std::string(1, c) + '\0';
  data += "\xff\xc3\xa9t\xc3\xa9 \xe2\x82\xac\n";
  const std::string file = Write("mixed.bin", std::vector<uint8_t>(data.begin(), data.end()));
  struct TCase {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  };
  // The offset is printed as eight hex digits. The UTF-8 text has 5 characters in 9 bytes, so it
  // just passes --min=5 in the "all" case, where the ASCII text is listed once and not again as
  // utf8. The "long minimum" case shows that finding nothing is a success with empty output.
  const std::vector<TCase> cases = {
      {"default", {"--strings", file}, "00000001 ascii hello\tworld\n"},
      {"shorter minimum", {"--strings", "--min", "2", file},
       "00000001 ascii hello\tworld\n0000000d ascii ab\n"},
      {"utf8", {"--strings", "--encoding", "utf8", file},
       "00000001 utf8 hello\tworld\n00000021 utf8 \xc3\xa9t\xc3\xa9 \xe2\x82\xac\n"},
      {"utf16le", {"--strings", "--encoding=utf16le", file}, "00000010 utf16le wide one\n"},
      {"all", {"--strings", "--encoding", "all", "--min=5", file},
       "00000001 ascii hello\tworld\n00000010 utf16le wide one\n00000021 utf8 \xc3\xa9t\xc3\xa9 \xe2\x82\xac\n"},
      {"long minimum", {"--strings", "--min", "1000", file}, ""},
  };
  for (const TCase& c : cases) {
    const TProgramRun run = Dump(c.args);
    ASSERT_EQ(run.Status, 0) << c.name << ": " << run.Err;
    EXPECT_EQ(run.Out, c.out) << c.name;
    EXPECT_EQ(run.Err, "") << c.name;
  }
}

TEST_F(AnalysisDumpTest, StringsOfAPipeEqualGnuStringsOfTheFile) {
  // Text runs between random bytes, over more than one read of the program and of the pipe.
  std::mt19937 gen(42);
  std::vector<uint8_t> data = RandomBytes(700000, 43);
  // Run starts are 20 to 419 bytes apart and a run has 0 to 29 bytes, so some runs overlap the
  // next one. The bound at + 40 keeps each write inside the data, the farthest being at + 28. The
  // values run from 0x20 to 0x7E, the printable ASCII range.
  for (size_t at = 0; at + 40 < data.size(); at += 20 + gen() % 400)
    for (size_t i = 0, n = gen() % 30; i < n; ++i) data[at + i] = static_cast<uint8_t>(0x20 + gen() % 0x5F);
  const std::string file = Write("text.bin", data);
  ASSERT_NE(FindOnPath("strings"), "");
  // Neither side is given a minimum length, so the comparison also holds the program's default to
  // that of GNU strings.
  const TProgramRun gnu = RunProgram({"strings", "-a", "-t", "x", file});
  ASSERT_EQ(gnu.Status, 0) << gnu.Err;
  std::string expected;
  std::istringstream lines(gnu.Out);
  for (std::string line; std::getline(lines, line);) {
    // The offset is padded with blanks on the left and followed by one separating blank; any
    // further blanks belong to the text. For "     1f  ab", start is 5 and space is 7, so the
    // offset is 1f and the text is " ab" with its own leading blank kept.
    const size_t start = line.find_first_not_of(' '), space = line.find(' ', start);
    char offset[24];
    // Brings the offset to the program's eight-digit form, 1f becoming 0000001f. A 64-bit value
    // needs at most 16 digits and the terminator, which fits in 24 bytes.
    std::snprintf(offset, sizeof offset, "%08llx", std::stoull(line.substr(start, space - start), nullptr, 16));
    expected += std::string(offset) + " ascii " + line.substr(space + 1) + "\n";
  }
  // Guards against a comparison that would pass because both outputs are empty or nearly so.
  ASSERT_GT(expected.size(), 10000u);
  const TProgramRun fromFile = Dump({"--strings", file});
  ASSERT_EQ(fromFile.Status, 0) << fromFile.Err;
  EXPECT_EQ(fromFile.Out, expected);
  const TProgramRun fromPipe = Dump({"--strings", "-"}, data);
  ASSERT_EQ(fromPipe.Status, 0) << fromPipe.Err;
  EXPECT_EQ(fromPipe.Out, expected);
}

TEST_F(AnalysisDumpTest, StatsPrintTheClassesAndTheEntropy) {
  // Two bytes for each class: zero bytes are counted apart from control bytes, 0x7F is a control
  // byte, and 0x80 and 0xFF are the two ends of the high range.
  const std::vector<uint8_t> data = {0, 0, 'a', 'b', '\n', 0x7F, 0x80, 0xFF};
  const std::string file = Write("eight.bin", data);
  // Values 0 twice, six others once: 2/8 * 2 + 6 * 1/8 * 3 = 2.75 bits.
  const std::string expected =
      "bytes      8\nzero       2\nprintable  2\ncontrol    2\nhigh       2\nentropy    2.750000 bits per byte\n";
  EXPECT_EQ(Dump({"--stats", file}).Out, expected);
  EXPECT_EQ(Dump({"--stats", "-"}, data).Out, expected);
  // With no bytes there are no shares to take a logarithm of; the entropy is then printed as 0,
  // and the run still succeeds.
  const TProgramRun empty = Dump({"--stats", Write("empty.bin", {})});
  EXPECT_EQ(empty.Status, 0);
  EXPECT_EQ(empty.Out,
            "bytes      0\nzero       0\nprintable  0\ncontrol    0\nhigh       0\nentropy    0.000000 bits per byte\n");
}

TEST_F(AnalysisDumpTest, MemoryStaysFlatWhateverTheFileSize) {
  const std::string small = Write("small.bin", RandomBytes(1000, 45));
  const std::string large = Write("large.bin", RandomBytes(size_t{48} << 20, 46));
  // In the sanitizer build the freed blocks of the many strings wait in a quarantine of up to
  // 256 MiB, which is no memory the program holds: keep that small for these runs.
  struct TAsanOptions {
    // Old serves later only to tell an unset variable from an empty one. The text is copied into
    // Saved because setenv may replace the storage Old points to, and Saved must be declared after
    // Old, as members are initialized in that order.
    const char* Old = std::getenv("ASAN_OPTIONS");
    const std::string Saved = Old != nullptr ? Old : "";
    // An existing value is kept and extended: "a=1" becomes "a=1:quarantine_size_mb=1".
    TAsanOptions() { ::setenv("ASAN_OPTIONS", (Saved.empty() ? "" : Saved + ":").append("quarantine_size_mb=1").c_str(), 1); }
    // Being a destructor, this also restores the variable when an ASSERT leaves the test early.
    ~TAsanOptions() { Old != nullptr ? ::setenv("ASAN_OPTIONS", Saved.c_str(), 1) : ::unsetenv("ASAN_OPTIONS"); }
  } asanOptions;
  // The first element spells out its type because the loop cannot deduce one from nested braces
  // alone; the others follow it.
  for (const std::vector<std::string>& options : {std::vector<std::string>{"--hash", "sha256"}, {"--hash", "xxh3"},
                                                  {"--strings", "--encoding", "all"}, {"--stats"}}) {
    std::vector<std::string> a = options, b = options;
    a.push_back(small);
    b.push_back(large);
    const TProgramRun runA = Dump(a), runB = Dump(b);
    ASSERT_EQ(runA.Status, 0) << options[0] << ": " << runA.Err;
    ASSERT_EQ(runB.Status, 0) << options[0] << ": " << runB.Err;
    // The limit is 8 MiB of growth for a 48 MiB file, so holding even a sixth of the input would
    // fail.
    EXPECT_LT(runB.MaxRssKiB - runA.MaxRssKiB, 8 * 1024)
        << options[0] << ": small " << runA.MaxRssKiB << " KiB, large " << runB.MaxRssKiB << " KiB";
  }
}

TEST_F(AnalysisDumpTest, HelpListsTheAnalysisOptions) {
  const TProgramRun help = Dump({"--help"});
  EXPECT_EQ(help.Status, 0);
  for (const char* option : {"--strings", "--min N", "--encoding ENC", "--hash ALGO", "--stats", "sha3-256", "xxh3"})
    EXPECT_NE(help.Out.find(option), std::string::npos) << option;
}

TEST_F(AnalysisDumpTest, BadAnalysisArgumentsGiveOneLineAndStatusOne) {
  const std::string f = Write("twenty.bin", RandomBytes(20, 44));
  struct TCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  // The message lists the names in this order, so adding or reordering algorithms means changing
  // this text too.
  const std::string known = "crc32, adler32, md5, sha1, sha256, sha512, sha3-256, blake2b, xxh64, xxh3";
  // Apart from the last two cases the file is readable, so the arguments alone cause the error.
  // "--hash=" does give a value, the empty one, and is therefore an unknown algorithm and not a
  // missing value. The huge minimum is above 2^64 - 1 (18446744073709551615) and must be refused,
  // not wrapped. A directory can be opened but not read, hence "cannot read" where the missing
  // file gives "cannot open".
  const std::vector<TCase> cases = {
      {"unknown algorithm", {"--hash", "sha-256", f}, "unknown hash algorithm 'sha-256'; expected one of " + known},
      {"empty algorithm", {"--hash=", f}, "unknown hash algorithm ''; expected one of " + known},
      {"hash without value", {f, "--hash"}, "--hash needs a value"},
      {"zero minimum", {"--strings", "--min", "0", f}, "bad --min '0': expected a decimal number of at least 1"},
      {"negative minimum", {"--strings", "--min", "-3", f}, "bad --min '-3': expected a decimal number of at least 1"},
      {"minimum not a number", {"--strings", "--min=4k", f}, "bad --min '4k': expected a decimal number of at least 1"},
      {"huge minimum", {"--strings", "--min", "99999999999999999999", f},
       "bad --min '99999999999999999999': expected a decimal number of at least 1"},
      {"min without value", {"--strings", f, "--min"}, "--min needs a value"},
      {"unknown encoding", {"--strings", "--encoding", "utf16", f},
       "unknown encoding 'utf16'; expected ascii, utf8, utf16le, utf16be or all"},
      {"min without strings", {"--min", "3", f}, "--min and --encoding go with --strings"},
      {"encoding with hash", {"--hash", "md5", "--encoding", "utf8", f}, "--min and --encoding go with --strings"},
      {"two analyses", {"--strings", "--stats", f}, "--strings, --hash and --stats cannot be combined"},
      {"two hashes", {"--hash", "md5", "--hash", "sha1", f}, "--hash given more than once"},
      {"analysis with a selection", {"--stats", "--select", "0:4", f},
       "--select and --no-address go with the hex dump, not with --strings, --hash or --stats"},
      {"analysis without address", {"--strings", "--no-address", f},
       "--select and --no-address go with the hex dump, not with --strings, --hash or --stats"},
      {"missing file", {"--hash", "md5", dir.File("missing")},
       "cannot open '" + dir.File("missing") + "': No such file or directory"},
      {"directory", {"--stats", dir.Path().string()}, "cannot read '" + dir.Path().string() + "': Is a directory"},
  };
  for (const TCase& c : cases) {
    const TProgramRun run = Dump(c.args);
    EXPECT_EQ(run.Status, 1) << c.name;
    // Comparing the whole of stderr, with prefix and final line break, is what proves there is
    // just one line.
    EXPECT_EQ(run.Err, "quindle-dump: " + c.message + "\n") << c.name;
    EXPECT_EQ(run.Out, "") << c.name;
  }
}

}  // namespace
