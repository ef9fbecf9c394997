// SPDX-License-Identifier: MIT
// The processors the process may use, read from its CPU mask, and the whole-document operations
// that size their helper threads by them: a load, a save and an export give the same bytes on
// one processor, where everything runs on the calling thread, as on several.
#include "tests/support/QuindleFixture.h"

#include "host/Faults.h"
#include "host/Processors.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace quindle;

namespace {

using Bytes_t = std::vector<uint8_t>;

Bytes_t Pattern(size_t n) {
  Bytes_t bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((i * 131) ^ (i >> 11));
  return bytes;
}

Bytes_t ReadWhole(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes_t(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWhole(const std::string& name, const Bytes_t& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Restores the calling thread's CPU mask when it goes.
class TMaskKeeper {
 public:
  TMaskKeeper() { FRead = ::sched_getaffinity(0, sizeof FMask, &FMask) == 0; }
  ~TMaskKeeper() {
    if (FRead) ::sched_setaffinity(0, sizeof FMask, &FMask);
  }
  TMaskKeeper(const TMaskKeeper&) = delete;
  TMaskKeeper& operator=(const TMaskKeeper&) = delete;
  bool Read() const { return FRead; }
  const cpu_set_t& Mask() const { return FMask; }

 private:
  cpu_set_t FMask;
  bool FRead = false;
};

}  // namespace

TEST(UsableProcessorsTest, FollowsTheCpuMaskAndAnArmedCount) {
  TMaskKeeper kept;
  ASSERT_TRUE(kept.Read());
  EXPECT_EQ(UsableProcessors(), static_cast<unsigned>(CPU_COUNT(&kept.Mask())));

  int first = 0;
  while (!CPU_ISSET(first, &kept.Mask())) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(UsableProcessors(), 1u);

  HostFaults().Processors = 4;
  EXPECT_EQ(UsableProcessors(), 4u);
  HostFaults().Reset();
  EXPECT_EQ(UsableProcessors(), 1u);
}

class ProcessorsTest : public QuindleControlTest {};

// Past the size from which a load makes its pages on helper threads and a save flushes finished
// windows behind its writes, and not a whole number of either's pieces.
TEST_F(ProcessorsTest, LoadAndSaveGiveTheSameBytesOnOneProcessorAsOnFour) {
  const Bytes_t content = Pattern((size_t{72} << 20) + 3);
  TTempDir dir("quindle-processors-");
  const std::string source = dir.File("source.bin");
  WriteWhole(source, content);
  for (const unsigned processors : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(processors) + " processors");
    HostFaults().Processors = processors;
    control->LoadFromFile(source);
    ASSERT_EQ(control->GetDataSize(), static_cast<int32_t>(content.size()));
    const auto* data = static_cast<const uint8_t*>(control->GetDataAddr());
    EXPECT_TRUE(Bytes_t(data, data + content.size()) == content);
    const std::string saved = dir.File("saved-" + std::to_string(processors) + ".bin");
    control->SaveToFile(saved);
    EXPECT_TRUE(ReadWhole(saved) == content);
  }
}

// Enough lines for four building threads, with a short last row.
TEST_F(ProcessorsTest, ExportGivesTheSameLinesOnOneProcessorAsOnFour) {
  LoadBytes(Pattern((size_t{4} << 20) + 5));
  std::vector<std::vector<AnsiString>> exports;
  for (const unsigned processors : {1u, 4u}) {
    HostFaults().Processors = processors;
    TStringList lines;
    control->GetEditorText(&lines, true, false);
    exports.push_back(lines.Items());
  }
  ASSERT_EQ(exports[0].size(), size_t{(4 << 16) + 1});
  EXPECT_EQ(exports[0].front().substr(0, 8), "00000000");
  EXPECT_EQ(exports[0].back().substr(0, 8), "00400000");
  EXPECT_TRUE(exports[0] == exports[1]);
}
