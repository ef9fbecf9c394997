// SPDX-License-Identifier: MIT
// Text export: the hex-dump lines of the content or of the selection's rows, their fixed layout,
// the blanking around a selection, and the list's update bracket on every way out.
#include "tests/support/QuindleFixture.h"

#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace quindle;

namespace {

// A list that logs what the export does to it and can fail on a chosen Add.
class TLoggingStrings : public TStrings {
 public:
  int Count() const override { return static_cast<int>(Items.size()); }
  AnsiString Get(int index) const override { return Items.at(index); }
  int Add(const AnsiString& s) override {
    // Compares with the number of items already held, so 2 lets two adds through and makes the
    // third throw. The throw comes before the log entry, so a refused add leaves no trace in Log;
    // the default -1 matches no size.
    if (FailOnAdd == static_cast<int>(Items.size())) throw EOutOfMemory("Out of memory");
    Log.push_back("add");
    Items.push_back(s);
    return Count() - 1;
  }
  void Clear() override {
    Log.push_back("clear");
    Items.clear();
  }

  std::vector<AnsiString> Items;
  std::vector<std::string> Log;
  int FailOnAdd = -1;

 protected:
  // Logs the switch itself, so its place among the clear and add entries shows what ran inside the
  // bracket.
  void SetUpdateState(bool updating) override { Log.push_back(updating ? "begin" : "end"); }
};

class ExportTest : public QuindleTest {
 protected:
  void SetUp() override {
    QuindleTest::SetUp();
    MakeControl();
    // A leftover line in the target list: a test that expects an exact or empty result also fails
    // if the export appends instead of clearing first.
    lines.Add("earlier content");
  }
  // Repeated calls in one test write into the same list member. The result is returned by value,
  // so an earlier one can still be compared after the next export has replaced the lines.
  std::vector<AnsiString> Export(bool withAddress, bool selectionOnly) {
    control->GetEditorText(&lines, withAddress, selectionOnly);
    return lines.Items();
  }
  TStringList lines;
};

// Width of one hex cell: two digits plus the separator. A blanked column 7 therefore loses its
// dash as well.
const std::string kBlank3 = "   ";

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST_F(ExportTest, RowOfLettersReadsAsTheScreenDoes) {
  LoadCounting(0x30);
  std::vector<uint8_t> bytes = Bytes();
  // Overwrites row 2, offsets 0x20 to 0x2F, with 0x41 to 0x50, so its character column spells A to
  // P while row 0 keeps unprintable values.
  for (int i = 0; i < 16; ++i) bytes[0x20 + i] = static_cast<uint8_t>(0x41 + i);
  LoadBytes(bytes);
  const auto out = Export(true, false);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[2], "00000020: 41 42 43 44 45 46 47 48-49 4A 4B 4C 4D 4E 4F 50 ABCDEFGHIJKLMNOP");
  EXPECT_EQ(out[0], "00000000: 00 01 02 03 04 05 06 07-08 09 0A 0B 0C 0D 0E 0F ................");
}

TEST_F(ExportTest, EmptyControlGivesAnEmptyListInBothForms) {
  for (bool selectionOnly : {false, true}) {
    // Refills the list on each pass, since the first export has emptied it and the second would
    // otherwise have nothing to clear.
    lines.Add("earlier content");
    EXPECT_TRUE(Export(true, selectionOnly).empty()) << selectionOnly;
  }
}

TEST_F(ExportTest, SelectionOnlyWithoutASelectionGivesAnEmptyList) {
  LoadCounting(40);
  EXPECT_TRUE(Export(true, true).empty());
}

TEST_F(ExportTest, TwentyBytesGiveTwoLinesWithABlankTail) {
  LoadCounting(20);
  const auto out = Export(true, false);
  ASSERT_EQ(out.size(), 2u);
  // Row 1 holds 4 bytes, 0x10 to 0x13, so 12 hex cells and 12 characters are blank. The line keeps
  // its full width of 10 + 48 + 16 = 74, or 64 without the address.
  EXPECT_EQ(out[1], "00000010: 10 11 12 13 " + Repeat(kBlank3, 12) + "...." + std::string(12, ' '));
  EXPECT_EQ(out[1].size(), 74u);
  const auto bare = Export(false, false);
  ASSERT_EQ(bare.size(), 2u);
  EXPECT_EQ(bare[0], "00 01 02 03 04 05 06 07-08 09 0A 0B 0C 0D 0E 0F ................");
  EXPECT_EQ(bare[1].size(), 64u);
}

