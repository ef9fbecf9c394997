// SPDX-License-Identifier: MIT
// Painting and the caret display, read back from the headless screen model: rows, blank rows,
// selection colours and the separator rule, the three character styles, single cells, the caret
// position in both areas, and the focus changes.
#include "tests/support/QuindleFixture.h"

#include <string>
#include <tuple>
#include <vector>

using namespace quindle;

namespace {

// Expected pixel positions are built from this 8 by 16 cell: a window 80 pixels high, for
// instance, holds 80 / 16 = 5 whole rows.
constexpr int W = 8;    // cell width of the fixture's font
constexpr int H = 16;   // cell height
// Ten address cells come first. Byte column c then takes the three cells from 10 + 3 * c: first
// digit, second digit, separator. Column 5 has its digits in cells 25 and 26 and its separator in
// 27.
constexpr int HexCell = 10;   // first hex-area cell of the row layout
// Sixteen bytes of three hex cells each come before, so 10 + 16 * 3 = 58. One cell per byte
// follows, which makes a full row 74 cells wide.
constexpr int ChrCell = 58;   // first character-area cell

class PaintTest : public QuindleTest {
 protected:
  TQuindleColors& colors() { return *control->GetColors(); }
  TCharAttr Hex() { return Q::HexColor(colors()); }
  TCharAttr Chr() { return Q::CharColor(colors()); }
  TCharAttr Sel() { return Q::SelectionColor(colors()); }
  TCharAttr Caret() { return Q::CaretColor(colors()); }
  TCharAttr Addr() { return Q::AddressColor(colors()); }

  // Distinct colours for every area, so a test sees which pair a cell was drawn in.
  void DistinctColours() {
    // Index 0 is the background and 1 the text colour. The default backgrounds of these three
    // areas are equal, so without this step a cell drawn in the wrong area's pair could pass. The
    // caret and selection pairs keep their defaults.
    colors().SetAddressColor(0, 0x010101);
    colors().SetHexColor(0, 0x020202);
    colors().SetHexColor(1, 0x030303);
    colors().SetCharColor(0, 0x040404);
    colors().SetCharColor(1, 0x050505);
  }

  // The column is a cell of the row layout, counted from the address text, and stays so when the
  // view is scrolled. The result compares directly with Hex, Chr and the other helpers.
  TCharAttr AttrAt(int column, int screenRow) const {
    const THeadlessPixel p = CellAt(column, screenRow);
    return GetCharAttr(p.Fore, p.Back);
  }

  // Takes the focus away through the platform, as activating another window does.
  void Unfocus() {
    backend().SetFocus(0);
    DeliverFocus(0, Window());
  }

  // Leaves the caret display out, so that only the rows are drawn.
  void HideCaretDisplay() { Q::Options(*control) = OptionBit(hoAllowSelect); }

  // Goes through a paint request, where DrawAllRow draws at once. For a control without data the
  // two differ: this draws no text, DrawAllRow draws blank rows.
  void Paint() {
    control->Invalidate();
    backend().ProcessPaints();
  }

  std::vector<THeadlessDrawOp> TextOps() {
    std::vector<THeadlessDrawOp> ops;
    for (const auto& op : backend().DrawLog(Window()))
      if (op.Op == THeadlessDrawOp::TextOut) ops.push_back(op);
    return ops;
  }

