// SPDX-License-Identifier: MIT
// The string scanner: ASCII runs equal GNU strings -a's (offsets and text) on generated data cut
// into spans at awkward places, UTF-16 units of ASCII equal strings -e l and -e b, UTF-8 takes
// valid sequences of printable code points only, and several encodings come in offset order.
#include "analysis/StringScan.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace quindle::analysis;

namespace {

struct THitLine {
  uint64_t Offset;
  std::string Encoding;
  std::string Text;
  bool operator==(const THitLine&) const = default;
};

std::ostream& operator<<(std::ostream& o, const THitLine& h) {
  return o << std::hex << h.Offset << std::dec << " " << h.Encoding << " '" << h.Text << "'";
}

std::vector<uint8_t> Bytes(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Scans the data fed in spans of the given sizes in turn (the last span size repeating).
std::vector<THitLine> Scan(const std::vector<uint8_t>& data, std::vector<TStringEncoding> encodings, size_t min,
                           const std::vector<size_t>& spans = {SIZE_MAX}) {
  std::vector<THitLine> hits;
  TStringScanner scanner(std::move(encodings), min, [&](const TStringHit& h) {
    hits.push_back({h.Offset, std::string(EncodingName(h.Encoding)), h.Text});
  });
  size_t done = 0;
  for (size_t i = 0; done < data.size(); ++i) {
    const size_t n = std::min(spans[std::min(i, spans.size() - 1)], data.size() - done);
    scanner.Update(data.data() + done, n);
    done += n;
  }
  scanner.Final();
  return hits;
}

// Random data with printable runs of many lengths, tabs and newlines among them, so that the runs
// end at every kind of byte and cross the seams of any span size.
std::vector<uint8_t> MixedData(size_t size, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> data;
  while (data.size() < size) {
    const unsigned kind = gen() % 4;
    const size_t n = 1 + gen() % 24;
    for (size_t i = 0; i < n; ++i) {
      if (kind == 0) data.push_back(static_cast<uint8_t>(gen()));
      else if (kind == 1) data.push_back(static_cast<uint8_t>(0x20 + gen() % 0x5F));
      else if (kind == 2) data.push_back(gen() % 8 == 0 ? '\t' : static_cast<uint8_t>(0x20 + gen() % 0x5F));
      else data.push_back(static_cast<uint8_t>(gen() % 2 ? '\n' : 0));
    }
  }
  data.resize(size);
  return data;
}

// The hits of GNU strings with -t x on the file: "%7x TEXT" lines.
std::vector<THitLine> GnuStrings(const std::string& file, size_t min, const char* encoding, const char* name) {
  const TProgramRun run = RunProgram({"strings", "-a", "-t", "x", "-n", std::to_string(min), "-e", encoding, file});
  EXPECT_EQ(run.Status, 0) << run.Err;
  std::vector<THitLine> hits;
  std::istringstream lines(run.Out);
  for (std::string line; std::getline(lines, line);) {
    const size_t start = line.find_first_not_of(' ');
    const size_t space = line.find(' ', start);
    hits.push_back({std::stoull(line.substr(start, space - start), nullptr, 16), name, line.substr(space + 1)});
  }
  return hits;
}

std::string WriteTemp(const TTempDir& dir, const std::vector<uint8_t>& data) {
  const std::string file = dir.File("data.bin");
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                              static_cast<std::streamsize>(data.size()));
  return file;
}

TEST(AnalysisStrings, AsciiRunsEqualGnuStringsAcrossSeams) {
  ASSERT_NE(FindOnPath("strings"), "") << "strings (binutils) is not installed";
  TTempDir dir("analysis-strings");
  const std::vector<uint8_t> data = MixedData(200000, 21);
  const std::string file = WriteTemp(dir, data);
  for (size_t min : {size_t{1}, size_t{4}, size_t{9}}) {
    const std::vector<THitLine> expected = GnuStrings(file, min, "s", "ascii");
    ASSERT_GT(expected.size(), 100u) << "min " << min;
    EXPECT_EQ(Scan(data, {TStringEncoding::Ascii}, min), expected) << "min " << min;
    EXPECT_EQ(Scan(data, {TStringEncoding::Ascii}, min, {1, 3, 7, 4096, 5}), expected) << "min " << min;
  }
}

TEST(AnalysisStrings, Utf16UnitsOfAsciiEqualGnuStrings) {
  ASSERT_NE(FindOnPath("strings"), "") << "strings (binutils) is not installed";
  TTempDir dir("analysis-strings");
  // ASCII text widened to 16-bit units, each string at an even or an odd offset.
  std::mt19937 gen(22);
  for (const bool little : {true, false}) {
    std::vector<uint8_t> data;
    for (int s = 0; s < 400; ++s) {
      for (unsigned i = gen() % 5; i > 0; --i) data.push_back(static_cast<uint8_t>(0x80 + gen() % 0x20));
      for (unsigned i = 1 + gen() % 12; i > 0; --i) {
        const uint8_t c = static_cast<uint8_t>(0x20 + gen() % 0x5F);
        data.push_back(little ? c : 0);
        data.push_back(little ? 0 : c);
      }
    }
    const std::string file = WriteTemp(dir, data);
    const char* name = little ? "utf16le" : "utf16be";
    const std::vector<THitLine> expected = GnuStrings(file, 4, little ? "l" : "b", name);
    ASSERT_GT(expected.size(), 100u) << name;
    const TStringEncoding encoding = little ? TStringEncoding::Utf16Le : TStringEncoding::Utf16Be;
    EXPECT_EQ(Scan(data, {encoding}, 4, {1, 2, 3, 999}), expected) << name;
  }
}

TEST(AnalysisStrings, Utf8TakesValidSequencesOfPrintableCodePoints) {
  struct TCase {
    const char* name;
    std::string data;
    std::vector<THitLine> hits;
  };
  const std::vector<TCase> cases = {
      {"two, three and four bytes", "\x01h\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80!\x01",
       {{1, "utf8", "h\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80!"}}},
      {"length counts characters", "\x01\xc3\xa9\xc3\xa9\xc3\xa9\x01", {}},
      {"overlong form ends the run", "abcd\xc0\x80" "efgh", {{0, "utf8", "abcd"}, {6, "utf8", "efgh"}}},
      {"surrogate ends the run", "abcd\xed\xa0\x80" "efgh", {{0, "utf8", "abcd"}, {7, "utf8", "efgh"}}},
      {"past U+10FFFF", "abcd\xf4\x90\x80\x80" "efgh", {{0, "utf8", "abcd"}, {8, "utf8", "efgh"}}},
      {"a broken sequence's next byte starts anew", "abcd\xe2\x82" "efgh", {{0, "utf8", "abcd"}, {6, "utf8", "efgh"}}},
      {"a lead byte after a lead byte", "abcd\xc3\xc3\xa9xyz", {{0, "utf8", "abcd"}, {5, "utf8", "\xc3\xa9xyz"}}},
      {"C1 control", "abcd\xc2\x85" "efgh", {{0, "utf8", "abcd"}, {6, "utf8", "efgh"}}},
      {"bidirectional override", "abcd\xe2\x80\xae" "efgh", {{0, "utf8", "abcd"}, {7, "utf8", "efgh"}}},
      {"noncharacter", "abcd\xef\xbf\xbf" "efgh", {{0, "utf8", "abcd"}, {7, "utf8", "efgh"}}},
      {"truncated at the end", "abcd\xf0\x9f\x98", {{0, "utf8", "abcd"}}},
      {"tab counts, newline ends", "a\tbc\nd", {{0, "utf8", "a\tbc"}}},
  };
  for (const TCase& c : cases) {
    const std::vector<uint8_t> data = Bytes(c.data);
    EXPECT_EQ(Scan(data, {TStringEncoding::Utf8}, 4), c.hits) << c.name;
    EXPECT_EQ(Scan(data, {TStringEncoding::Utf8}, 4, {1}), c.hits) << c.name << ", byte by byte";
  }
}

TEST(AnalysisStrings, Utf16TakesPrintableLatin1AndDecodesIt) {
  // "café" then U+0100 (not Latin-1) then "ab\tc", little-endian from offset 1.
  const std::vector<uint8_t> le = {0xFF, 'c', 0, 'a', 0, 'f', 0, 0xE9, 0, 0x00, 0x01, 'a', 0, 'b', 0, '\t', 0, 'c', 0};
  const std::vector<THitLine> expected = {{1, "utf16le", "caf\xc3\xa9"}, {11, "utf16le", "ab\tc"}};
  EXPECT_EQ(Scan(le, {TStringEncoding::Utf16Le}, 4), expected);
  EXPECT_EQ(Scan(le, {TStringEncoding::Utf16Le}, 4, {1}), expected);
  // Read one byte off, UTF-16LE text is UTF-16BE text too; with both orders only the first is kept.
  std::vector<uint8_t> wide = {0x01};
  for (char c : std::string("wide one")) wide.insert(wide.end(), {static_cast<uint8_t>(c), 0});
  wide.push_back(0xFF);
  EXPECT_EQ(Scan(wide, {TStringEncoding::Utf16Be}, 4), (std::vector<THitLine>{{2, "utf16be", "ide one\xc3\xbf"}}));
  EXPECT_EQ(Scan(wide, {TStringEncoding::Utf16Le, TStringEncoding::Utf16Be}, 4, {1}),
            (std::vector<THitLine>{{1, "utf16le", "wide one"}}));
  std::vector<TStringHit> hits;
  TStringScanner scanner({TStringEncoding::Utf16Le}, 4, [&](const TStringHit& h) { hits.push_back(h); });
  scanner.Update(wide.data(), wide.size());
  scanner.Final();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].Size, 16u) << "the bytes of the string, not of its UTF-8 text";
  // Plain ASCII text is no UTF-16 in either alignment.
  EXPECT_EQ(Scan(Bytes("plain ASCII text, long enough"), {TStringEncoding::Utf16Le, TStringEncoding::Utf16Be}, 4),
            std::vector<THitLine>{});
}

