// SPDX-License-Identifier: MIT
// quindle-dump --structure: the tree of a file, one field a line, with control characters of the
// data and the definition escaped; every refused definition, unreadable file or mismatch is one line on stderr
// and exit status 1 with nothing on stdout.
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef QUINDLE_DUMP_EXE
#error "QUINDLE_DUMP_EXE names the program under test"
#endif

namespace {

// Status keeps -1 when the program did not exit by itself, for example when a signal killed it, so
// a crash can match neither 0 nor 1 in the tests below.
struct TRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class StructureDumpTest : public ::testing::Test {
 protected:
  // Binary mode keeps NUL and control bytes as given. The temporary stream closes at the end of
  // its statement, so the bytes are on disk before the path is handed to Run.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = scratch.File(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Output goes to two files in the scratch folder rather than to pipes, so the child cannot block
  // on a full pipe while the parent waits. Each call truncates both files, which is why one test
  // can call Run repeatedly. The names "stdout" and "stderr" are therefore taken in that folder.
  TRun Run(std::vector<std::string> args) {
    const std::string out = scratch.File("stdout"), err = scratch.File("stderr");
    std::string exe = QUINDLE_DUMP_EXE;
    // argv holds pointers into exe and args, so neither may be changed or destroyed before execv.
    // That function also needs the closing null pointer.
    std::vector<char*> argv{exe.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
      ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The files are read after waitpid has returned, when the child has finished writing. A failed
    // exec shows up as status 127.
    return TRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
  }

  TTempDir scratch{"quindle-structure"};
};

// The raw string leaves \a for the YAML reader, whose double quotes turn it into byte 0x07. The
// enum name therefore holds a real control character, which the output must show as \x07.
const char* const kDefinition = R"(
meta: {id: rec, endian: be, encoding: ASCII}
seq:
  - {id: magic, contents: 'RC'}
  - {id: count, type: u2}
  - {id: items, type: item, repeat: expr, repeat-expr: count}
types:
  item:
    seq:
      - {id: kind, type: u1, enum: kind}
      - {id: name, type: strz}
enums:
  kind: {1: text, 7: "bell\a"}
)";

TEST_F(StructureDumpTest, PrintsOneFieldALine) {
  const std::string def = Write("rec.ksy", kDefinition);
  // The length is given because the data contains NULs. After "RC" and the count 00 02, item 0
  // takes 01 'a' 'b' 00 at 0x4, and item 1 takes 07 1B '[' '2' 'J' 00 at 0x8. The sizes of the
  // names, 3 and 5, include the terminator.
  const std::string data = Write("data.bin", std::string("RC\0\2\1ab\0\7\x1b[2J\0", 14));
  const TRun run = Run({"--structure", def, data});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Out,
            "magic  0x0  2  52 43\n"
            "count  0x2  2  2\n"
            "items  0x4  10  [2 items]\n"
            "items[0]  0x4  4  {item}\n"
            "items[0].kind  0x4  1  text (1)\n"
            "items[0].name  0x5  3  \"ab\"\n"
            "items[1]  0x8  6  {item}\n"
            "items[1].kind  0x8  1  bell\\x07 (7)\n"
            "items[1].name  0x9  5  \"\\x1B[2J\"\n");
  EXPECT_NE(Run({"--help"}).Out.find("  --structure DEF.ksy "), std::string::npos);
}

TEST_F(StructureDumpTest, ErrorsAreOneLine) {
  const std::string def = Write("rec.ksy", kDefinition);
  const std::string bad = Write("bad.ksy", "seq:\n  - {id: a, size: 1, process: xor(1)}\n");
  const std::string wrong = Write("wrong.bin", "PK\3\4");
  // Seven bytes announce five items but hold one: kind at 0x4, name "a" with its terminator at
  // 0x5. The second item then starts at 0x7, exactly at the end.
  const std::string cut = Write("cut.bin", std::string("RC\0\5\1a\0", 7));
  const std::string missing = scratch.File("missing");
  // Rows that pass wrong but expect an error about the options or the definition also fix the
  // order of the checks: those errors must come before the magic mismatch that this data would
  // give.
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    std::string Err;
  } cases[] = {
      {"no definition given", {"--structure"}, "quindle-dump: --structure needs DEF.ksy\n"},
      {"definition missing", {"--structure", missing, wrong}, "quindle-dump: cannot open '" + missing + "'\n"},
      {"unsupported key", {"--structure", bad, wrong}, "quindle-dump: " + bad + ": seq[0].process: unsupported key 'process'\n"},
      {"data missing", {"--structure", def, missing}, "quindle-dump: cannot open '" + missing + "': No such file or directory\n"},
      {"data is a folder", {"--structure", def, scratch.Path().string()},
       "quindle-dump: cannot read '" + scratch.Path().string() + "': not a regular file\n"},
      {"magic mismatch", {"--structure", def, wrong}, "quindle-dump: " + wrong + ": magic at 0x0: expected 52 43, found 50 4B\n"},
      {"data cut short", {"--structure", def, cut}, "quindle-dump: " + cut + ": items[1].kind at 0x7: needs 1 byte, only 0 left\n"},
      {"with a selection", {"--structure", def, "--select", "0:1", wrong},
       "quindle-dump: --structure takes no --select, --no-address, --strings, --hash or --stats\n"},
      {"with another output", {"--structure", def, "--stats", wrong},
       "quindle-dump: --structure takes no --select, --no-address, --strings, --hash or --stats\n"},
  };
  for (const auto& c : cases) {
    const TRun run = Run(c.Args);
    EXPECT_EQ(run.Status, 1) << c.Name;
    EXPECT_EQ(run.Out, "") << c.Name;
    // The whole text is compared, newline included, so an extra line on stderr fails the row too.
    EXPECT_EQ(run.Err, c.Err) << c.Name;
  }
}

}  // namespace