  // The texts drawn into the character area of a screen row, in drawing order, blanks included.
  std::vector<std::pair<int, std::string>> CharAreaTexts(int screenRow) {
    std::vector<std::pair<int, std::string>> texts;
    // GetChrAreaLeft leaves the horizontal scroll out, so LeftCol cells are taken off to get the
    // place on screen. Address and hex texts start left of this edge and drop out below; the
    // others are turned into byte columns, left + 24 into 3.
    const int left = control->GetChrAreaLeft() - Q::LeftCol(*control) * W;
    for (const auto& op : TextOps())
      if (op.Y == screenRow * H && op.X >= left) texts.emplace_back((op.X - left) / W, op.Text);
    return texts;
  }
};

// Joins 10 address, 48 hex and 16 character cells into the 74 that RowTextAt gives for a data row.
// Callers pass the control's own area strings, so the comparison shows that the drawing agrees
// with them.
std::string ExpectedRow(const std::string& address, const std::string& hex, const std::string& chr) {
  return address + hex + chr;
}

// ---- rows ------------------------------------------------------------------------------------------

TEST_F(PaintTest, TwentyBytesInFiveRowsShowTwoDataRowsAndBlankRowsBelow) {
  MakeControl(640, 80);
  LoadCounting(20);
  DistinctColours();
  backend().ClearDrawLog(Window());
  Paint();
  ASSERT_EQ(Q::VisibleRows(*control), 5);

  EXPECT_EQ(RowTextAt(0), ExpectedRow("00000000: ", control->GetHexAreaStr(0), control->GetChrAreaStr(0)));
  EXPECT_EQ(RowTextAt(1), ExpectedRow("00000010: ", control->GetHexAreaStr(1), control->GetChrAreaStr(1)));
  for (int s = 2; s < 5; ++s) {
    EXPECT_EQ(RowTextAt(s), std::string(74, ' ')) << "screen row " << s;
    // The first and last cells of the address, hex and character areas. A row below the data is
    // one text in the hex colours, so even its address and character cells show the hex pair.
    for (int column : {0, 9, 10, 57, 58, 73}) EXPECT_EQ(AttrAt(column, s), Hex()) << s << "/" << column;
  }
  // The partly visible row below the window is drawn as well: six rows in all.
  int blankRows = 0;
  for (const auto& op : TextOps())
    if (op.Text == std::string(74, ' ')) {
      EXPECT_EQ(op.X, control->GetAddrAreaLeft());
      EXPECT_EQ(op.Fore, Hex().ForeColor);
      EXPECT_EQ(op.Back, Hex().BackColor);
      ++blankRows;
    }
  EXPECT_EQ(blankRows, 4);
}

TEST_F(PaintTest, LastRowCellsPastTheDataAreBlankInTheirAreaColours) {
  MakeControl(640, 80);
  LoadCounting(20);
  DistinctColours();
  Paint();
  // Row 1 holds bytes 16 to 19 in columns 0 to 3, so column 4 is the first without data. Unlike a
  // wholly blank row, this one keeps each area's own colours in its empty cells.
  for (int c = 4; c < 16; ++c) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(CellAt(HexCell + 3 * c + k, 1).Char, ' ');
      EXPECT_EQ(AttrAt(HexCell + 3 * c + k, 1), Hex()) << "hex column " << c;
    }
    EXPECT_EQ(CellAt(ChrCell + c, 1).Char, ' ');
    EXPECT_EQ(AttrAt(ChrCell + c, 1), Chr()) << "character column " << c;
  }
}

TEST_F(PaintTest, AddressMarginAndTheRestOfTheRowAreFilledInTheirAreaColours) {
  MakeControl(700, 80);
  LoadCounting(20);
  DistinctColours();
  Paint();
  // One pixel line in each data row. The 74 cells run from x = 5 to 5 + 74 * 8 = 597, so 0 and 4
  // lie in the margin before the address text, while 602 and 699 lie right of the last character
  // cell.
  for (int y : {0, 17}) {
    EXPECT_EQ(backend().Pixel(Window(), 0, y).Back, Addr().BackColor);
    EXPECT_EQ(backend().Pixel(Window(), 4, y).Back, Addr().BackColor);
    EXPECT_EQ(backend().Pixel(Window(), 602, y).Back, Chr().BackColor);
    EXPECT_EQ(backend().Pixel(Window(), 699, y).Back, Chr().BackColor);
  }
  EXPECT_EQ(AttrAt(0, 0), Addr());
  EXPECT_EQ(AttrAt(9, 1), Addr());
  // Blank rows fill nothing beside their 74 cells: the background shows there.
  EXPECT_NE(backend().Pixel(Window(), 0, 40).Back, Addr().BackColor);
  // y = 40 falls in screen row 2, which covers 32 to 47 and is the first row below the twenty
  // bytes.
  EXPECT_NE(backend().Pixel(Window(), 650, 40).Back, Chr().BackColor);
}

TEST_F(PaintTest, AddressTextIsTheRowsFirstOffsetInEightUpperCaseDigits) {
  MakeControl(640, 80);
  // The last of these rows is 0xAB. With row 0xAA at the top, two data rows remain, at offsets
  // 0xAA * 16 = 0xAA0 and 0xAB0, and screen row 2 is past the end. The letters in the offsets are
  // what shows the upper case.
  LoadCounting(0xAC * 16);
  Q::TopRow(*control) = 0xAA;
  control->DrawAllRow();
  EXPECT_EQ(RowTextAt(0).substr(0, 10), "00000AA0: ");
  EXPECT_EQ(RowTextAt(1).substr(0, 10), "00000AB0: ");
  EXPECT_EQ(RowTextAt(2), std::string(74, ' ')) << "below the data";
}

TEST_F(PaintTest, EmptyControlPaintsNothingButDrawAllRowDrawsBlankRows) {
  MakeControl(640, 80);
  Paint();
  EXPECT_TRUE(TextOps().empty());
  control->DrawAllRow();
  int blankRows = 0;
  for (const auto& op : TextOps()) {
    EXPECT_EQ(op.Text.find_first_not_of(' '), std::string::npos) << "only blanks: " << op.Text;
    blankRows += op.Text.size() == 74 ? 1 : 0;
  }
  EXPECT_EQ(blankRows, 6);
}

