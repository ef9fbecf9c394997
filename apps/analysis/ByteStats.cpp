// SPDX-License-Identifier: MIT
// The byte statistics: the histogram is counted eight bytes a step into eight tables, summed at
// the end; blocks keep a table of their own that is emptied at each block's end.
#include "ByteStats.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace quindle::analysis {

// Sums -p * log2(p) with p = c / total. Two values seen 4 times each in 8 bytes give 0.5 + 0.5 = 1
// bit.
double Entropy(const std::array<uint64_t, 256>& counts, uint64_t total) {
  if (total == 0) return 0;
  const double n = static_cast<double>(total);
  double sum = 0;
  for (uint64_t c : counts) {
    // log2(0) is minus infinity, and 0 times that is NaN, which would spoil the whole sum.
    if (c == 0) continue;
    const double p = static_cast<double>(c) / n;
    sum -= p * std::log2(p);
  }
  // A single value sums to -0.
  return sum <= 0 ? 0 : sum;
}

TByteStats::TByteStats(uint64_t blockSize) : FBlockSize(blockSize) {}

void TByteStats::Update(const uint8_t* bytes, size_t count) {
  FTotal += count;
  size_t i = 0;
  // Takes whole words only: of 20 bytes, two words cover 16 and the loop below counts the last 4
  // in lane 0.
  for (; i + 8 <= count; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    // Which byte of the data lands in which lane depends on the machine's byte order; that is
    // harmless because Final adds the lanes up.
    ++FLanes[0][word & 0xFF];
    ++FLanes[1][(word >> 8) & 0xFF];
    ++FLanes[2][(word >> 16) & 0xFF];
    ++FLanes[3][(word >> 24) & 0xFF];
    ++FLanes[4][(word >> 32) & 0xFF];
    ++FLanes[5][(word >> 40) & 0xFF];
    ++FLanes[6][(word >> 48) & 0xFF];
    ++FLanes[7][word >> 56];
  }
  for (; i < count; ++i) ++FLanes[0][bytes[i]];
  if (FBlockSize > 0) AddToBlocks(bytes, count);
}

// Blocks run on across calls. With a block size of 16, two calls of 10 bytes close one block after
// 6 bytes of the second call and leave 4 in the next.
void TByteStats::AddToBlocks(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const uint64_t room = FBlockSize - FBlockFill;
    const size_t n = static_cast<size_t>(room < count ? room : count);
    for (size_t i = 0; i < n; ++i) ++FBlock[bytes[i]];
    FBlockFill += n;
    bytes += n;
    count -= n;
    if (FBlockFill < FBlockSize) return;
    FBlockEntropies.push_back(analysis::Entropy(FBlock, FBlockFill));
    FBlock.fill(0);
    FBlockFill = 0;
  }
}

TByteStatsResult TByteStats::Final() {
  TByteStatsResult result;
  for (int v = 0; v < 256; ++v) {
    uint64_t sum = 0;
    for (const auto& lane : FLanes) sum += lane[v];
    result.Histogram[v] = sum;
  }
  result.Total = FTotal;
  result.Zero = result.Histogram[0];
  for (int v = 1; v < 256; ++v) {
    if (v >= 0x80)
      result.High += result.Histogram[v];
    else if (v >= 0x20 && v < 0x7F)
      result.Printable += result.Histogram[v];
    else
      result.Control += result.Histogram[v];
  }
  result.Entropy = analysis::Entropy(result.Histogram, FTotal);
  // A short last block is measured against its own fill, not the block size. Data ending exactly
  // on a block boundary adds nothing here.
  if (FBlockFill > 0) FBlockEntropies.push_back(analysis::Entropy(FBlock, FBlockFill));
  result.BlockEntropies = std::move(FBlockEntropies);

  *this = TByteStats(FBlockSize);
  return result;
}

}  // namespace quindle::analysis
