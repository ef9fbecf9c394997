// SPDX-License-Identifier: MIT
// The project's definitions (apps/structures/formats) on files made here byte by byte: a BMP, a
// PNG, a GIF, a WAV, a ZIP with its central directory, and this test's own ELF executable.
#include "ByteReader.h"
#include "KsyDefinition.h"
#include "StructureError.h"
#include "StructureParser.h"

#include <gtest/gtest.h>
#include <sys/auxv.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef QUINDLE_FORMATS_DIR
#error "QUINDLE_FORMATS_DIR is the folder of the definitions"
#endif

using namespace quindle::structures;

namespace {

// Little- and big-endian pieces of a file.
struct TBuilder {
  // Bytes in file order. The methods below append to it and return *this, so a call chain reads
  // like the file's layout, and its size gives the offset of the next piece.
  std::vector<uint8_t> B;
  TBuilder& U1(uint32_t v) { B.push_back(static_cast<uint8_t>(v)); return *this; }
  // Appends the low n bytes of v, lowest first: Le(54, 4) gives 36 00 00 00. n must not exceed 8,
  // as a shift by 64 bits or more is undefined.
  TBuilder& Le(uint64_t v, int n) { for (int i = 0; i < n; ++i) U1(static_cast<uint32_t>(v >> (8 * i)) & 0xFF); return *this; }
  // The same bytes from the highest down, as PNG stores its numbers: Be(3, 4) gives 00 00 00 03.
  TBuilder& Be(uint64_t v, int n) { for (int i = n - 1; i >= 0; --i) U1(static_cast<uint32_t>(v >> (8 * i)) & 0xFF); return *this; }
  // A literal passed here ends at its first zero byte, so zeros have to go in through U1, Le, Be
  // or Raw.
  TBuilder& Str(const std::string& s) { B.insert(B.end(), s.begin(), s.end()); return *this; }
  TBuilder& Raw(const std::vector<uint8_t>& v) { B.insert(B.end(), v.begin(), v.end()); return *this; }
};

// The bitwise CRC-32 of PNG and ZIP, computed here so that the expected values do not come from
// the parser under test. Empty input gives 0.
uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // 0u - (c & 1u) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // applied only for a bit shifted out as 1.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// Every line of the tree by its path: "offset  size  value".
std::map<std::string, std::string> Lines(const std::string& format, const TByteReader& reader) {
  const TDefinition def = ReadKsyFile(std::string(QUINDLE_FORMATS_DIR) + "/" + format + ".ksy");
  std::ostringstream out;
  WriteTree(out, *ParseStructure(def, reader));
  std::map<std::string, std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) {
    // Only the first double space splits the line. The rest keeps its own one between size and
    // value, so "magic  0x0  4  7F 45" becomes the key "magic" and the text "0x0  4  7F 45".
    const size_t gap = line.find("  ");
    lines[line.substr(0, gap)] = line.substr(gap + 2);
  }
  return lines;
}

std::map<std::string, std::string> Lines(const std::string& format, const std::vector<uint8_t>& bytes) {
  const TMemoryReader reader(bytes);
  return Lines(format, reader);
}

// Parses only for the failure. Exceptions of types other than TStructureError pass through and
// fail the test by themselves, and a parse that succeeds returns a text that no expected message
// equals.
std::string ErrorOf(const std::string& format, const std::vector<uint8_t>& bytes) {
  try {
    Lines(format, bytes);
  } catch (const TStructureError& e) {
    return e.what();
  }
  return "no error";
}

// Compares only the paths in want; further lines in got are ignored. A missing path is reported
// and the loop goes on, so one run shows all the differences.
void ExpectLines(const std::map<std::string, std::string>& got, const std::map<std::string, std::string>& want) {
  // An empty want would pass without checking anything. The assertion leaves only this helper, not
  // the test that called it.
  ASSERT_FALSE(want.empty());
  for (const auto& [path, line] : want) {
    const auto it = got.find(path);
    if (it == got.end()) {
      ADD_FAILURE() << "no line for " << path;
      continue;
    }
    EXPECT_EQ(it->second, line) << path;
  }
}