TEST_F(PaintTest, HorizontalScrollShiftsEverythingButTheMargin) {
  MakeControl(300, 80);
  LoadCounting(32);
  DistinctColours();
  Q::LeftCol(*control) = 3;
  backend().ClearDrawLog(Window());
  control->DrawAllRow();
  // The address text starts three cells left of the margin's end; the margin stays.
  bool sawAddress = false;
  for (const auto& op : TextOps())
    if (op.Text == "00000000: ") {
      // The unscrolled address text starts at x = 5, and three cells of 8 pixels are taken off,
      // giving -19. The text is drawn whole from outside the window, not cut to its visible
      // characters.
      EXPECT_EQ(op.X, 5 - 3 * W);
      sawAddress = true;
    }
  EXPECT_TRUE(sawAddress);
  EXPECT_EQ(backend().Pixel(Window(), 2, 3).Back, Addr().BackColor);
  // Cells 2 to 39 of the row layout lie inside the 300-pixel client area.
  const std::string row = ExpectedRow("00000000: ", control->GetHexAreaStr(0), control->GetChrAreaStr(0));
  // Cell n now starts at 5 + (n - 3) * 8: cell 2 covers -3 to 4, and cell 39 starts at 293 and
  // crosses the right edge. RowTextAt counts in layout cells, so the same range is cut from the
  // unscrolled row.
  EXPECT_EQ(RowTextAt(0).substr(2, 38), row.substr(2, 38));
  EXPECT_EQ(CellAt(2, 0).Char, '0');
  EXPECT_EQ(CellAt(2, 0).CharIndex, 2) << "the third character of the address text";
}

// ---- selection ------------------------------------------------------------------------------------

TEST_F(PaintTest, SelectionColoursStopBeforeTheSeparatorAfterTheLastSelectedByte) {
  MakeControl(640, 80);
  LoadCounting(32);
  DistinctColours();
  HideCaretDisplay();
  control->SetSelection(3, 5, true);
  Paint();
  const struct {
    int cell;
    bool selected;
  } cases[] = {{3 * 2 + 2, false},                               // separator before the selection
               {3 * 3, true}, {3 * 3 + 1, true}, {3 * 3 + 2, true},  // column 3 with its separator
               {3 * 4, true}, {3 * 4 + 1, true}, {3 * 4 + 2, true},  // column 4 with its separator
               {3 * 5, true}, {3 * 5 + 1, true}, {3 * 5 + 2, false},  // column 5: its separator is not
               {3 * 6, false}};
  // A separator takes the selection colours only when the bytes on both sides of it are selected,
  // so three selected bytes give 3 * 3 - 1 = 8 coloured hex cells but three character cells.
  for (const auto& c : cases)
    EXPECT_EQ(AttrAt(HexCell + c.cell, 0), c.selected ? Sel() : Hex()) << "hex cell " << c.cell;
  for (int c = 0; c < 16; ++c)
    EXPECT_EQ(AttrAt(ChrCell + c, 0), c >= 3 && c <= 5 ? Sel() : Chr()) << "character " << c;
}

TEST_F(PaintTest, SeparatorAfterTheSixteenthByteNeverTakesTheSelectionColours) {
  MakeControl(640, 80);
  LoadCounting(48);
  DistinctColours();
  HideCaretDisplay();
  // Both ends are included: columns 10 to 15 of row 0, the whole of row 1 and columns 0 to 8 of
  // row 2, since 40 = 2 * 16 + 8. The separator after column 15 keeps the hex colours although
  // byte 16 is selected too.
  control->SetSelection(10, 40, true);
  Paint();
  EXPECT_EQ(AttrAt(HexCell + 3 * 15 + 1, 0), Sel());
  EXPECT_EQ(AttrAt(HexCell + 3 * 15 + 2, 0), Hex());
  EXPECT_EQ(AttrAt(HexCell + 3 * 7 + 2, 1), Sel()) << "the '-' inside the selection";
  EXPECT_EQ(CellAt(HexCell + 3 * 7 + 2, 1).Char, '-');
  EXPECT_EQ(AttrAt(HexCell + 3 * 15 + 2, 1), Hex());
  EXPECT_EQ(AttrAt(HexCell + 3 * 8 + 1, 2), Sel());
  EXPECT_EQ(AttrAt(HexCell + 3 * 8 + 2, 2), Hex());
}

