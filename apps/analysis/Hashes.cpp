// SPDX-License-Identifier: MIT
// The hashers: zlib for CRC-32 and Adler-32, Qt's QCryptographicHash for the cryptographic
// digests, libxxhash for XXH64 and XXH3-64.
#include "Hashes.h"

#include <QCryptographicHash>
#include <QByteArrayView>

#include <xxhash.h>
#include <zlib.h>

#include <algorithm>
#include <new>

namespace quindle::analysis {

namespace {

// zlib counts in uInt and Qt in qsizetype: a span is fed in pieces each of them takes.
constexpr size_t kPiece = size_t{1} << 30;

// The bytes go most significant first on any machine, and leading zeros stay: 0xABCD gives
// "0000abcd".
std::string Hex32(uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return HexDigits(bytes, sizeof bytes);
}

// The shifts run 56, 48, down to 0, so the result has 16 digits with the highest byte first.
std::string Hex64(uint64_t value) {
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (56 - 8 * i));
  return HexDigits(bytes, sizeof bytes);
}

// FValue is the checksum so far. zlib's crc32 continues from the value it is given, so how the
// data is split into calls does not change the result.
class TCrc32 final : public THasher {
 public:
  void Update(const uint8_t* bytes, size_t count) override {
    // An empty span never reaches zlib. That matters for a null pointer, for which crc32 returns
    // its initial value and would discard the running one.
    for (size_t done = 0; done < count;) {
      // 2.5 GiB goes in as pieces of 1, 1 and 0.5 GiB, each within the range of uInt.
      const size_t n = std::min(count - done, kPiece);
      FValue = ::crc32(FValue, bytes + done, static_cast<uInt>(n));
      done += n;
    }
  }
  std::string Final() override {
    // uLong is 64 bits wide on some platforms; the checksum is in the low 32.
    const uint32_t value = static_cast<uint32_t>(FValue);
    FValue = ::crc32(0L, Z_NULL, 0);
    return Hex32(value);
  }

 private:
  uLong FValue = ::crc32(0L, Z_NULL, 0);
};

class TAdler32 final : public THasher {
 public:
  void Update(const uint8_t* bytes, size_t count) override {
    for (size_t done = 0; done < count;) {
      const size_t n = std::min(count - done, kPiece);
      FValue = ::adler32(FValue, bytes + done, static_cast<uInt>(n));
      done += n;
    }
  }
  // Returns the checksum and starts over. Adler-32 starts at 1, not 0, so the start value is
  // fetched from zlib, and no data at all gives "00000001".
  std::string Final() override {
    const uint32_t value = static_cast<uint32_t>(FValue);
    FValue = ::adler32(0L, Z_NULL, 0);
    return Hex32(value);
  }

 private:
  uLong FValue = ::adler32(0L, Z_NULL, 0);
};

// Serves every digest Qt computes; the algorithm is fixed at construction and survives the reset
// in Final.
class TQtHash final : public THasher {
 public:
  explicit TQtHash(QCryptographicHash::Algorithm algorithm) : FHash(algorithm) {}
  void Update(const uint8_t* bytes, size_t count) override {
    for (size_t done = 0; done < count;) {
      const size_t n = std::min(count - done, kPiece);
      FHash.addData(QByteArrayView(reinterpret_cast<const char*>(bytes + done), static_cast<qsizetype>(n)));
      done += n;
    }
  }
  std::string Final() override {
    const QByteArray digest = FHash.result();
    FHash.reset();
    // A digest is a sequence of bytes, not a number, so it is printed in the order Qt returns it:
    // 32 bytes of SHA-256 make 64 digits.
    return HexDigits(reinterpret_cast<const uint8_t*>(digest.constData()), static_cast<size_t>(digest.size()));
  }

 private:
  QCryptographicHash FHash;
};

class TXxh64 final : public THasher {
 public:
  TXxh64() : FState(XXH64_createState()) {
    if (FState == nullptr) throw std::bad_alloc();
    // A newly created state must be reset before its first update. The seed 0 here and in Final
    // must stay the same, or a reused hasher would give different values.
    XXH64_reset(FState, 0);
  }
  ~TXxh64() override { XXH64_freeState(FState); }
  // The object owns FState; a copy would free the same state twice.
  TXxh64(const TXxh64&) = delete;
  TXxh64& operator=(const TXxh64&) = delete;
  void Update(const uint8_t* bytes, size_t count) override { XXH64_update(FState, bytes, count); }
  std::string Final() override {
    const uint64_t value = XXH64_digest(FState);
    XXH64_reset(FState, 0);
    return Hex64(value);
  }

 private:
  XXH64_state_t* FState;
};

// The state type also serves the 128-bit variant, so reset, update and digest must all be the
// XXH3_64bits calls.
class TXxh3 final : public THasher {
 public:
  TXxh3() : FState(XXH3_createState()) {
    if (FState == nullptr) throw std::bad_alloc();
    XXH3_64bits_reset(FState);
  }
  ~TXxh3() override { XXH3_freeState(FState); }
  TXxh3(const TXxh3&) = delete;
  TXxh3& operator=(const TXxh3&) = delete;
  void Update(const uint8_t* bytes, size_t count) override { XXH3_64bits_update(FState, bytes, count); }
  // Taking the digest leaves the state as it was, so the reset is what separates this data from
  // the next.
  std::string Final() override {
    const uint64_t value = XXH3_64bits_digest(FState);
    XXH3_64bits_reset(FState);
    return Hex64(value);
  }

 private:
  XXH3_state_t* FState;
};

}  // namespace

// Each name here has its branch in MakeHasher; a new hash must be added in both places.
const std::vector<std::string_view>& HashNames() {
  static const std::vector<std::string_view> names = {"crc32",  "adler32",  "md5",     "sha1",  "sha256",
                                                      "sha512", "sha3-256", "blake2b", "xxh64", "xxh3"};
  return names;
}

// Names match exactly, in lower case. An unknown name gives null, which the caller must check for.
std::unique_ptr<THasher> MakeHasher(std::string_view name) {
  if (name == "crc32") return std::make_unique<TCrc32>();
  if (name == "adler32") return std::make_unique<TAdler32>();
  if (name == "md5") return std::make_unique<TQtHash>(QCryptographicHash::Md5);
  if (name == "sha1") return std::make_unique<TQtHash>(QCryptographicHash::Sha1);
  if (name == "sha256") return std::make_unique<TQtHash>(QCryptographicHash::Sha256);
  if (name == "sha512") return std::make_unique<TQtHash>(QCryptographicHash::Sha512);
  // RealSha3_256 is the standardised SHA-3; Qt's Keccak_256 pads differently and gives other
  // digests.
  if (name == "sha3-256") return std::make_unique<TQtHash>(QCryptographicHash::RealSha3_256);
  if (name == "blake2b") return std::make_unique<TQtHash>(QCryptographicHash::Blake2b_512);
  if (name == "xxh64") return std::make_unique<TXxh64>();
  if (name == "xxh3") return std::make_unique<TXxh3>();
  return nullptr;
}

std::string HexDigits(const uint8_t* bytes, size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(count * 2, '0');
  for (size_t i = 0; i < count; ++i) {
    // The high half of the byte comes first: 0x3F gives "3f".
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace quindle::analysis
