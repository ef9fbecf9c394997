// SPDX-License-Identifier: MIT
// The hashers: every algorithm against published vectors, the same digest however the data is cut
// into spans, a fresh start after Final, and against the reference tools on a generated file.
#include "analysis/Hashes.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace quindle::analysis;

namespace {

// Makes each hasher by name with MakeHasher, feeds it through Update and compares the hex text
// that Final returns. The fixed vectors tie each algorithm to known digests; the span test can
// then compare a hasher with itself, and the last test compares it with outside programs on a file
// of about 3 MiB. Digest does all the steps at once for short strings. Bytes returns a pointer
// into the string it is given, so the result must not outlive that string; a temporary lasts until
// the end of the full expression, which is enough for a call to Update.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// An unknown name gives a text that no digest can equal, so the comparison fails with a readable
// message instead of a null pointer being used.
std::string Digest(std::string_view name, const std::string& data) {
  const auto hasher = MakeHasher(name);
  if (!hasher) return "no hasher";
  hasher->Update(Bytes(data), data.size());
  return hasher->Final();
}

// Keeps the low 8 bits of each generated number. The same seed gives the same bytes on each run.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(gen());
  return bytes;
}

struct TVector {
  const char* name;
  std::string empty;  // the digest of no bytes
  std::string abc;    // of "abc"
};

