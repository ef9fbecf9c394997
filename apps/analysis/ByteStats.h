// SPDX-License-Identifier: MIT
// Byte statistics over bytes fed in order, span by span: the histogram of byte values, counts by
// class, the Shannon entropy of the whole and, optionally, of each block of a chosen size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quindle::analysis {

/// What TByteStats found.
struct TByteStatsResult {
  /// How often each byte value occurs.
  std::array<uint64_t, 256> Histogram{};
  /// Every byte seen.
  uint64_t Total = 0;
  /// Bytes 0x00.
  uint64_t Zero = 0;
  /// Printable ASCII, 0x20..0x7E.
  uint64_t Printable = 0;
  /// The other control bytes: 0x01..0x1F (TAB, LF and CR among them) and 0x7F.
  uint64_t Control = 0;
  /// Bytes 0x80..0xFF.
  uint64_t High = 0;
  /// Shannon entropy of the byte values in bits per byte, 0 (no data, or one value) to 8.
  double Entropy = 0;
  /// With a block size: the entropy of each block in order, the last one possibly short.
  std::vector<double> BlockEntropies;
};

/// The Shannon entropy in bits per symbol of the counts, whose sum is `total` (0 when it is 0).
double Entropy(const std::array<uint64_t, 256>& counts, uint64_t total);

/// Collects the histogram, and with a block size the entropy of each block.
class TByteStats {
 public:
  /// `blockSize` 0 leaves out the block entropies.
  explicit TByteStats(uint64_t blockSize = 0);
  /// Adds the next `count` bytes of the data.
  void Update(const uint8_t* bytes, size_t count);
  /// The statistics of every byte fed so far, and a fresh start for the next data.
  TByteStatsResult Final();

 private:
  void AddToBlocks(const uint8_t* bytes, size_t count);

  // Several tables counted in turn, so that a run of one value does not wait on the same counter.
  static constexpr int kLanes = 8;
  std::array<std::array<uint64_t, 256>, kLanes> FLanes{};
  uint64_t FTotal = 0;
  uint64_t FBlockSize;
  std::array<uint64_t, 256> FBlock{};
  uint64_t FBlockFill = 0;
  std::vector<double> FBlockEntropies;
};

}  // namespace quindle::analysis