// A row's last character cell takes the selection's colours like any other, whether the
// selection ends there, runs on past it or covers only it.
TEST_F(PaintTest, TheLastCharacterCellOfARowTakesTheSelectionColours) {
  const struct {
    const char* name;
    int32_t start, end;
  } cases[] = {{"ending on it", 10, 15}, {"running past it", 10, 40}, {"only it", 15, 15}, {"from it", 15, 20}};
  for (const auto& c : cases) {
    // Each case needs a new control on a reset backend, so that no cell coloured by the case
    // before can satisfy a check.
    control.reset();
    backend().Reset();
    MakeControl(640, 80);
    LoadCounting(48);
    DistinctColours();
    HideCaretDisplay();
    control->SetSelection(c.start, c.end, true);
    Paint();
    // Only row 0 is read, where the column equals the byte offset. A selection ending at 40 or 20
    // therefore colours up to column 15, just as one ending at 15 does.
    for (int col = 0; col < 16; ++col)
      EXPECT_EQ(AttrAt(ChrCell + col, 0), col >= c.start && col <= c.end ? Sel() : Chr()) << c.name << ", character " << col;
  }
}

// ---- character styles -----------------------------------------------------------------------------

TEST_F(PaintTest, DottedStyleReplacesNonPrintableBytesOnly) {
  MakeControl(640, 80);
  // The bytes stand at the limits: 0x20 and 0x7E are the ends of the range drawn as itself, 0x1F
  // and 0x7F lie just outside it, and 0x80 and 0xFF show that the upper half becomes dots too.
  LoadBytes({0x00, 0x1F, 0x7F, 0x20, 0x7E, 0x41, 0xFF, 0x80});
  control->SetDrawCharStyle(dcDotForSpec);
  const uint8_t shown[] = {'.', '.', '.', ' ', '~', 'A', '.', '.'};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(CellAt(ChrCell + c, 0).Char, shown[c]) << "column " << c;
}

TEST_F(PaintTest, GeneralAndDoubleByteStylesDrawTheBytesThemselves) {
  const std::vector<uint8_t> bytes = {0x00, 0x1F, 0x7F, 0x20, 0x7E, 0x41, 0xFF, 0x80};
  for (TDrawCharStyle style : {dcGeneral, dcDblByteChar}) {
    MakeControl(640, 80);
    LoadBytes(bytes);
    // SetDrawCharStyle repaints only on a change, and a new control already has dcDblByteChar.
    // Going by way of dcDotForSpec makes the next call a change for both styles, so the cells show
    // the style under test.
    control->SetDrawCharStyle(dcDotForSpec);
    control->SetDrawCharStyle(style);
    for (int c = 0; c < 8; ++c) {
      const THeadlessPixel p = CellAt(ChrCell + c, 0);
      EXPECT_TRUE(p.HasChar) << "style " << int(style) << " column " << c;
      EXPECT_EQ(p.Char, bytes[c]) << "style " << int(style) << " column " << c;
    }
  }
}

TEST_F(PaintTest, GeneralStyleDrawsOneTextPerByte) {
  MakeControl(640, 80);
  LoadCounting(16);
  HideCaretDisplay();
  control->SetDrawCharStyle(dcGeneral);
  backend().ClearDrawLog(Window());
  control->DrawAllRow();
  const auto texts = CharAreaTexts(0);
  ASSERT_EQ(texts.size(), 16u);
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(texts[c].first, c);
    EXPECT_EQ(texts[c].second, std::string(1, static_cast<char>(c)));
  }
}

TEST_F(PaintTest, DoubleByteStyleBlanksEachPairThenDrawsItAsOneText) {
  MakeControl(640, 80);
  LoadCounting(16);
  HideCaretDisplay();
  backend().ClearDrawLog(Window());
  control->DrawAllRow();
  const auto texts = CharAreaTexts(0);
  // No style is set, because a new control has the double-byte one. Sixteen bytes make eight pairs
  // with two texts each at the same cell: for p = 2, two blanks at column 4 and then bytes 4 and 5
  // at column 4.
  ASSERT_EQ(texts.size(), 16u);
  for (int p = 0; p < 8; ++p) {
    EXPECT_EQ(texts[2 * p], std::make_pair(2 * p, std::string("  ")));
    // The string is built from a list of characters because the first pair contains byte 0, which
    // would end a C string.
    EXPECT_EQ(texts[2 * p + 1], std::make_pair(2 * p, std::string{static_cast<char>(2 * p), static_cast<char>(2 * p + 1)}));
  }
  EXPECT_EQ(CellAt(ChrCell + 5, 0).CharIndex, 1) << "byte 5 is the second of its pair";
}