// A 14-byte file header and a 40-byte info header put the pixels at 54; two rows of 8 bytes bring
// the file to the stated 70.
std::vector<uint8_t> Bmp() {
  TBuilder b;
  b.Str("BM").Le(70, 4).Le(0, 2).Le(0, 2).Le(54, 4);
  // The height -2 is stored as FE FF FF FF, which the test expects back as a signed number. In a
  // BMP a negative height means that the rows run from the top down.
  b.Le(40, 4).Le(2, 4).Le(static_cast<uint32_t>(-2), 4).Le(1, 2).Le(24, 2).Le(0, 4).Le(16, 4).Le(2835, 4).Le(2835, 4).Le(0, 4).Le(0, 4);
  // Two 3-byte pixels, red and green in BGR order, take 6 bytes; two zeros pad the row to a
  // multiple of four.
  for (int row = 0; row < 2; ++row) b.Raw({0, 0, 255, 0, 255, 0, 0, 0});
  return b.B;
}

std::vector<uint8_t> Png() {
  TBuilder b;
  b.Raw({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
  // Writes length, type, body and checksum. The length counts the body alone while the checksum
  // covers type and body, which is why those two are first joined in a builder of their own.
  auto chunk = [&](const std::string& type, const std::vector<uint8_t>& body) {
    b.Be(body.size(), 4);
    TBuilder crc;
    crc.Str(type).Raw(body);
    b.Raw(crc.B).Be(Crc32(crc.B.data(), crc.B.size()), 4);
  };
  chunk("IHDR", TBuilder().Be(3, 4).Be(2, 4).U1(8).U1(6).U1(0).U1(0).U1(0).B);
  chunk("IDAT", {0x78, 0x9C, 0x63, 0x00, 0x00});
  chunk("IEND", {});
  return b.B;
}

TEST(StructureFormats, Bmp) {
  ExpectLines(Lines("bmp", Bmp()), {
                                        {"file_header.magic", "0x0  2  42 4D"},
                                        {"file_header.ofs_bitmap", "0xA  4  54"},
                                        {"dib_header.header_size", "0xE  4  40"},
                                        {"dib_header.info.width", "0x12  4  2"},
                                        {"dib_header.info.height", "0x16  4  -2"},
                                        {"dib_header.info.bits_per_pixel", "0x1C  2  24"},
                                        {"dib_header.info.compression", "0x1E  4  rgb (0)"},
                                        {"bitmap", "0x36  16  00 00 FF 00 FF 00 00 00 00 00 FF 00 FF 00 00 00"},
                                    });
  // Two bytes are enough here: the wrong magic is reported before the parser misses the rest of
  // the header.
  EXPECT_EQ(ErrorOf("bmp", TBuilder().Str("MZ").B), "file_header.magic at 0x0: expected 42 4D, found 4D 5A");
}

// The IHDR checksum is recomputed from the finished file: 12 skips the signature and the length,
// and 17 is the 4-byte type plus the 13-byte body.
TEST(StructureFormats, Png) {
  const auto png = Png();
  const auto lines = Lines("png", png);
  ExpectLines(lines, {
                         {"magic", "0x0  8  89 50 4E 47 0D 0A 1A 0A"},
                         {"chunks", "0x8  " + std::to_string(png.size() - 8) + "  [3 items]"},
                         {"chunks[0].type", "0xC  4  \"IHDR\""},
                         {"chunks[0].ihdr.width", "0x10  4  3"},
                         {"chunks[0].ihdr.height", "0x14  4  2"},
                         {"chunks[0].ihdr.color_type", "0x19  1  truecolor_alpha (6)"},
                         {"chunks[0].crc", "0x1D  4  " + std::to_string(Crc32(png.data() + 12, 17))},
                         {"chunks[1].type", "0x25  4  \"IDAT\""},
                         {"chunks[1].body", "0x29  5  78 9C 63 00 00"},
                         {"chunks[2].type", "0x36  4  \"IEND\""},
                     });
  // A chunk whose type has its own structure is shown under that name, here ihdr, and must not
  // appear as raw bytes too. IDAT above does keep its body.
  EXPECT_EQ(lines.count("chunks[0].body"), 0u);
  // Cut at 20 bytes, the file ends 4 bytes into the IHDR body that starts at 16, hence 13 needed
  // and 4 left.
  EXPECT_EQ(ErrorOf("png", std::vector<uint8_t>(png.begin(), png.begin() + 20)),
            "chunks[0].ihdr at 0x10: needs 13 bytes, only 4 left");
  EXPECT_EQ(ErrorOf("png", std::vector<uint8_t>(8)), "magic at 0x0: expected 89 50 4E 47 0D 0A 1A 0A, found 00 00 00 00 00 00 00 00");
}

TEST(StructureFormats, Gif) {
  TBuilder b;
  // 0x80 announces a global colour table, and its zero low bits mean two entries of 3 bytes, the
  // six that follow. They start at 13 (0xD), so the blocks start at 0x13.
  b.Str("GIF89a").Le(1, 2).Le(1, 2).U1(0x80).U1(0).U1(0).Raw({0, 0, 0, 255, 255, 255});
  // The 4-byte sub-block and its zero terminator count as two items: 1 + 4 + 1 bytes, the size 6
  // expected at 0x15.
  b.Raw({0x21, 0xF9, 4, 0, 0, 0, 0, 0});
  b.Raw({0x2C}).Le(0, 2).Le(0, 2).Le(1, 2).Le(1, 2).U1(0).U1(2).Raw({2, 0x4C, 0x01, 0});
  b.U1(0x3B);
  ExpectLines(Lines("gif", b.B), {
                                     {"version", "0x3  3  \"89a\""},
                                     {"screen.width", "0x6  2  1"},
                                     {"global_color_table", "0xD  6  00 00 00 FF FF FF"},
                                     {"blocks", "0x13  " + std::to_string(b.B.size() - 0x13) + "  [3 items]"},
                                     {"blocks[0].block_type", "0x13  1  extension (33)"},
                                     {"blocks[0].extension.label", "0x14  1  graphic_control (249)"},
                                     {"blocks[0].extension.subblocks", "0x15  6  [2 items]"},
                                     {"blocks[1].image.width", "0x20  2  1"},
                                     {"blocks[1].image.subblocks[0].bytes", "0x27  2  4C 01"},
                                     {"blocks[2].block_type", "0x2A  1  end_of_file (59)"},
                                 });
}

TEST(StructureFormats, Wav) {
  TBuilder b;
  // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 12 for the
  // data chunk with its pad byte.
  b.Str("RIFF").Le(4 + 24 + 12, 4).Str("WAVE");
  b.Str("fmt ").Le(16, 4).Le(1, 2).Le(1, 2).Le(8000, 4).Le(8000, 4).Le(1, 2).Le(8, 2);
  // The odd length 3 excludes the zero after the samples. RIFF chunks start on even offsets, so
  // that byte belongs to the chunk as pad, not to its body.
  b.Str("data").Le(3, 4).Raw({0x80, 0x81, 0x82, 0});
  ExpectLines(Lines("wav", b.B), {
                                     {"chunks", "0xC  36  [2 items]"},
                                     {"chunks[0].id", "0xC  4  \"fmt \""},
                                     {"chunks[0].fmt.format", "0x14  2  pcm (1)"},
                                     {"chunks[0].fmt.sample_rate", "0x18  4  8000"},
                                     {"chunks[1].len", "0x28  4  3"},
                                     {"chunks[1].body", "0x2C  3  80 81 82"},
                                     {"chunks[1].pad", "0x2F  1  0"},
                                 });
  EXPECT_EQ(ErrorOf("wav", TBuilder().Str("RIFF").Le(4, 4).Str("AVI ").B),
            "wave at 0x8: expected 57 41 56 45, found 41 56 49 20");
}

TEST(StructureFormats, ZipWithCentralDirectory) {
  TBuilder b;
  const std::string name = "a.txt", body = "hi";
  const uint32_t crc = Crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size());
  // The signature is written as "PK" and a 2-byte number because the definition reads that number
  // as section_type: 0x0403 is the 1027 expected at 0x2.
  b.Str("PK").Le(0x0403, 2).Le(10, 2).Le(0, 2).Le(0, 2).Le(0, 2).Le(0, 2).Le(crc, 4).Le(2, 4).Le(2, 4);
  b.Le(name.size(), 2).Le(0, 2).Str(name).Str(body);
  // The sizes already stand in the local header, so the 2-byte body ends at 0x25 and this
  // descriptor is read as a section of its own.
  b.Str("PK").Le(0x0807, 2).Le(crc, 4).Le(2, 4).Le(2, 4);
  // The offsets are taken while building, since the closing record must state where the directory
  // starts (0x35) and how long it is (end - central, 51 bytes).
  const size_t central = b.B.size();
  b.Str("PK").Le(0x0201, 2).Le(20, 2).Le(10, 2).Le(0, 2).Le(0, 2).Le(0, 2).Le(0, 2).Le(crc, 4).Le(2, 4).Le(2, 4);
  b.Le(name.size(), 2).Le(0, 2).Le(0, 2).Le(0, 2).Le(0, 2).Le(0, 4).Le(0, 4).Str(name);
  const size_t end = b.B.size();
  b.Str("PK").Le(0x0605, 2).Le(0, 2).Le(0, 2).Le(1, 2).Le(1, 2).Le(end - central, 4).Le(central, 4).Le(0, 2);
  ExpectLines(Lines("zip", b.B), {
                                     {"sections", "0x0  " + std::to_string(b.B.size()) + "  [4 items]"},
                                     {"sections[0].section_type", "0x2  2  local_file (1027)"},
                                     {"sections[0].local_file.compression", "0x8  2  none (0)"},
                                     {"sections[0].local_file.crc32", "0xE  4  " + std::to_string(crc)},
                                     {"sections[0].local_file.file_name", "0x1E  5  \"a.txt\""},
                                     {"sections[0].local_file.body", "0x23  2  68 69"},
                                     {"sections[1].data_descriptor.compressed_size", "0x2D  4  2"},
                                     {"sections[2].central_dir_entry.file_name", "0x63  5  \"a.txt\""},
                                     {"sections[2].central_dir_entry.ofs_local_header", "0x5F  4  0"},
                                     {"sections[3].end_of_central_dir.num_central_dir_entries_total", "0x72  2  1"},
                                     {"sections[3].end_of_central_dir.ofs_central_dir", "0x78  4  " + std::to_string(central)},
                                 });
}

TEST(StructureFormats, ElfOfThisProgram) {
  const TFileReader self("/proc/self/exe");
  const auto lines = Lines("elf", self);
  // The kernel passes the program header count and entry size to the process, which gives expected
  // values that do not depend on the parser. The fixed offsets below are those of a 64-bit ELF
  // header, and the first segment is expected to be phdr.
  const unsigned long phnum = getauxval(AT_PHNUM), phent = getauxval(AT_PHENT);
  ASSERT_GT(phnum, 0u);
  ExpectLines(lines, {
                         {"magic", "0x0  4  7F 45 4C 46"},
                         {"bits", "0x4  1  b64 (2)"},
                         {"header.ph_num", "0x38  2  " + std::to_string(phnum)},
                         {"header.ph_entry_size", "0x36  2  " + std::to_string(phent)},
                         {"program_headers", "0x40  " + std::to_string(phnum * phent) + "  [" + std::to_string(phnum) + " items]"},
                         {"program_headers[0].p_type", "0x40  4  phdr (6)"},
                     });
  ASSERT_TRUE(lines.count("header.sh_num"));
  // The number is the text after the last space: "0x3C  2  31" would give "31". It must match the
  // item count of the section table.
  const std::string shnum = lines.at("header.sh_num").substr(lines.at("header.sh_num").rfind(' ') + 1);
  EXPECT_NE(lines.at("section_headers").find("[" + shnum + " items]"), std::string::npos);
  // Here the split is at the last double space, because the value "null_type (0)" has a single
  // space inside; cutting there would leave only "(0)".
  EXPECT_EQ(lines.at("section_headers[0].sh_type").substr(lines.at("section_headers[0].sh_type").rfind("  ") + 2),
            "null_type (0)");
  // The first 2 selects 64 bits and passes; the second means big-endian, which this definition
  // rejects because it expects 01 at that place.
  EXPECT_EQ(ErrorOf("elf", TBuilder().Raw({0x7F, 'E', 'L', 'F', 2, 2}).B), "data at 0x5: expected 01, found 02");
}

}  // namespace