TEST_F(ExportTest, SelectionFiveToTwentyBlanksTheBytesAroundIt) {
  LoadCounting(40);
  // Both ends are inclusive: row 0 shows columns 5 to 15, which is 11 bytes, and row 1 shows
  // columns 0 to 4, which is 5.
  control->SetSelection(5, 20, false);
  const auto out = Export(true, true);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "00000000: " + Repeat(kBlank3, 5) + "05 06 07-08 09 0A 0B 0C 0D 0E 0F " + std::string(5, ' ') + "...........");
  EXPECT_EQ(out[1], "00000010: 10 11 12 13 14 " + Repeat(kBlank3, 11) + "....." + std::string(11, ' '));
  const auto bare = Export(false, true);
  ASSERT_EQ(bare.size(), 2u);
  EXPECT_EQ(bare[0], out[0].substr(10));
}

TEST_F(ExportTest, SelectionInsideOneRowBlanksBothSides) {
  LoadBytes(std::vector<uint8_t>(32, 'x'));
  // Offsets 18 to 24 are columns 2 to 8 of the row at 16: 2 blank cells, 7 shown, 7 blank.
  control->SetSelection(18, 24, false);
  const auto out = Export(true, true);
  ASSERT_EQ(out.size(), 1u);
  // Column 7 is selected, so its "-" stays; column 9 on is blank.
  EXPECT_EQ(out[0], "00000010: " + Repeat(kBlank3, 2) + "78 78 78 78 78 78-78 " + Repeat(kBlank3, 7) + "  xxxxxxx" +
                        std::string(7, ' '));
}

TEST_F(ExportTest, SelectionEndingOnARowBoundaryGivesNoLineForTheNextRow) {
  LoadCounting(48);
  // 31 is the last byte of row 1 and still selected. Treating the end as 32 would add a third,
  // wholly blank line.
  control->SetSelection(3, 31, false);
  const auto out = Export(true, true);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1], "00000010: 10 11 12 13 14 15 16 17-18 19 1A 1B 1C 1D 1E 1F ................");
}

TEST_F(ExportTest, SelectionEndingOnTheLastByteGivesNoLineBeyondTheData) {
  LoadCounting(32);
  control->SetSelection(16, 31, false);
  const auto out = Export(false, true);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "10 11 12 13 14 15 16 17-18 19 1A 1B 1C 1D 1E 1F ................");
}

TEST_F(ExportTest, NonPrintableBytesShowAsDotsWhateverTheDrawingStyle) {
  // The values sit on both sides of the printable range 0x20 to 0x7E. Each byte gives one
  // character of its own, even under dcDblByteChar.
  LoadBytes({0x1F, 0x20, 0x7E, 0x7F, 0x80, 0xFF, 0x00, 0x0D, 'a', '~', ' ', 0x9F, 0xA0, 0x41, 0x81, 0x40});
  for (TDrawCharStyle style : {dcGeneral, dcDotForSpec, dcDblByteChar}) {
    control->SetDrawCharStyle(style);
    const auto out = Export(true, false);
    ASSERT_EQ(out.size(), 1u);
    // The character column starts at 58: 10 for the address and 16 cells of 3.
    EXPECT_EQ(out[0].substr(58), ". ~.....a~ ..A.@") << int(style);
  }
}

TEST_F(ExportTest, FullRowsOfEveryByteValueReadAsTwoDigitsAndADotOrTheByte) {
  std::vector<uint8_t> bytes(256);
  // 167 is odd and so shares no factor with 256, which makes the mapping a permutation: 0 gives
  // 13, 1 gives 180, 2 gives 91.
  for (int b = 0; b < 256; ++b) bytes[b] = static_cast<uint8_t>((b * 167 + 13) & 0xFF);  // every value once, mixed
  LoadBytes(bytes);
  const auto out = Export(true, false);
  ASSERT_EQ(out.size(), 16u);
  for (int row = 0; row < 16; ++row) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X: ", 16 * row);
    std::string expected = text, chars;
    for (int col = 0; col < 16; ++col) {
      const uint8_t b = bytes[16 * row + col];
      std::snprintf(text, sizeof text, "%02X%c", b, col == 7 ? '-' : ' ');
      expected += text;
      chars.push_back(b < 32 || b > 126 ? '.' : static_cast<char>(b));
    }
    EXPECT_EQ(out[row], expected + chars) << "row " << row;
  }
}

TEST_F(ExportTest, ShortLastRowHasADashOnlyFromTheEighthByteOn) {
  // The separator belongs to column 7, the eighth byte. With 7 bytes that cell is blank, dash
  // included.
  for (int32_t size : {7, 8}) {
    LoadCounting(size);
    const auto out = Export(false, false);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].find('-') != std::string::npos, size == 8) << size;
  }
}

