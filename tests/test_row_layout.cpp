// SPDX-License-Identifier: MIT
// The row layout: bytes per row (set and fitted to the width), the address offset and width, the
// address and character areas hidden; the row texts, the screen and the export lines of a small
// fixture under each layout, hit tests and key steps on other widths, refusals, and a layout change
// keeping the caret, the bars and the repaint in step.
#include "tests/support/QuindleFixture.h"

#include "host/Backend.h"
#include "host/TypInfo.h"

#include <sstream>
#include <string>
#include <vector>

using namespace quindle;

namespace {

// The size of a character cell in pixels. A column starts at Margin + column * W, and a screen row
// at row * H.
constexpr int W = 8;
constexpr int H = 16;
// Counted on both sides of a row, so the total width has it twice.
constexpr int Margin = 5;

// The 40 bytes '@', 'A', ... 'g': printable, so a row reads the same on the screen, in the row
// texts and in the export.
std::vector<uint8_t> Fixture() {
  std::vector<uint8_t> bytes(40);
  // Forty is no multiple of sixteen: the default layout ends in a row of eight bytes, which shows
  // how missing bytes are filled.
  for (int i = 0; i < 40; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(0x40 + i);
  return bytes;
}

// The field order matters, as the tables below fill it by position: bytes, offset, address width,
// address shown, characters shown.
struct TLayout {
  int32_t BytesPerRow = 16;
  uint64_t AddressOffset = 0;
  int32_t AddressWidth = 8;
  bool ShowAddress = true;
  bool ShowCharacters = true;
};

class RowLayoutTest : public QuindleTest {
 protected:
  void SetUp() override {
    QuindleTest::SetUp();
    // 1200 pixels hold (1200 - 10) / 8 = 148 cells, enough for the 138 cells of a 32-byte row; the
    // height holds five rows.
    MakeControl(1200, 5 * H);
  }

  // Sets all five values, so a layout applied earlier leaves nothing behind. The paints run at the
  // end so that the drawn cells can be read at once.
  void Apply(const TLayout& layout) {
    control->SetBytesPerRow(layout.BytesPerRow);
    control->SetAddressOffset(layout.AddressOffset);
    control->SetAddressWidth(layout.AddressWidth);
    control->SetShowAddress(layout.ShowAddress);
    control->SetShowCharacters(layout.ShowCharacters);
    backend().ProcessPaints();
  }

  // The characters drawn on a screen row, from the margin on.
  std::string Screen(int screenRow, size_t cells) const {
    std::string text;
    for (size_t column = 0; column < cells; ++column) {
      const THeadlessPixel pixel = CellAt(static_cast<int>(column), screenRow);
      // A cell without a character reads as a space, so drawn blanks and empty cells compare
      // equal.
      text.push_back(pixel.HasChar ? static_cast<char>(pixel.Char) : ' ');
    }
    return text;
  }

  // The row texts of the areas that are shown, one after the other.
  std::string RowText(int32_t row) const {
    // Joined in the order of the screen, so the result can be compared with a drawn row and with
    // an export line.
    std::string text;
    if (control->GetShowAddress()) text += control->GetAddressStr(row);
    text += control->GetHexAreaStr(row);
    if (control->GetShowCharacters()) text += control->GetChrAreaStr(row);
    return text;
  }

  std::vector<AnsiString> Export(bool withAddress, bool selectionOnly = false) {
    TStringList lines;
    control->GetEditorText(&lines, withAddress, selectionOnly);
    return lines.Items();
  }

  void Press(WORD key, TShiftState shift = 0) {
    DeliverKeyDown(*control, key, shift);
    DeliverKeyUp(*control, key, shift);
  }

  // Both return references; take a copy where the state before a change is needed later.
  const TScrollBarState& Vert() { return ScrollBarState(Window(), SB_VERT); }
  const TScrollBarState& Horz() { return ScrollBarState(Window(), SB_HORZ); }
};

// ---- defaults ----------------------------------------------------------------------------------

TEST_F(RowLayoutTest, DefaultsAreTheSixteenByteRowWithEightDigitAddresses) {
  EXPECT_EQ(control->GetBytesPerRow(), 16);
  EXPECT_FALSE(control->GetFitBytesPerRow());
  EXPECT_EQ(control->GetAddressOffset(), 0u);
  EXPECT_EQ(control->GetAddressWidth(), 8);
  EXPECT_TRUE(control->GetShowAddress());
  EXPECT_TRUE(control->GetShowCharacters());
  LoadBytes(Fixture());
  // Eight digits, the colon and a space make 10 cells; sixteen bytes add 48 for the hex area and
  // 16 for the characters.
  EXPECT_EQ(control->GetRowCells(), 74);
  EXPECT_EQ(control->GetRowTotalWidth(), 74 * W + 2 * Margin);
  EXPECT_EQ(control->GetHexAreaLeft(), Margin + 10 * W);
  // The character area follows the 10 address cells and the 48 hex cells.
  EXPECT_EQ(control->GetChrAreaLeft(), Margin + 58 * W);
}

// The layout belongs to the host's code, not to the form: a form written with every setting
// changed is the form of a control with the defaults.
TEST_F(RowLayoutTest, TheLayoutIsNotStoredInAForm) {
  // Writes the control as it is at the moment of the call, so the text before and after the
  // changes can be compared.
  const auto form = [this] {
    std::ostringstream out;
    WriteComponent(out, *control);
    return out.str();
  };
  const std::string defaults = form();
  control->SetBytesPerRow(32);
  control->SetFitBytesPerRow(true);
  control->SetAddressOffset(0x1000);
  control->SetAddressWidth(0);
  control->SetShowAddress(false);
  control->SetShowCharacters(false);
  EXPECT_EQ(form(), defaults);
}

// ---- the rows of each layout -------------------------------------------------------------------

TEST_F(RowLayoutTest, EachLayoutGivesItsRowsOnTheScreenInTheRowTextsAndInTheExport) {
  // A hex cell is two digits and a separator: a dash after each eighth byte except the row's last,
  // otherwise a space. Missing bytes become blanks, so rows of a layout are equally long. The
  // address width is a minimum, and the last address sets the digits for all rows: from FFF0,
  // forty bytes end at 10017, so row 0 reads 0FFF0. A width of 0 still gives eight digits for
  // small addresses. Past 2^64 the address starts again at zero.
  const struct {
    const char* Name;
    TLayout Layout;
    int32_t Row;
    std::string Line;
  } cases[] = {
      {"OneByte", {1, 0x0ULL, 8, true, true}, 0, "00000000: 40 @"},
      {"OneByte", {1, 0x0ULL, 8, true, true}, 39, "00000027: 67 g"},
      {"EightBytes", {8, 0x0ULL, 8, true, true}, 0, "00000000: 40 41 42 43 44 45 46 47 @ABCDEFG"},
      {"EightBytes", {8, 0x0ULL, 8, true, true}, 4, "00000020: 60 61 62 63 64 65 66 67 `abcdefg"},
      {"Sixteen", {16, 0x0ULL, 8, true, true}, 0, "00000000: 40 41 42 43 44 45 46 47-48 49 4A 4B 4C 4D 4E 4F @ABCDEFGHIJKLMNO"},
      {"Sixteen", {16, 0x0ULL, 8, true, true}, 2, "00000020: 60 61 62 63 64 65 66 67-                        `abcdefg        "},
      {"ThirtyTwo", {32, 0x0ULL, 8, true, true}, 0, "00000000: 40 41 42 43 44 45 46 47-48 49 4A 4B 4C 4D 4E 4F-50 51 52 53 54 55 56 57-58 59 5A 5B 5C 5D 5E 5F @ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"},
      {"ThirtyTwo", {32, 0x0ULL, 8, true, true}, 1, "00000020: 60 61 62 63 64 65 66 67-                                                                        `abcdefg                        "},
      {"Offset1000", {16, 0x1000ULL, 8, true, true}, 1, "00001010: 50 51 52 53 54 55 56 57-58 59 5A 5B 5C 5D 5E 5F PQRSTUVWXYZ[\\]^_"},
      {"Offset1000Width4", {16, 0x1000ULL, 4, true, true}, 0, "1000: 40 41 42 43 44 45 46 47-48 49 4A 4B 4C 4D 4E 4F @ABCDEFGHIJKLMNO"},
      {"Offset1000Width4", {16, 0x1000ULL, 4, true, true}, 2, "1020: 60 61 62 63 64 65 66 67-                        `abcdefg        "},
      {"Offset1000Width16", {16, 0x1000ULL, 16, true, true}, 1, "0000000000001010: 50 51 52 53 54 55 56 57-58 59 5A 5B 5C 5D 5E 5F PQRSTUVWXYZ[\\]^_"},
      {"HighOffsetAuto", {16, 0xFFFFFFFF00000000ULL, 0, true, true}, 0, "FFFFFFFF00000000: 40 41 42 43 44 45 46 47-48 49 4A 4B 4C 4D 4E 4F @ABCDEFGHIJKLMNO"},
      {"HighOffsetAuto", {16, 0xFFFFFFFF00000000ULL, 0, true, true}, 2, "FFFFFFFF00000020: 60 61 62 63 64 65 66 67-                        `abcdefg        "},
      {"HighOffsetWidth4Grows", {16, 0xFFFFFFFF00000000ULL, 4, true, true}, 2, "FFFFFFFF00000020: 60 61 62 63 64 65 66 67-                        `abcdefg        "},
      {"Width4GrowsPastFFFF", {16, 0xFFF0ULL, 4, true, true}, 0, "0FFF0: 40 41 42 43 44 45 46 47-48 49 4A 4B 4C 4D 4E 4F @ABCDEFGHIJKLMNO"},
      {"Width4GrowsPastFFFF", {16, 0xFFF0ULL, 4, true, true}, 1, "10000: 50 51 52 53 54 55 56 57-58 59 5A 5B 5C 5D 5E 5F PQRSTUVWXYZ[\\]^_"},
      {"WrapsPast2To64", {16, 0xFFFFFFFFFFFFFFF0ULL, 8, true, true}, 0, "FFFFFFFFFFFFFFF0: 40 41 42 43 44 45 46 47-48 49 4A 4B 4C 4D 4E 4F @ABCDEFGHIJKLMNO"},
      {"WrapsPast2To64", {16, 0xFFFFFFFFFFFFFFF0ULL, 8, true, true}, 1, "0000000000000000: 50 51 52 53 54 55 56 57-58 59 5A 5B 5C 5D 5E 5F PQRSTUVWXYZ[\\]^_"},
      {"AutoWidth", {16, 0x0ULL, 0, true, true}, 1, "00000010: 50 51 52 53 54 55 56 57-58 59 5A 5B 5C 5D 5E 5F PQRSTUVWXYZ[\\]^_"},
      {"Width4SmallData", {8, 0x0ULL, 4, true, true}, 3, "0018: 58 59 5A 5B 5C 5D 5E 5F XYZ[\\]^_"},
      {"AddressHidden", {16, 0x0ULL, 8, false, true}, 1, "50 51 52 53 54 55 56 57-58 59 5A 5B 5C 5D 5E 5F PQRSTUVWXYZ[\\]^_"},
      {"CharsHidden", {8, 0x1000ULL, 8, true, false}, 0, "00001000: 40 41 42 43 44 45 46 47 "},
      {"CharsHidden", {8, 0x1000ULL, 8, true, false}, 4, "00001020: 60 61 62 63 64 65 66 67 "},
      {"BothHidden", {32, 0x0ULL, 8, false, false}, 0, "40 41 42 43 44 45 46 47-48 49 4A 4B 4C 4D 4E 4F-50 51 52 53 54 55 56 57-58 59 5A 5B 5C 5D 5E 5F "},
      {"BothHidden", {32, 0x0ULL, 8, false, false}, 1, "60 61 62 63 64 65 66 67-                                                                        "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name + std::string(" row ") + std::to_string(c.Row));
    // A fresh control for each case, so neither the scroll position nor a setting carries over.
    MakeControl(1200, 5 * H);
    LoadBytes(Fixture());
    Apply(c.Layout);
    EXPECT_EQ(RowText(c.Row), c.Line);
    // Each character of the line takes one cell, so its length is also the expected cell count.
    EXPECT_EQ(static_cast<size_t>(control->GetRowCells()), c.Line.size());
    EXPECT_EQ(control->GetRowTotalWidth(), static_cast<int32_t>(c.Line.size()) * W + 2 * Margin);

    // Brings the tested row to screen row 0. Even the last row may be on top: row 39 of 40 in the
    // one-byte layout.
    control->SetTopRow(c.Row);
    backend().ProcessPaints();
    ASSERT_EQ(control->GetTopRow(), c.Row);
    // One cell more than the row: nothing is drawn behind it.
    EXPECT_EQ(Screen(0, c.Line.size() + 1), c.Line + " ");

    // The export takes the address as an argument, but leaves out the characters when the control
    // hides them.
    const std::vector<AnsiString> lines = Export(c.Layout.ShowAddress);
    ASSERT_EQ(lines.size(), static_cast<size_t>(control->GetRowCount(40)));
    EXPECT_EQ(lines[static_cast<size_t>(c.Row)], c.Line);
  }
}

// A row of 256 bytes is wider than any window here: its texts and its export line.
TEST_F(RowLayoutTest, TwoHundredFiftySixBytesPerRowHoldTheFixtureInOneRow) {
  LoadBytes(Fixture());
  control->SetBytesPerRow(256);
  // The fixture fills 40 of 256 places; the other 216 leave three blanks each in the hex area and
  // one each in the character area.
  const std::string hex =
      "40 41 42 43 44 45 46 47-48 49 4A 4B 4C 4D 4E 4F-50 51 52 53 54 55 56 57-58 59 5A 5B 5C 5D 5E 5F-"
      "60 61 62 63 64 65 66 67-" + std::string(3 * 216, ' ');
  const std::string chr = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefg" + std::string(216, ' ');
  EXPECT_EQ(control->GetRowCount(40), 1);
  EXPECT_EQ(control->GetHexAreaStr(0), hex);
  EXPECT_EQ(control->GetChrAreaStr(0), chr);
  // The address takes 10 cells, and each byte three in the hex area and one in the character area:
  // 1034.
  EXPECT_EQ(control->GetRowCells(), 10 + 4 * 256);
  EXPECT_EQ(Export(true), (std::vector<AnsiString>{"00000000: " + hex + chr}));

  // A full row: the separator after every group of eight but the last.
  LoadCounting(512);
  // Row 1 starts at byte 256, where the counting values begin again at 00.
  const std::string row1 = control->GetHexAreaStr(1);
  EXPECT_EQ(row1.substr(0, 24), "00 01 02 03 04 05 06 07-");
  // The last group starts at byte 248, three characters per byte into the text, and its final
  // separator is a space, not a dash.
  EXPECT_EQ(row1.substr(3 * 248), "F8 F9 FA FB FC FD FE FF ");
  EXPECT_EQ(control->GetAddressStr(1), "00000100: ");
}

TEST_F(RowLayoutTest, ExportOfTheSelectionFollowsTheRowsAndTheAddressOffset) {
  LoadBytes(Fixture());
  Apply({8, 0x1000, 8, true, true});
  // Both ends are included: bytes 6 to 17 are the last two of row 0, all of row 1 and the first
  // two of row 2. Unselected bytes in those rows are blank, which keeps the columns aligned.
  control->SetSelection(6, 17, false);
  EXPECT_EQ(Export(true, true), (std::vector<AnsiString>{
                                    "00001000:                   46 47       FG",
                                    "00001008: 48 49 4A 4B 4C 4D 4E 4F HIJKLMNO",
                                    "00001010: 50 51                   PQ      ",
                                }));
  // Leaving out the address drops just the prefix; the blanks for unselected bytes stay.
  EXPECT_EQ(Export(false, true)[2], "50 51                   PQ      ");
}

// ---- refusals ----------------------------------------------------------------------------------

TEST_F(RowLayoutTest, ValuesOutsideTheirRangesAreRefusedAndChangeNothing) {
  LoadCounting(100);
  control->SetOffset(37);
  backend().ProcessPaints();
  // Events and paints from the setup are settled first, so what is counted below comes from the
  // refused calls alone.
  events.Clear();
  const int cycles = backend().PaintCycles(Window());
  const struct {
    const char* Name;
    // A plain function pointer is enough, since the lambdas capture nothing.
    void (*Set)(TCustomQuindle&);
    const char* Message;
  } cases[] = {
      {"no bytes", [](TCustomQuindle& q) { q.SetBytesPerRow(0); }, "BytesPerRow must be from 1 to 256 (0)"},
      {"negative", [](TCustomQuindle& q) { q.SetBytesPerRow(-16); }, "BytesPerRow must be from 1 to 256 (-16)"},
      {"too many", [](TCustomQuindle& q) { q.SetBytesPerRow(257); }, "BytesPerRow must be from 1 to 256 (257)"},
      {"width below 0", [](TCustomQuindle& q) { q.SetAddressWidth(-1); }, "AddressWidth must be from 0 to 16 (-1)"},
      {"width above 16", [](TCustomQuindle& q) { q.SetAddressWidth(17); }, "AddressWidth must be from 0 to 16 (17)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      c.Set(*control);
      // Reached when the setter accepted the value. An exception of another type is not caught
      // here and fails the test as well.
      ADD_FAILURE() << "no exception";
    } catch (const EArgumentError& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
    EXPECT_EQ(control->GetBytesPerRow(), 16);
    EXPECT_EQ(control->GetAddressWidth(), 8);
    EXPECT_EQ(control->GetOffset(), 37);
    // 100 bytes in rows of sixteen: six full rows and one of four.
    EXPECT_EQ(Q::RowCount(*control), 7);
    // Not even a queued repaint may be left, which the paint count alone would not show.
    EXPECT_FALSE(backend().PaintPending(Window()));
  }
  EXPECT_EQ(backend().PaintCycles(Window()), cycles);
  EXPECT_TRUE(events.Events().empty());
}

// ---- a change of the layout ----------------------------------------------------------------------

TEST_F(RowLayoutTest, AChangeKeepsTheCaretOnItsByteAndInViewAndRepaintsOnce) {
  LoadCounting(1000);
  control->SetOffset(500);  // row 31, column 4
  control->SetSelection(490, 510, false);
  backend().ProcessPaints();
  events.Clear();
  // Taken after the pending paints, so the one further cycle expected below belongs to the new row
  // width.
  const int cycles = backend().PaintCycles(Window());

  control->SetBytesPerRow(4);
  EXPECT_EQ(control->GetOffset(), 500);
  // 500 / 4 = 125 with no remainder, so the caret moves to column 0 although its byte is the same.
  EXPECT_EQ(Q::CaretRow(*control), 125);
  EXPECT_EQ(Q::CaretCol(*control), 0);
  EXPECT_TRUE(control->CheckCaretInWindow());
  EXPECT_EQ(Q::RowCount(*control), 250);
  // The bar ends two below the row count: 250 rows give 248, and the 16 rows of the wider layout
  // further down give 14.
  EXPECT_EQ(Vert().Max, 248);
  EXPECT_EQ(Vert().Pos, control->GetTopRow());
  EXPECT_EQ(control->GetSelStart(), 490);
  // From 490 to 510 with both ends included.
  EXPECT_EQ(control->GetSelLength(), 21);
  backend().ProcessPaints();
  EXPECT_EQ(backend().PaintCycles(Window()), cycles + 1);
  EXPECT_TRUE(events.Events().empty()) << "the caret and the selection stay on their bytes";

  // Wider rows bring the caret's row up; the view follows it.
  control->SetBytesPerRow(64);
  EXPECT_EQ(control->GetOffset(), 500);
  // Seven rows of 64 are 448 bytes, which leaves column 52.
  EXPECT_EQ(Q::CaretRow(*control), 7);
  EXPECT_EQ(Q::CaretCol(*control), 52);
  EXPECT_TRUE(control->CheckCaretInWindow());
  EXPECT_EQ(Vert().Max, 14);
}

TEST_F(RowLayoutTest, InsideAnUpdateBracketNothingIsDrawnOrSetUntilItsEnd) {
  LoadCounting(1000);
  control->SetOffset(500);
  backend().ProcessPaints();
  backend().ClearDrawLog(Window());
  const int cycles = backend().PaintCycles(Window());
  // A copy, because the bar is compared with it after the setters have run.
  const TScrollBarState before = Vert();

  control->BeginUpdate();
  control->SetBytesPerRow(8);
  control->SetAddressOffset(0x1000);
  control->SetShowCharacters(false);
  // Paints are asked for inside the bracket on purpose: the three setters must have left nothing
  // to draw.
  backend().ProcessPaints();
  EXPECT_TRUE(backend().DrawLog(Window()).empty());
  EXPECT_EQ(Vert().Max, before.Max);
  EXPECT_EQ(backend().PaintCycles(Window()), cycles);

  control->EndUpdate();
  // 1000 bytes in rows of eight are 125 rows.
  EXPECT_EQ(Vert().Max, 125 - 2);
  EXPECT_EQ(Vert().Pos, control->GetTopRow());
  backend().ProcessPaints();
  // Three changed settings share a single repaint.
  EXPECT_EQ(backend().PaintCycles(Window()), cycles + 1);
  const int32_t screenRow = Q::CaretRow(*control) - control->GetTopRow();
  // Byte 500 is in row 62, which starts at byte 496, or 1F0, and shows as 11F0 with the offset.
  // The row is 34 cells wide; the 35th proves that the hidden character area draws nothing.
  EXPECT_EQ(Screen(screenRow, 35), "000011F0: F0 F1 F2 F3 F4 F5 F6 F7  ");
}

TEST_F(RowLayoutTest, AnInsertThatGivesTheAddressesAnotherDigitWidensEveryRow) {
  LoadCounting(16);
  // The sixteen bytes end exactly at FFFFFFFF, the last address of eight digits.
  control->SetAddressOffset(0xFFFFFFF0);
  control->SetAddressWidth(0);
  ASSERT_EQ(control->GetAddressDigits(), 8);
  const std::vector<uint8_t> more(16, 0xAA);
  // Recorded, so that the undo below can take it back. The last address becomes 10000000F, with
  // nine digits.
  control->InsertData(16, more.data(), 16, true);
  EXPECT_EQ(control->GetAddressDigits(), 9);
  // Nine digits, the colon and the space.
  EXPECT_EQ(control->GetHexAreaLeft(), Margin + 11 * W);
  backend().ProcessPaints();
  // Row 0 gets a leading zero although its own address needs just eight digits.
  EXPECT_EQ(Screen(0, 14), "0FFFFFFF0: 00 ");
  EXPECT_EQ(Screen(1, 14), "100000000: AA ");
  // The digits have to follow the data size in both directions.
  control->Undo();
  EXPECT_EQ(control->GetAddressDigits(), 8);
}

// ---- hit tests -------------------------------------------------------------------------------------

TEST_F(RowLayoutTest, HitTestsFindTheCellsOfTheLayout) {
  LoadBytes(Fixture());
  // X points two pixels into a cell. In the hex area, cell 3 * column holds the high digit and the
  // next one the low digit. In the last case, rows of 24 leave 16 bytes in row 1, so column 16 has
  // no byte there and misses. The zeros in the rows that miss are not compared.
  const struct {
    const char* Name;
    TLayout Layout;
    int X, Y;  // client pixels
    bool Hit;
    int32_t Row, Col;
    bool InHex, High;
  } cases[] = {
      // Eight bytes: the character area starts after 10 + 24 cells.
      {"eight, hex low digit", {8, 0, 8, true, true}, Margin + (10 + 3 * 5 + 1) * W + 2, H + 4, true, 1, 5, true, false},
      {"eight, character", {8, 0, 8, true, true}, Margin + (10 + 24 + 7) * W + 2, 2 * H + 4, true, 2, 7, false, false},
      {"eight, past the row", {8, 0, 8, true, true}, Margin + (10 + 32 + 2) * W, 4, false, 0, 0, false, false},
      // Sixteen address digits move both areas right by eight cells.
      {"wide address", {8, 0xFFFFFFFF00000000ULL, 8, true, true}, Margin + (18 + 3) * W + 2, 4, true, 0, 1, true, true},
      {"address hidden", {5, 0, 8, false, true}, Margin + 2, 4, true, 0, 0, true, true},
      {"address hidden, chars", {5, 0, 8, false, true}, Margin + (15 + 4) * W + 2, 4, true, 0, 4, false, false},
      {"characters hidden", {8, 0, 8, true, false}, Margin + (10 + 24 + 1) * W + 2, 4, false, 0, 0, false, false},
      {"last short row", {24, 0, 8, true, true}, Margin + (10 + 3 * 16) * W + 2, H + 4, false, 0, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // One control serves all the cases, since each one sets the whole layout.
    Apply(c.Layout);
    int32_t row = -1, col = -1;
    bool inHex = false, high = false;
    EXPECT_EQ(control->XYToRowCol(row, col, inHex, high, c.X, c.Y), c.Hit);
    // After a miss the output values have no expected content.
    if (!c.Hit) continue;
    EXPECT_EQ(row, c.Row);
    EXPECT_EQ(col, c.Col);
    EXPECT_EQ(inHex, c.InHex);
    EXPECT_EQ(high, c.High);
  }
}

TEST_F(RowLayoutTest, ADragSelectsAcrossRowsOfTheLayout) {
  LoadBytes(Fixture());
  Apply({8, 0, 8, true, true});
  // Aims at the high digit of a byte, halfway down its row.
  const auto hex = [](int screenRow, int col) {
    return TPoint{Margin + (10 + 3 * col) * W + 2, screenRow * H + H / 2};
  };
  // From byte 2 to row 1, column 3, which is byte 8 + 3 = 11: ten bytes with both ends, and the
  // caret on the last.
  const TPoint from = hex(0, 2), to = hex(1, 3);
  backend().SetButton(VK_LBUTTON, true);
  DeliverMouseDown(*control, mbLeft, 0, from.X, from.Y, false);
  DeliverMouseMove(*control, ssLeft, to.X, to.Y);
  DeliverMouseUp(*control, mbLeft, 0, to.X, to.Y);
  backend().SetButton(VK_LBUTTON, false);
  EXPECT_EQ(control->GetSelStart(), 2);
  EXPECT_EQ(control->GetSelLength(), 10);
  EXPECT_EQ(control->GetOffset(), 11);
}

TEST_F(RowLayoutTest, ADragBelowTheRowsScrollsByRowsOfTheLayout) {
  LoadCounting(200);  // 25 rows of eight, five visible
  Apply({8, 0, 8, true, true});
  const TPoint pressed{Margin + (10 + 3 * 3) * W + 2, H + H / 2};  // byte 11
  // Twenty pixels under the last visible row, in the same column as the press.
  const TPoint below{pressed.X, 5 * H + 20};
  // A roll that missed the release would loop until the pointer comes back: it comes back late.
  const TPoint back = control->ClientToScreen(pressed);
  backend().Schedule(backend().Clock() + 60000, [this, back] { backend().SetPointer(back); });
  backend().SetPointer(control->ClientToScreen(pressed));
  backend().SetButton(VK_LBUTTON, true);
  DeliverMouseDown(*control, mbLeft, 0, pressed.X, pressed.Y, false);
  // Steps at 0, 30, 60 and 90 ms; the release at 95 ends the roll.
  backend().Schedule(backend().Clock() + 95, [this] { backend().SetButton(VK_LBUTTON, false); });
  // The pointer is moved before the move is delivered, so it is already below the rows when the
  // roll begins.
  backend().SetPointer(control->ClientToScreen(below));
  DeliverMouseMove(*control, ssLeft, below.X, below.Y);
  DeliverMouseUp(*control, mbLeft, 0, below.X, below.Y);
  // Four steps of one row each, from row 0.
  EXPECT_EQ(control->GetTopRow(), 4);
  // With row 4 on top, the fifth visible row is row 8, and the press was in column 3: byte 67.
  EXPECT_EQ(control->GetOffset(), 8 * 8 + 3) << "the caret column on the bottom row of the view";
  EXPECT_EQ(control->GetSelStart(), 11);
  // From byte 11 to byte 67 with both ends: 57 bytes.
  EXPECT_EQ(control->GetSelLength(), 8 * 8 + 3 - 11 + 1);
}

// ---- keys ----------------------------------------------------------------------------------------

TEST_F(RowLayoutTest, KeysStepByTheRowWidth) {
  LoadBytes(Fixture());  // five-byte rows: eight of them
  Apply({5, 0, 8, true, true});
  // The keys below build on each other, each starting where the one before it stopped.
  control->SetOffset(12);  // row 2, column 2
  // Up and Down move by five bytes, End and Home to 14 and 10, the ends of row 2. A page is three
  // rows here, with five visible: from 10 to 25 and back.
  const struct {
    const char* Name;
    WORD Key;
    int32_t Offset;
  } steps[] = {
      {"down", VK_DOWN, 17}, {"up", VK_UP, 12}, {"end", VK_END, 14}, {"home", VK_HOME, 10},
      {"page down", VK_NEXT, 25}, {"page up", VK_PRIOR, 10}, {"up", VK_UP, 5},
  };
  for (const auto& s : steps) {
    Press(s.Key);
    EXPECT_EQ(control->GetOffset(), s.Offset) << s.Name;
  }
  // The last row is short: End stops on the last byte, Down from above it too.
  Apply({7, 0, 8, true, true});  // 40 bytes: five rows of seven and one of five
  // Byte 36 is in the short last row, which holds bytes 35 to 39.
  control->SetOffset(36);
  Press(VK_END);
  EXPECT_EQ(control->GetOffset(), 39);
  // Column 6 of row 4. A full row further would be byte 41, so the caret stops at 39.
  control->SetOffset(34);
  Press(VK_DOWN);
  EXPECT_EQ(control->GetOffset(), 39);
  Press(VK_HOME);
  EXPECT_EQ(control->GetOffset(), 35);
}

TEST_F(RowLayoutTest, WithoutTheCharacterAreaTheCaretStaysInTheHexArea) {
  LoadBytes(Fixture());
  Focus();
  // Tab moves the caret to the character area, the state that hiding the area must undo.
  Press(VK_TAB);
  ASSERT_FALSE(Q::InHexArea(*control));
  control->SetOffset(3);
  control->SetBookmark(1);  // set in the character area

  control->SetShowCharacters(false);
  EXPECT_TRUE(Q::InHexArea(*control));
  Press(VK_TAB);
  EXPECT_TRUE(Q::InHexArea(*control)) << "Tab does nothing";
  // The bookmark was made in an area that is now hidden; the jump must reach its byte without
  // going back there.
  control->GotoBookmark(1);
  EXPECT_TRUE(Q::InHexArea(*control));
  // In the hex area an F replaces the high digit of 43 and gives F3. In the character area it
  // would have stored the letter, 46.
  DeliverChar(*control, 'F');
  EXPECT_EQ(Bytes()[3], 0xF3) << "typing goes to the hex digits";

  // The caret display has no character cell to mirror into.
  backend().ProcessPaints();
  // Byte 3 starts nine cells into the hex area; the typed digit moved the caret one cell on, to
  // the low digit.
  EXPECT_EQ(backend().ShownCaret().X, control->GetHexAreaLeft() + 3 * 3 * W + W);
  // Ten address cells and 48 hex cells, then one more that must be empty.
  EXPECT_EQ(Screen(0, 59), "00000000: 40 41 42 F3 44 45 46 47-48 49 4A 4B 4C 4D 4E 4F  ");
}

// ---- marks and styles drawn on other widths --------------------------------------------------------

TEST_F(RowLayoutTest, BookmarksChangeMarksAndUtf8CellsFollowTheLayout) {
  LoadBytes(Fixture());
  // Four address digits, the colon and a space put the hex area at cell 6 and the characters at
  // cell 30.
  Apply({8, 0, 4, true, true});
  control->SetShowBookmarks(true);
  // Byte 12 is in row 1, so the bookmark must show on that row and not on row 0.
  control->SetOffset(12);
  control->SetBookmark(4);
  // Turned on before the edit, so that the changed byte is marked.
  control->SetMarkChanges(true);
  const uint8_t x = 0x21;
  control->ModifyData(9, &x, 1, true);
  backend().ProcessPaints();
  // The digit over the colon of the four-digit address of row 1.
  EXPECT_EQ(CellAt(4, 1).Char, '4');
  EXPECT_EQ(CellAt(4, 0).Char, ':');
  EXPECT_EQ(control->BookmarkOnRow(1), 4);
  // Byte 9 is row 1, column 1: its hex cell at 6 + 3 and its character at 6 + 24 + 1.
  EXPECT_EQ(CellAt(6 + 3, 1).Fore, control->GetChangedColor());
  EXPECT_EQ(CellAt(6 + 24 + 1, 1).Fore, control->GetChangedColor());
  // Byte 8, the left neighbour, was not changed.
  EXPECT_NE(CellAt(6, 1).Fore, control->GetChangedColor());

  // A two-byte UTF-8 character across the end of row 0: its second byte starts row 1.
  std::vector<uint8_t> text = Fixture();
  // C3 A9 is the UTF-8 form of U+00E9. Byte 7 ends row 0, so decoding row 0 has to read on into
  // row 1, and row 1 has to know that it starts inside a character.
  text[7] = 0xC3;
  text[8] = 0xA9;
  LoadBytes(text);
  control->SetDrawCharStyle(dcUtf8);
  backend().ProcessPaints();
  // The character stands in the cell of its first byte; the cell of the second gets the
  // continuation mark.
  EXPECT_EQ(CellAt(6 + 24 + 7, 0).Unicode, U'\u00E9');
  EXPECT_EQ(CellAt(6 + 24, 1).Unicode, Utf8ContinuationMark);
  // One place for each byte, so the columns match the hex area.
  EXPECT_EQ(control->GetUtf8AreaStr(1).size(), 8u);
}

// ---- scroll bars ------------------------------------------------------------------------------------

TEST_F(RowLayoutTest, TheHorizontalBarFollowsTheRowWidth) {
  // Narrower than the row of 32 bytes, so the horizontal bar has something to scroll.
  MakeControl(640, 5 * H);
  LoadCounting(100);
  Apply({32, 0, 8, true, true});
  // (10 + 128) cells and the margins: 1114 pixels.
  EXPECT_EQ(control->GetRowTotalWidth(), 1114);
  // The bar counts columns, not pixels: 1114 / 8 is 139 in whole cells, and the last position is
  // one less.
  EXPECT_EQ(Horz().Max, 1114 / W - 1);
  // Scrolled to the far end first, so that the return to column 0 below is a real change.
  DeliverScroll(*control, SB_HORZ, SB_BOTTOM, 0);
  ASSERT_GT(Q::LeftCol(*control), 0);

  // Ten address cells and 32 for the bytes make 346 pixels, which fit into 640.
  control->SetBytesPerRow(8);
  EXPECT_EQ(Q::LeftCol(*control), 0) << "the narrower row fits";
  EXPECT_EQ(Horz().Max, 0);
  // 100 bytes in rows of eight are 13 rows, the last one half full.
  EXPECT_EQ(Vert().Max, 13 - 2);
}

// ---- fitting the width -------------------------------------------------------------------------------

TEST_F(RowLayoutTest, FittingFollowsTheClientWidthAcrossResizes) {
  LoadCounting(300);
  control->SetOffset(100);
  // A count that none of the widths below gives, so a fitting that did nothing would show.
  control->SetBytesPerRow(12);
  control->SetFitBytesPerRow(true);
  // (width - 10) / 8 cells; ten go to the address, four to each byte.
  const struct {
    int Width;
    int32_t BytesPerRow;
  } sizes[] = {
      {1200, 32},           // 148 cells: 34 bytes fit, cut to whole groups
      {10 + 8 * 74, 16},    // exactly the default row
      {10 + 8 * 73, 8},     // one cell short of it: 15 fit
      {10 + 8 * 38, 7},     // below eight, the count that fits
      {10 + 8 * 14, 1},
      {60, 1},              // nothing fits: still one byte
  };
  for (const auto& s : sizes) {
    // The resize alone has to refit the row; no layout setter is called in this loop.
    control->SetClientSize(s.Width, 5 * H);
    backend().ProcessPaints();
    EXPECT_EQ(control->GetBytesPerRow(), s.BytesPerRow) << "width " << s.Width;
    EXPECT_EQ(control->GetOffset(), 100);
    EXPECT_TRUE(control->CheckCaretInWindow());
    // One byte is the minimum even where it is too wide: 14 cells and the margins need 122 pixels,
    // more than the last width of 60.
    if (s.BytesPerRow > 1) {
      EXPECT_LE(control->GetRowTotalWidth(), s.Width);
    }
  }
  // Hidden areas leave room for more bytes.
  control->SetClientSize(10 + 8 * 74, 5 * H);
  control->SetShowAddress(false);
  control->SetShowCharacters(false);
  // With both areas hidden a byte takes three cells: 74 / 3 = 24, already a multiple of eight.
  EXPECT_EQ(control->GetBytesPerRow(), 24);

  // A count set while fitting waits for the fitting to end.
  control->SetBytesPerRow(5);
  // The new count is kept but not used yet, so the fitted one is still reported.
  EXPECT_EQ(control->GetBytesPerRow(), 24);
  control->SetFitBytesPerRow(false);
  // The count set last counts, not the 12 from before the fitting began.
  EXPECT_EQ(control->GetBytesPerRow(), 5);
  EXPECT_EQ(control->GetOffset(), 100);
}

}  // namespace
