// SPDX-License-Identifier: MIT
// The byte statistics: entropies computed by hand on small cases, the classes' bounds, block
// entropies with a short last block, and the same figures however the data is cut into spans.
#include "analysis/ByteStats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using namespace quindle::analysis;

namespace {

// Feeds small and generated data to TByteStats through Stats, which makes the object, calls Update
// once for each span and returns what Final gives. Small cases are compared with figures worked
// out by hand. The larger data is counted separately for its histogram, and its entropies are
// compared with those of a run in one span.
std::vector<uint8_t> Bytes(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The default span hands over everything in one Update; empty data makes no Update call, so Final
// alone must give the zero figures. Taking the minimum with the bytes left keeps done from
// overflowing when span is SIZE_MAX.
TByteStatsResult Stats(const std::vector<uint8_t>& data, uint64_t blockSize = 0, size_t span = SIZE_MAX) {
  TByteStats stats(blockSize);
  for (size_t done = 0; done < data.size(); done += std::min(span, data.size() - done))
    stats.Update(data.data() + done, std::min(span, data.size() - done));
  return stats.Final();
}

TEST(AnalysisStats, EntropyOfSmallCasesByHand) {
  std::vector<uint8_t> every(256);
  // Each of the 256 values has a share of 1/256, which gives 8 bits, the most a byte can have.
  std::iota(every.begin(), every.end(), 0);
  struct TCase {
    const char* name;
    std::vector<uint8_t> data;
    double entropy;
  };
  const std::vector<TCase> cases = {
      {"no data", {}, 0},
      {"one value", Bytes("aaaa"), 0},
      {"two values evenly", Bytes("abab"), 1},
      {"four values evenly", Bytes("abcd"), 2},
      // -(3/4 log2 3/4 + 1/4 log2 1/4) = 2 - 3/4 log2 3
      {"three to one", Bytes("aaab"), 2 - 0.75 * std::log2(3.0)},
      // halves, quarters, eighths: 1/2 + 2/4 + 3/8 + 3/8
      {"1/2 1/4 1/8 1/8", Bytes("aaaabbcd"), 1.75},
      {"every value once", every, 8},
  };
  for (const TCase& c : cases) EXPECT_NEAR(Stats(c.data).Entropy, c.entropy, 1e-12) << c.name;
}

TEST(AnalysisStats, ClassesSplitAtTheirBounds) {
  // Holds the values on both sides of each bound: 0x1F and 0x20, 0x7E and 0x7F, 0x7F and 0x80. The
  // four classes do not overlap, and 2 + 5 + 3 + 3 gives the total of 13.
  const std::vector<uint8_t> data = {0x00, 0x00, 0x01, '\t', '\n', 0x1F, 0x20, 'A', 0x7E, 0x7F, 0x80, 0xFF, 0xC3};
  const TByteStatsResult r = Stats(data);
  EXPECT_EQ(r.Total, 13u);
  EXPECT_EQ(r.Zero, 2u);
  EXPECT_EQ(r.Control, 5u);    // 0x01, TAB, LF, 0x1F, 0x7F
  EXPECT_EQ(r.Printable, 3u);  // 0x20, 'A', 0x7E
  EXPECT_EQ(r.High, 3u);
  EXPECT_EQ(r.Histogram[0x00], 2u);
  EXPECT_EQ(r.Histogram[0xFF], 1u);
  EXPECT_EQ(std::accumulate(r.Histogram.begin(), r.Histogram.end(), uint64_t{0}), 13u);
}

TEST(AnalysisStats, BlockEntropiesKeepAShortLastBlock) {
  struct TCase {
    const char* name;
    std::string data;
    uint64_t block;
    std::vector<double> entropies;
  };
  // "aabbabc" in blocks of 2 is aa, bb, ab, c, hence 0, 0, 1, 0.
  const std::vector<TCase> cases = {
      {"whole blocks", "aaabab", 2, {0, 1, 1}},
      {"short last block", "aabbabc", 2, {0, 0, 1, 0}},
      {"one block larger than the data", "abcd", 100, {2}},
      {"no data", "", 4, {}},
  };
  for (const TCase& c : cases) {
    // With spans of 3 and blocks of 2, a block such as the "bb" above begins in one Update and
    // ends in the next.
    for (size_t span : {size_t{1}, size_t{3}, SIZE_MAX}) {
      const TByteStatsResult r = Stats(Bytes(c.data), c.block, span);
      ASSERT_EQ(r.BlockEntropies.size(), c.entropies.size()) << c.name << ", span " << span;
      for (size_t i = 0; i < c.entropies.size(); ++i)
        EXPECT_NEAR(r.BlockEntropies[i], c.entropies[i], 1e-12) << c.name << ", block " << i;
    }
  }
  EXPECT_TRUE(Stats(Bytes("abcdef")).BlockEntropies.empty()) << "no block size, no blocks";
}

TEST(AnalysisStats, SpansAndFinalDoNotChangeTheFigures) {
  std::mt19937 gen(31);
  std::vector<uint8_t> data(100003);
  // Skewed values, so that a miscount shows in the entropy as well as in the histogram.
  for (auto& b : data) b = static_cast<uint8_t>(gen() % 7 == 0 ? gen() : gen() % 16);
  std::array<uint64_t, 256> counted{};
  for (uint8_t b : data) ++counted[b];
  const TByteStatsResult whole = Stats(data, 4096);
  EXPECT_EQ(whole.Histogram, counted);
  // 4095 is one less than the block size, so the seams drift through the blocks; 65537 covers many
  // blocks in one span.
  for (size_t span : {size_t{1}, size_t{7}, size_t{8}, size_t{4095}, size_t{65537}}) {
    const TByteStatsResult r = Stats(data, 4096, span);
    EXPECT_EQ(r.Histogram, counted) << "span " << span;
    // Exact equality is meant: the same counts should go through the same arithmetic.
    EXPECT_EQ(r.Entropy, whole.Entropy) << "span " << span;
    EXPECT_EQ(r.BlockEntropies, whole.BlockEntropies) << "span " << span;
  }
  // After Final the statistics start afresh, with the same block size.
  TByteStats stats(2);
  // 100003 is odd, so a half-filled block is pending at Final. If it were kept, the blocks of
  // "abc" would not come out as ab (1 bit) and c (0).
  stats.Update(data.data(), data.size());
  stats.Final();
  const std::vector<uint8_t> ab = Bytes("abc");
  stats.Update(ab.data(), ab.size());
  const TByteStatsResult again = stats.Final();
  EXPECT_EQ(again.Total, 3u);
  EXPECT_EQ(again.BlockEntropies, (std::vector<double>{1, 0}));
}

}  // namespace