// Digests are lower-case hex with leading zeros kept. Adler-32 of "abc" shows the form: the low
// half is 1 + 97 + 98 + 99 = 295 (0127), the high half the sum of the running values 98 + 196 +
// 295 = 589 (024d), together 024d0127.
const TVector kVectors[] = {
    {"crc32", "00000000", "352441c2"},
    {"adler32", "00000001", "024d0127"},
    {"md5", "d41d8cd98f00b204e9800998ecf8427e", "900150983cd24fb0d6963f7d28e17f72"},
    {"sha1", "da39a3ee5e6b4b0d3255bfef95601890afd80709", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"sha256", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"sha512",
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {"sha3-256", "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a",
     "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"},
    {"blake2b",
     "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419d25e1031afee585313896444934eb04b903a685b1448b755d56f701afe9be2ce",
     "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923"},
    {"xxh64", "ef46db3751d8e999", "44bc2cf5ad770999"},
    {"xxh3", "2d06800538d394c2", "78af5f94892f3950"},
};

TEST(AnalysisHashes, EveryAlgorithmGivesThePublishedDigests) {
  // An algorithm added to HashNames() without a row in the table stops the test here, before any
  // digest is compared.
  ASSERT_EQ(std::size(kVectors), HashNames().size()) << "a vector for each name";
  for (const TVector& v : kVectors) {
    EXPECT_EQ(Digest(v.name, ""), v.empty) << v.name;
    EXPECT_EQ(Digest(v.name, "abc"), v.abc) << v.name;
  }
  // The checks' own check values: CRC-32 of "123456789", Adler-32 of "Wikipedia".
  EXPECT_EQ(Digest("crc32", "123456789"), "cbf43926");
  // The byte values add up to 919, so the low half is 920, or 0398.
  EXPECT_EQ(Digest("adler32", "Wikipedia"), "11e60398");
}

TEST(AnalysisHashes, OnlyTheListedNamesMakeAHasher) {
  for (std::string_view name : HashNames()) EXPECT_NE(MakeHasher(name), nullptr) << name;
  // Names match exactly: another case, an extra hyphen, a shortened name or a trailing blank gives
  // a null result.
  for (const char* name : {"", "SHA256", "sha-256", "sha3", "blake2b-256", "xxh32", "crc32 "})
    EXPECT_EQ(MakeHasher(name), nullptr) << "'" << name << "'";
}

TEST(AnalysisHashes, SpansAndFinalDoNotChangeTheDigest) {
  // Cuts around the block sizes of the algorithms (64, 128, 136 bytes) and of xxHash's stripes.
  const std::vector<uint8_t> data = RandomBytes(5000, 11);
  // One round of cuts takes 1943 bytes, so the 5000 bytes need two rounds and part of a third.
  // There the cut of 1024 is shortened to the 196 bytes left.
  const std::vector<size_t> cuts = {1, 7, 63, 64, 65, 127, 136, 200, 255, 1024, 1};
  for (std::string_view name : HashNames()) {
    const auto whole = MakeHasher(name);
    whole->Update(data.data(), data.size());
    const std::string expected = whole->Final();
    const auto pieces = MakeHasher(name);
    size_t done = 0;
    for (size_t i = 0; done < data.size(); ++i) {
      const size_t n = std::min(cuts[i % cuts.size()], data.size() - done);
      pieces->Update(data.data() + done, n);
      // An empty span in the middle of the data must leave the digest as it is.
      pieces->Update(data.data() + done, 0);
      done += n;
    }
    EXPECT_EQ(pieces->Final(), expected) << name;
    // After Final the hasher starts afresh.
    pieces->Update(Bytes("abc"), 3);
    // The expected value comes from a new hasher, so anything left over from the 5000 bytes would
    // show as a difference.
    EXPECT_EQ(pieces->Final(), Digest(name, "abc")) << name;
  }
}

TEST(AnalysisHashes, DigestsEqualTheReferenceToolsOnAGeneratedFile) {
  TTempDir dir("analysis-hashes");
  // The odd 77 bytes leave the last block partly filled for each block size, so the padding or
  // tail step is covered as well.
  const std::vector<uint8_t> data = RandomBytes(3 * 1024 * 1024 + 77, 12);
  const std::string file = dir.File("data.bin");
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                              static_cast<std::streamsize>(data.size()));
  // Prints four digests, one to a line, in the order that TTool::line counts from 0: crc32,
  // adler32, sha3-256, blake2b. The %08x keeps leading zeros, as the hashers do.
  const std::string python =
      "import hashlib, sys, zlib\n"
      "d = open(sys.argv[1], 'rb').read()\n"
      "print('%08x' % zlib.crc32(d)); print('%08x' % zlib.adler32(d))\n"
      "print(hashlib.sha3_256(d).hexdigest()); print(hashlib.blake2b(d).hexdigest())\n";
  struct TTool {
    const char* name;
    std::vector<std::string> argv;
    int line;  // the line of the output that holds the digest
  };
  const TTool tools[] = {
      {"md5", {"md5sum", file}, 0},        {"sha1", {"sha1sum", file}, 0},
      {"sha256", {"sha256sum", file}, 0},  {"sha512", {"sha512sum", file}, 0},
      {"xxh64", {"xxhsum", "-H64", file}, 0},
      {"crc32", {"python3", "-c", python, file}, 0},     {"adler32", {"python3", "-c", python, file}, 1},
      {"sha3-256", {"python3", "-c", python, file}, 2},  {"blake2b", {"python3", "-c", python, file}, 3},
  };
  for (const TTool& tool : tools) {
    // A tool that is not installed fails the test; it is not skipped.
    ASSERT_NE(FindOnPath(tool.argv[0]), "") << tool.argv[0] << " is not installed (scripts/test.sh installs it)";
    const TProgramRun run = RunProgram(tool.argv);
    ASSERT_EQ(run.Status, 0) << tool.argv[0] << ": " << run.Err;
    std::istringstream lines(run.Out);
    std::string line;
    for (int i = 0; i <= tool.line; ++i) std::getline(lines, line);
    const auto hasher = MakeHasher(tool.name);
    // Fed in spans of 100 000 bytes, as a document would be.
    for (size_t done = 0; done < data.size(); done += 100000)
      hasher->Update(data.data() + done, std::min<size_t>(100000, data.size() - done));
    // The sum tools print the digest, blanks and the file name, so the text is cut at the first
    // blank. The Python lines have none; find then returns npos and substr takes the whole line.
    EXPECT_EQ(line.substr(0, line.find(' ')), hasher->Final()) << tool.name;
  }
  // xxhsum prints XXH3 as "XXH3 (FILE) = DIGEST".
  const TProgramRun xxh3 = RunProgram({"xxhsum", "-H3", file});
  ASSERT_EQ(xxh3.Status, 0) << xxh3.Err;
  const auto hasher = MakeHasher("xxh3");
  hasher->Update(data.data(), data.size());
  EXPECT_EQ(xxh3.Out, "XXH3 (" + file + ") = " + hasher->Final() + "\n");
}

}  // namespace