TEST_F(ExportTest, LinesAreTheRowTextsOfTheControl) {
  std::mt19937 gen(77);
  for (int32_t size : {1, 15, 16, 17, 100, 257}) {
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<uint8_t>(gen());
    LoadBytes(bytes);
    const auto out = Export(true, false);
    ASSERT_EQ(static_cast<int32_t>(out.size()), Q::RowCount(*control)) << size;
    for (int32_t row = 0; row < Q::RowCount(*control); ++row) {
      AnsiString chars = control->GetChrAreaStr(row);
      // The row text keeps the raw bytes, so the dots are put in here. The cast matters where char
      // is signed: bytes from 0x80 up would otherwise be negative.
      for (char& c : chars)
        if (IsNonPrintable(static_cast<uint8_t>(c))) c = '.';
      EXPECT_EQ(out[row], IntToHex(16 * row, 8) + ": " + control->GetHexAreaStr(row) + chars) << size << " row " << row;
    }
  }
}

// The dump of the bytes as a plain loop writes it, line by line: the layout the export must keep.
std::vector<AnsiString> ReferenceDump(const std::vector<uint8_t>& bytes, int32_t first, int32_t last, bool withAddress) {
  std::vector<AnsiString> out;
  // Both bounds are inclusive offsets. The range 7 to 700001 runs from row 0 to row 43750, whose
  // first two bytes alone are shown.
  for (int32_t row = first / 16; row <= last / 16; ++row) {
    char text[16];
    std::string line, chars;
    if (withAddress) {
      std::snprintf(text, sizeof text, "%08X: ", 16 * row);
      line = text;
    }
    for (int col = 0; col < 16; ++col) {
      const int32_t offset = 16 * row + col;
      // This test also guards the read below: for the whole content last is size - 1, so the blank
      // tail of a short row never indexes past the vector.
      if (offset < first || offset > last) {
        line += kBlank3;
        chars += ' ';
        continue;
      }
      const uint8_t b = bytes[offset];
      std::snprintf(text, sizeof text, "%02X%c", b, col == 7 ? '-' : ' ');
      line += text;
      chars.push_back(b < 32 || b > 126 ? '.' : static_cast<char>(b));
    }
    out.push_back(line + chars);
  }
  return out;
}

// A list exported into again keeps no line of the earlier export: longer, shorter, with and without
// addresses, the whole content and a selection, each compared with the plain loop's dump.
TEST_F(ExportTest, LargeExportsIntoOneListMatchTheLineByLineDump) {
  std::mt19937 gen(1501);
  const struct {
    int32_t size;
    bool withAddress;
    int32_t selFirst, selLast;  // -1: the whole content
  } cases[] = {
      {1 << 20, true, -1, -1}, {(1 << 19) + 5, false, -1, -1}, {(1 << 20) + 9, true, -1, -1},
      {1 << 20, true, 7, 700001}, {300, false, 17, 18},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes(static_cast<size_t>(c.size));
    for (auto& b : bytes) b = static_cast<uint8_t>(gen());
    LoadBytes(bytes);
    const bool selectionOnly = c.selFirst >= 0;
    if (selectionOnly) control->SetSelection(c.selFirst, c.selLast, false);
    const auto out = Export(c.withAddress, selectionOnly);
    const auto expected =
        selectionOnly ? ReferenceDump(bytes, c.selFirst, c.selLast, c.withAddress) : ReferenceDump(bytes, 0, c.size - 1, c.withAddress);
    // Must hold before the loop, which indexes expected by the length of out. The fatal check per
    // line stops at the first difference instead of reporting up to 65537 of them.
    ASSERT_EQ(out.size(), expected.size()) << c.size;
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], expected[i]) << c.size << " line " << i;
  }
}

TEST_F(ExportTest, UpdateBracketClosesOnEveryWayOut) {
  TLoggingStrings log;
  // Filled directly rather than through Add, so Log is still empty when the export starts.
  log.Items = {"old"};
  // The early return without a selection.
  control->GetEditorText(&log, true, true);
  EXPECT_EQ(log.Log, (std::vector<std::string>{"begin", "clear", "end"}));
  EXPECT_EQ(log.UpdateCount(), 0);
  EXPECT_TRUE(log.Items.empty());

  LoadCounting(64);
  log.Log.clear();
  control->GetEditorText(&log, true, false);
  EXPECT_EQ(log.Log, (std::vector<std::string>{"begin", "clear", "add", "add", "add", "add", "end"}));

  // A failing Add passes on after the bracket is closed; the lines so far stay.
  log.Log.clear();
  // The export clears the list first, so the count restarts at 0 and the third of the four rows
  // fails.
  log.FailOnAdd = 2;
  EXPECT_THROW(control->GetEditorText(&log, true, false), EOutOfMemory);
  EXPECT_EQ(log.Log, (std::vector<std::string>{"begin", "clear", "add", "add", "end"}));
  EXPECT_EQ(log.UpdateCount(), 0);
  EXPECT_EQ(log.Items.size(), 2u);
}

}  // namespace