TEST(AnalysisStrings, SeveralEncodingsComeInOffsetOrderWithoutRepeats) {
  // A long ASCII run that ends after a UTF-16 string begins and ends, then UTF-8 text.
  std::string data = "0123456789abcdefghij\x01";
  for (char c : std::string("wide")) data += std::string(1, c) + '\0';
  data += "\x02r\xc3\xa9sum\xc3\xa9\x03";
  const std::vector<uint8_t> bytes = Bytes(data);
  const std::vector<TStringEncoding> all = {TStringEncoding::Ascii, TStringEncoding::Utf8, TStringEncoding::Utf16Le,
                                            TStringEncoding::Utf16Be};
  const std::vector<THitLine> expected = {
      {0, "ascii", "0123456789abcdefghij"},
      {21, "utf16le", "wide"},
      {30, "utf8", "r\xc3\xa9sum\xc3\xa9"},
  };
  EXPECT_EQ(Scan(bytes, all, 4), expected);
  EXPECT_EQ(Scan(bytes, all, 4, {1}), expected);
  // Alone, UTF-8 also gives the ASCII run.
  EXPECT_EQ(Scan(bytes, {TStringEncoding::Utf8}, 4),
            (std::vector<THitLine>{{0, "utf8", "0123456789abcdefghij"}, {30, "utf8", "r\xc3\xa9sum\xc3\xa9"}}));
}

