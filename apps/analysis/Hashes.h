// SPDX-License-Identifier: MIT
// Checksums and hashes over bytes fed in order, span by span: CRC-32 and Adler-32, the
// cryptographic digests, and the two xxHash variants, each reached by the name a user types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quindle::analysis {

/// One running checksum or hash: feed the bytes in order with Update, then read Final.
class THasher {
 public:
  virtual ~THasher() = default;
  /// Adds the next `count` bytes of the data.
  virtual void Update(const uint8_t* bytes, size_t count) = 0;
  /// The digest of every byte fed so far, as lower-case hex digits, and a fresh start for the next
  /// data. CRC-32 and Adler-32 give their 32-bit value as 8 digits, most significant first (as
  /// `crc32`, `cksum`-style tools print it); the others give their digest bytes in order (as
  /// `sha256sum` and `xxhsum` print them).
  virtual std::string Final() = 0;
};

/// The names MakeHasher knows, in the order a help text lists them.
const std::vector<std::string_view>& HashNames();

/// A fresh hasher for the name (one of HashNames, exactly), or null for any other name.
std::unique_ptr<THasher> MakeHasher(std::string_view name);

/// The bytes as lower-case hex digits, two per byte in order.
std::string HexDigits(const uint8_t* bytes, size_t count);

}  // namespace quindle::analysis