TEST_F(PaintTest, DoubleByteStylePairsFromTheSelectionBoundary) {
  MakeControl(640, 80);
  LoadCounting(16);
  HideCaretDisplay();
  // Pairs are formed within a run of equally coloured bytes, not across its edge. The runs are 0
  // to 2, 3 to 8 and 9 to 15; the odd lengths 3 and 7 leave bytes 2 and 15 as single texts, while
  // the six selected bytes make three pairs.
  control->SetSelection(3, 8, false);
  backend().ClearDrawLog(Window());
  control->DrawAllRow();
  std::vector<std::pair<int, std::string>> pieces;
  // Drops the blanking texts. None of the bytes 0 to 15 is a space, so no data text is lost with
  // them.
  for (const auto& [col, text] : CharAreaTexts(0))
    if (text.find_first_not_of(' ') != std::string::npos) pieces.emplace_back(col, text);
  const std::vector<std::pair<int, std::string>> expected = {
      {0, std::string("\0\1", 2)}, {2, "\2"},   {3, "\3\4"}, {5, "\5\6"}, {7, "\7\x08"},
      {9, "\x09\x0A"},             {11, "\x0B\x0C"}, {13, "\x0D\x0E"}, {15, "\x0F"}};
  EXPECT_EQ(pieces, expected);
  // The pairing shows in the screen model: byte 3 opens a pair, byte 4 closes it.
  EXPECT_EQ(CellAt(ChrCell + 2, 0).CharIndex, 0);
  EXPECT_EQ(CellAt(ChrCell + 3, 0).CharIndex, 0);
  EXPECT_EQ(CellAt(ChrCell + 4, 0).CharIndex, 1);
  EXPECT_EQ(AttrAt(ChrCell + 3, 0), Sel());
  EXPECT_EQ(AttrAt(ChrCell + 9, 0), Chr());
}

TEST_F(PaintTest, StyleChangeRepaintsOnlyWhenTheStyleDiffers) {
  MakeControl(640, 80);
  LoadCounting(16);
  backend().ClearDrawLog(Window());
  control->SetDrawCharStyle(dcDblByteChar);
  EXPECT_TRUE(backend().DrawLog(Window()).empty());
  control->SetDrawCharStyle(dcGeneral);
  EXPECT_FALSE(backend().DrawLog(Window()).empty());
  EXPECT_EQ(control->GetDrawCharStyle(), dcGeneral);
}

// ---- single cells ----------------------------------------------------------------------------------

TEST_F(PaintTest, SingleCellsDrawTheByteOrBlanksPastTheData) {
  MakeControl(640, 80);
  LoadCounting(20);
  const TCharAttr red = GetCharAttr(clRed, clYellow);
  // Row 1, column 2 is byte 18, or 0x12. One call draws the byte in both areas, here in a pair
  // that no area uses.
  control->DrawItem(1, 2, red, red);
  EXPECT_EQ(CellAt(HexCell + 6, 1).Char, '1');
  EXPECT_EQ(CellAt(HexCell + 7, 1).Char, '2');
  EXPECT_EQ(AttrAt(HexCell + 7, 1), red);
  EXPECT_EQ(AttrAt(HexCell + 8, 1), Hex()) << "the separator is not drawn";
  EXPECT_EQ(CellAt(ChrCell + 2, 1).Char, 0x12);
  EXPECT_EQ(AttrAt(ChrCell + 2, 1), red);

  backend().ClearDrawLog(Window());
  // Row 1, column 9 would be byte 25, past the twenty loaded. The hex cell is blanked first and
  // the character cell last.
  control->DrawItem(1, 9, red, red);
  const auto ops = TextOps();
  ASSERT_GE(ops.size(), 2u);
  EXPECT_EQ(ops.front().Text, "  ");
  EXPECT_EQ(ops.back().Text, " ");
}

// ---- caret -------------------------------------------------------------------------------------------

struct CaretCase {
  const char* name;
  // high picks the first of the two hex digits; in the character area it does not move the
  // expected position.
  bool inHex, high;
  int col, leftCol;
  int expectedX;  // relative to the area's left edge
};

class PaintCaretTest : public PaintTest, public ::testing::WithParamInterface<CaretCase> {};