TEST(AnalysisStrings, MixedEncodingsGiveTheSameHitsWhateverTheSpans) {
  // Random data with UTF-8 and UTF-16 pieces: cut anywhere, the hits are those of one span.
  std::mt19937 gen(23);
  std::vector<uint8_t> data = MixedData(50000, 24);
  for (size_t at = 0; at + 8 < data.size(); at += 97) {
    const uint8_t piece[] = {0xC3, 0xA9, 'x', 0, 0xE2, 0x82, 0xAC, 'y'};
    std::copy(std::begin(piece), std::end(piece), data.begin() + static_cast<std::ptrdiff_t>(at + gen() % 40));
  }
  const std::vector<TStringEncoding> all = {TStringEncoding::Ascii, TStringEncoding::Utf8, TStringEncoding::Utf16Le,
                                            TStringEncoding::Utf16Be};
  const std::vector<THitLine> whole = Scan(data, all, 3);
  ASSERT_GT(whole.size(), 1000u);
  EXPECT_TRUE(std::is_sorted(whole.begin(), whole.end(),
                             [](const THitLine& a, const THitLine& b) { return a.Offset < b.Offset; }));
  EXPECT_EQ(Scan(data, all, 3, {1, 2, 3, 5, 8, 13}), whole);
  EXPECT_EQ(Scan(data, all, 3, {1}), whole);
}

TEST(AnalysisStrings, EncodingNamesAndAZeroMinimum) {
  for (TStringEncoding e : {TStringEncoding::Ascii, TStringEncoding::Utf8, TStringEncoding::Utf16Le,
                            TStringEncoding::Utf16Be})
    EXPECT_EQ(EncodingFromName(EncodingName(e)), e);
  EXPECT_EQ(EncodingFromName("UTF8"), std::nullopt);
  EXPECT_EQ(EncodingFromName("utf16"), std::nullopt);
  EXPECT_THROW(TStringScanner({TStringEncoding::Ascii}, 0, [](const TStringHit&) {}), std::invalid_argument);
}

}  // namespace