TEST_P(PaintCaretTest, CaretStandsOnTheDigitOrCharacterDrawnThere) {
  const CaretCase& c = GetParam();
  MakeControl(400, 80);
  LoadCounting(64);
  Focus();
  // The fields are written directly, so it is left to DrawAllRow to place the caret from these
  // values.
  Q::InHexArea(*control) = c.inHex;
  Q::CaretHigh(*control) = c.high;
  Q::CaretRow(*control) = 1;
  Q::CaretCol(*control) = c.col;
  Q::LeftCol(*control) = c.leftCol;
  control->DrawAllRow();
  const TCaretState& caret = CaretState();
  const int areaLeft = c.inHex ? control->GetHexAreaLeft() : control->GetChrAreaLeft();
  EXPECT_TRUE(caret.Visible());
  // The offset is 3 * col, plus 1 for the second digit, minus leftCol cells in the hex area, and
  // col - leftCol in the character area. HexScrolled gives 6 + 1 - 4 = 3 cells; CharAreaScrolled
  // gives 2 - 3 = -1, one cell left of the area's unscrolled edge.
  EXPECT_EQ(caret.X, areaLeft + c.expectedX);
  EXPECT_EQ(caret.Y, H);
  EXPECT_EQ(caret.Width, W);
  EXPECT_EQ(caret.Height, H);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaintCaretTest,
    ::testing::Values(CaretCase{"HexSecondDigit", true, false, 2, 0, 7 * W},
                      CaretCase{"HexFirstDigit", true, true, 2, 0, 6 * W},
                      CaretCase{"HexScrolled", true, false, 2, 4, 3 * W},
                      CaretCase{"CharArea", false, false, 2, 0, 2 * W},
                      CaretCase{"CharAreaScrolled", false, true, 2, 3, -W}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaintTest, FocusedCaretMarksOnlyTheOtherArea) {
  MakeControl(640, 80);
  LoadCounting(64);
  Focus();
  Q::InHexArea(*control) = true;
  Q::CaretHigh(*control) = true;
  Q::CaretRow(*control) = 0;
  Q::CaretCol(*control) = 4;
  control->DrawAllRow();
  // With the focus, the caret itself shows the byte in the area being edited, and the matching
  // cell in the other area takes the caret colours. Column 4 is character cell 62 and hex cells 22
  // and 23.
  EXPECT_EQ(AttrAt(ChrCell + 4, 0), Caret());
  EXPECT_EQ(AttrAt(HexCell + 12, 0), Hex()) << "the cell under the caret keeps its colours";

  Q::InHexArea(*control) = false;
  control->DrawAllRow();
  EXPECT_EQ(AttrAt(HexCell + 12, 0), Caret());
  EXPECT_EQ(AttrAt(HexCell + 13, 0), Caret());
  EXPECT_EQ(AttrAt(HexCell + 14, 0), Hex()) << "the separator is not marked";
  EXPECT_EQ(AttrAt(ChrCell + 4, 0), Chr());
}

TEST_F(PaintTest, LosingAndRegainingTheFocusMovesTheCaretColours) {
  MakeControl(640, 80);
  LoadCounting(64);
  Q::CaretCol(*control) = 6;
  Paint();
  // Loaded, never focused: the caret byte is marked in both areas, no caret exists.
  ASSERT_TRUE(Q::InHexArea(*control));
  EXPECT_EQ(AttrAt(HexCell + 18, 0), Caret());
  EXPECT_EQ(AttrAt(ChrCell + 6, 0), Caret());
  EXPECT_FALSE(CaretState().Created);

  Focus();
  EXPECT_TRUE(Q::Focused(*control));
  EXPECT_TRUE(CaretState().Created);
  EXPECT_TRUE(CaretState().Visible());
  EXPECT_EQ(CaretState().Window, Window());
  EXPECT_EQ(AttrAt(HexCell + 18, 0), Hex());
  EXPECT_EQ(AttrAt(ChrCell + 6, 0), Caret());

  control->DrawAllRow();
  // The hide that comes with the creation is not counted in Hides, so a visible caret has one show
  // more than hides. A redraw that hid the caret without showing it again would break this.
  EXPECT_EQ(CaretState().Shows, CaretState().Hides + 1) << "every hide is matched by a show";
  EXPECT_TRUE(CaretState().Visible());

  Unfocus();
  EXPECT_FALSE(Q::Focused(*control));
  EXPECT_FALSE(CaretState().Created) << "the caret is destroyed with the focus";
  EXPECT_EQ(AttrAt(HexCell + 18, 0), Caret());
  EXPECT_EQ(AttrAt(ChrCell + 6, 0), Caret());

  Focus();
  EXPECT_EQ(AttrAt(HexCell + 18, 0), Hex());
  EXPECT_EQ(AttrAt(ChrCell + 6, 0), Caret());
}

TEST_F(PaintTest, FocusMovingToAnotherControlTakesTheCaretAlong) {
  MakeControl(640, 80);
  LoadCounting(64);
  TQuindle other(nullptr);
  other.SetClientSize(640, 80);
  other.HandleNeeded();
  other.SetVisible(true);
  static_cast<TComponent&>(other).Loaded();
  other.LoadFromBuffer("0123456789", 10);

  Focus();
  ASSERT_EQ(CaretState().Window, Window());
  other.SetFocus();

  EXPECT_FALSE(Q::Focused(*control));
  EXPECT_TRUE(Q::Focused(other));
  EXPECT_EQ(CaretState().Window, other.Handle());
  EXPECT_TRUE(CaretState().Visible());
  // A single caret serves both controls, so its position must now come from the second one: the
  // first digit of column 0 in that control's hex area.
  EXPECT_EQ(CaretState().X, other.GetHexAreaLeft());
  EXPECT_EQ(AttrAt(HexCell, 0), Caret()) << "the first control marks its caret byte in both areas";
  EXPECT_EQ(AttrAt(ChrCell, 0), Caret());
}

TEST_F(PaintTest, FocusChangesDrawInTheirOrder) {
  MakeControl(640, 80);
  LoadCounting(64);
  Paint();
  const int hexX = control->GetHexAreaLeft(), chrX = control->GetChrAreaLeft();
  using Op = std::tuple<int, std::string, TColor>;
  auto ops = [&] {
    std::vector<Op> list;
    for (const auto& op : TextOps()) list.emplace_back(op.X, op.Text, op.Back);
    return list;
  };
  // A literal would end at the zero byte and give an empty string. This is the one-character text
  // of byte 0, the byte under the caret.
  const std::string zero(1, '\0');

  backend().ClearDrawLog(Window());
  Focus();
  // The unfocused marking comes down in both areas, then the character cell is marked.
  EXPECT_EQ(ops(), (std::vector<Op>{{hexX, "00", Hex().BackColor},
                                    {chrX, " ", Chr().BackColor},
                                    {chrX, zero, Chr().BackColor},
                                    {chrX, " ", Caret().BackColor},
                                    {chrX, zero, Caret().BackColor}}));

  backend().ClearDrawLog(Window());
  // The character cell is marked before the hex cell here. It takes two texts each time, a blank
  // and then the byte, as the double-byte style draws it.
  Unfocus();
  // Both cells restored while focused, then both marked once the focus is gone.
  EXPECT_EQ(ops(), (std::vector<Op>{{hexX, "00", Hex().BackColor},
                                    {chrX, " ", Chr().BackColor},
                                    {chrX, zero, Chr().BackColor},
                                    {chrX, " ", Caret().BackColor},
                                    {chrX, zero, Caret().BackColor},
                                    {hexX, "00", Caret().BackColor}}));
}

TEST_F(PaintTest, WithoutShowCaretNoCaretOrCaretColoursAppear) {
  MakeControl(640, 80);
  LoadCounting(64);
  control->SetOptions(OptionBit(hoAllowSelect));
  Paint();
  EXPECT_EQ(AttrAt(HexCell, 0), Hex());
  EXPECT_EQ(AttrAt(ChrCell, 0), Chr());
  Focus();
  EXPECT_TRUE(CaretState().Created) << "the caret is created whatever the options";
  EXPECT_FALSE(CaretState().Visible());
  // The counter also rules out a caret that was shown for a moment and hidden again, which Visible
  // alone would not reveal.
  EXPECT_EQ(CaretState().Shows, 0);
  EXPECT_EQ(AttrAt(ChrCell, 0), Chr());
  Unfocus();
  EXPECT_FALSE(CaretState().Created);
  EXPECT_EQ(AttrAt(HexCell, 0), Hex());
}

TEST_F(PaintTest, SwitchingTheCaretOptionWhileFocusedHidesAndShowsTheCaret) {
  MakeControl(640, 80);
  LoadCounting(64);
  Focus();
  ASSERT_TRUE(CaretState().Visible());
  ASSERT_TRUE(Q::InHexArea(*control));

  control->SetOptions(OptionBit(hoAllowSelect));
  EXPECT_FALSE(CaretState().Visible()) << "no caret with the option off";
  // No paint is requested in between: SetOptions itself has to redraw the mirror cell.
  EXPECT_EQ(AttrAt(ChrCell, 0), Chr()) << "the mirror cell loses the caret colours";
  control->DrawAllRow();
  EXPECT_FALSE(CaretState().Visible());

  control->SetOptions(OptionBit(hoAllowSelect) | OptionBit(hoShowCaret));
  EXPECT_TRUE(CaretState().Visible()) << "the caret is back with the option";
  EXPECT_EQ(AttrAt(ChrCell, 0), Caret());
  control->DrawAllRow();
  EXPECT_TRUE(CaretState().Visible());
  EXPECT_EQ(CaretState().Shows, CaretState().Hides + 1);
}

TEST_F(PaintTest, CaretOptionSwitchedOnAfterFocusingWithoutItShowsTheCaret) {
  MakeControl(640, 80);
  LoadCounting(64);
  control->SetOptions(OptionBit(hoAllowSelect));
  Focus();
  ASSERT_TRUE(CaretState().Created);
  ASSERT_FALSE(CaretState().Visible());

  // Unlike the caret in the test above, this one was created with the option off and has not been
  // shown before, so the first show has to come from switching the option on.
  control->SetOptions(OptionBit(hoAllowSelect) | OptionBit(hoShowCaret));
  control->DrawAllRow();
  EXPECT_TRUE(CaretState().Visible());
  EXPECT_EQ(CaretState().X, control->GetHexAreaLeft());
}

TEST_F(PaintTest, CaretOptionSwitchedWithoutTheFocusDrawsNothing) {
  MakeControl(640, 80);
  LoadCounting(64);
  backend().ClearDrawLog(Window());
  control->SetOptions(OptionBit(hoAllowSelect));
  control->SetOptions(AllQuindleOptions);
  EXPECT_TRUE(backend().DrawLog(Window()).empty());
  EXPECT_FALSE(CaretState().Created);
}

TEST_F(PaintTest, CaretRowOutsideTheWindowDrawsNothingVisible) {
  MakeControl(640, 80);
  LoadCounting(320);
  Focus();
  // 320 bytes make 20 rows, so row 12 exists but lies below the five visible ones. Its caret
  // position is still computed, 12 * 16 = 192, outside the 80-pixel window.
  Q::CaretRow(*control) = 12;
  Q::TopRow(*control) = 0;
  control->DrawAllRow();
  for (int s = 0; s < 5; ++s)
    for (int c = 0; c < 16; ++c) EXPECT_NE(AttrAt(ChrCell + c, s), Caret()) << s << "/" << c;
  EXPECT_EQ(CaretState().Y, 12 * H);
}

// ---- caret counts ----------------------------------------------------------------------------------

// The headless backend, keeping every caret state the platform layer reports.
class TCaretLogBackend : public THeadlessBackend {
 public:
  void CaretChanged(const TCaretState& caret) override {
    Log.push_back(caret);
    THeadlessBackend::CaretChanged(caret);
  }
  std::vector<TCaretState> Log;
};

class PaintCaretCountTest : public QuindleTest {
 protected:
  void SetUp() override {
    QuindleTest::SetUp();
    SetBackend(&FLogBackend);
  }
  void TearDown() override {
    QuindleTest::TearDown();
    // FLogBackend is a member of the fixture and goes with it, so it must be uninstalled here. The
    // base tear-down runs first, with this backend still in place.
    SetBackend(nullptr);
  }
  TCaretLogBackend FLogBackend;
};

TEST_F(PaintCaretCountTest, CaretIsHiddenAsOftenAsShownBeforeItIsDestroyed) {
  MakeControl(640, 80);
  control->LoadFromBuffer("0123456789abcdefghij", 20);
  // From here the log begins with the caret's creation, which the checks on its first entry rely
  // on.
  FLogBackend.Log.clear();

  control->SetFocus();
  control->DrawAllRow();
  FLogBackend.TypeKey(*control, VK_RIGHT);
  FLogBackend.TypeKey(*control, VK_DOWN);
  control->DrawAllRow();
  FLogBackend.SetFocus(0);
  DeliverFocus(0, control->Handle());

  const std::vector<TCaretState>& log = FLogBackend.Log;
  ASSERT_GE(log.size(), 3u);
  EXPECT_TRUE(log.front().Created);
  EXPECT_EQ(log.front().HideCount, 1) << "created hidden";
  EXPECT_EQ(log.front().Width, 8);
  EXPECT_EQ(log.front().Height, 16);
  EXPECT_FALSE(log.back().Created) << "destroyed with the focus";
  // The last entry reports the destruction, so the one before it holds the final counters of the
  // living caret.
  const TCaretState& last = log[log.size() - 2];
  EXPECT_TRUE(last.Created);
  EXPECT_GT(last.Shows, 1);
  EXPECT_EQ(last.Hides, last.Shows) << "every show was taken back by a hide";
  EXPECT_EQ(last.HideCount, 1) << "hidden once more than shown: the creation's hide";
  // HideCount starts at 1, goes down with a show and up with a hide, so it may only move between 1
  // and 0. The entry for the destroyed caret is left out.
  for (size_t i = 0; i + 1 < log.size(); ++i) {
    EXPECT_GE(log[i].HideCount, 0) << "state " << i;
    EXPECT_LE(log[i].HideCount, 1) << "never hidden twice, state " << i;
  }
}

}  // namespace
