// SPDX-License-Identifier: MIT
// Row texts and cell colours: the hex-area and character-area text of a row, the colour set with
// its defaults, readers and writers, and the colours chosen for one cell.
#include "tests/support/QuindleFixture.h"

#include <string>
#include <vector>

using namespace quindle;

namespace {

// Checks the text and colours that a control gives for its rows of sixteen bytes, and the colour
// set behind them. The fixture makes a fresh control before each test; a test then loads bytes and
// asks for a row's text or a cell's colours. Tests of the colour set alone build one with a null
// owner and need no control. Where repainting matters, the draw log is cleared first and then read
// after a colour write.
class RowTextTest : public QuindleTest {
 protected:
  void SetUp() override {
    QuindleTest::SetUp();
    MakeControl();
  }
  // Returns a reference to the control's own set, not a copy, so a write through it can repaint
  // the control. It is valid only once SetUp has made the control.
  TQuindleColors& colors() { return *control->GetColors(); }
};

TEST_F(RowTextTest, FullRowShowsSixteenGroupsAndItsBytesUnchanged) {
  LoadCounting(16);
  EXPECT_EQ(control->GetHexAreaStr(0), "00 01 02 03 04 05 06 07-08 09 0A 0B 0C 0D 0E 0F ");
  const std::string chr = control->GetChrAreaStr(0);
  // Stops the test on a wrong length, because the loop below indexes sixteen characters.
  ASSERT_EQ(chr.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<uint8_t>(chr[i]), i);
}

TEST_F(RowTextTest, ShortLastRowIsPaddedToFullWidth) {
  // A hex cell takes three characters, two digits and a separator, so a full row has 48. Size 20
  // leaves four bytes in row 1: 4 * 3 = 12 characters, then 36 blanks. With size 8 the dash after
  // the eighth byte stays, though no ninth byte follows.
  const struct {
    int32_t size, row;
    std::string hex, chr;
  } cases[] = {
      {20, 1, "10 11 12 13 " + std::string(36, ' '), "\x10\x11\x12\x13" + std::string(12, ' ')},
      {32, 1, "10 11 12 13 14 15 16 17-18 19 1A 1B 1C 1D 1E 1F ",
       "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F"},
      {8, 0, "00 01 02 03 04 05 06 07-" + std::string(24, ' '), std::string("\0\1\2\3\4\5\6\7", 8) + std::string(8, ' ')},
      {1, 0, "00 " + std::string(45, ' '), std::string(1, '\0') + std::string(15, ' ')},
  };
  for (const auto& c : cases) {
    LoadCounting(c.size);
    EXPECT_EQ(control->GetHexAreaStr(c.row), c.hex) << "size " << c.size;
    EXPECT_EQ(control->GetChrAreaStr(c.row), c.chr) << "size " << c.size;
  }
}

TEST_F(RowTextTest, HexDigitsAreUpperCaseAndControlBytesReachTheCharacterText) {
  LoadBytes({0x00, 0x0D, 0x0A, 0xFF, 0xab, 0x7F, 0x20, 0x41});
  EXPECT_EQ(control->GetHexAreaStr(0).substr(0, 24), "00 0D 0A FF AB 7F 20 41-");
  // The explicit length 8 is needed because the first byte is zero, which would otherwise end the
  // literal at once.
  EXPECT_EQ(control->GetChrAreaStr(0).substr(0, 8), std::string("\x00\x0D\x0A\xFF\xAB\x7F\x20\x41", 8));
}

TEST_F(RowTextTest, RowsOutsideTheDataAreBlankInsteadOfReadingPastTheBuffer) {
  LoadCounting(20);
  // Twenty bytes fill row 0 and part of row 1, so row 2 is the first one without data; -1 covers
  // the lower side.
  for (int32_t row : {2, 100, -1}) {
    EXPECT_EQ(control->GetHexAreaStr(row), std::string(48, ' ')) << "row " << row;
    EXPECT_EQ(control->GetChrAreaStr(row), std::string(16, ' ')) << "row " << row;
  }
}

TEST(RowTextClassifierTest, PrintableBytesRunFrom32To126) {
  const struct {
    // The cases sit on both sides of each limit: 31 and 32, then 126 and 127.
    uint8_t byte;
    bool nonPrintable;
  } cases[] = {{0, true}, {31, true}, {32, false}, {65, false}, {126, false}, {127, true}, {128, true}, {255, true}};
  for (const auto& c : cases) EXPECT_EQ(IsNonPrintable(c.byte), c.nonPrintable) << int(c.byte);
}

TEST(RowTextColorsTest, NewSetHoldsTheTenDefaults) {
  TQuindleColors set(nullptr);
  EXPECT_EQ(set.GetAddressColor(0), 0x00FFFFFF);
  EXPECT_EQ(set.GetAddressColor(1), 0x00FF0000);
  EXPECT_EQ(set.GetHexColor(0), 0x00FFFFFF);
  EXPECT_EQ(set.GetHexColor(1), 0x00000000);
  EXPECT_EQ(set.GetCharColor(0), 0x00FFFFFF);
  EXPECT_EQ(set.GetCharColor(1), 0x00000000);
  EXPECT_EQ(set.GetCaretColor(0), 0x00FF0000);
  EXPECT_EQ(set.GetCaretColor(1), 0x00FFFFFF);
  EXPECT_EQ(set.GetSelectionColor(0), 0x00800000);
  EXPECT_EQ(set.GetSelectionColor(1), 0x00FFFFFF);
}

TEST(RowTextColorsTest, IndexZeroIsTheBackColourAndEveryOtherIndexTheForeColour) {
  // With a null owner the setters must work without a control to repaint.
  TQuindleColors set(nullptr);
  using Getter = TColor (TQuindleColors::*)(int32_t) const;
  using Setter = void (TQuindleColors::*)(int32_t, TColor);
  const struct {
    const char* name;
    Getter get;
    Setter set;
  } pairs[] = {{"address", &TQuindleColors::GetAddressColor, &TQuindleColors::SetAddressColor},
               {"hex", &TQuindleColors::GetHexColor, &TQuindleColors::SetHexColor},
               {"char", &TQuindleColors::GetCharColor, &TQuindleColors::SetCharColor},
               {"caret", &TQuindleColors::GetCaretColor, &TQuindleColors::SetCaretColor},
               {"selection", &TQuindleColors::GetSelectionColor, &TQuindleColors::SetSelectionColor}};
  // The write to index 7 must land in the fore colour, seen through index 1, and leave index 0
  // alone. One set serves all pairs, as each pair writes its own values before reading.
  for (const auto& p : pairs) {
    (set.*p.set)(0, 0x111111);
    (set.*p.set)(1, 0x222222);
    EXPECT_EQ((set.*p.get)(0), 0x111111) << p.name;
    EXPECT_EQ((set.*p.get)(1), 0x222222) << p.name;
    EXPECT_EQ((set.*p.get)(2), 0x222222) << p.name;
    EXPECT_EQ((set.*p.get)(-1), 0x222222) << p.name;
    (set.*p.set)(7, 0x333333);
    EXPECT_EQ((set.*p.get)(1), 0x333333) << p.name;
    EXPECT_EQ((set.*p.get)(0), 0x111111) << p.name;
  }
}

TEST_F(RowTextTest, EveryColourWriteRepaintsAlsoWhenTheValueStaysTheSame) {
  LoadCounting(16);
  const TColor same = colors().GetHexColor(1);
  // Loading may have drawn already, so the log is emptied to make anything found in it come from
  // the colour write.
  backend().ClearDrawLog(Window());
  colors().SetHexColor(1, same);
  EXPECT_FALSE(backend().DrawLog(Window()).empty());

  colors().SetCaretColor(0, clRed);
  EXPECT_EQ(colors().GetCaretColor(0), clRed);
  colors().SetAddressColor(1, clGreen);
  EXPECT_EQ(CellAt(0, 0).Fore, clGreen) << "the address is drawn in the new colour";
}

TEST_F(RowTextTest, ColourWritesOnAnEmptyControlDrawNothing) {
  // No data has been loaded here, which is what makes the control empty.
  backend().ClearDrawLog(Window());
  colors().SetHexColor(0, clRed);
  EXPECT_TRUE(backend().DrawLog(Window()).empty());
}

TEST_F(RowTextTest, AssignCopiesAnotherSetAndRefusesOtherClasses) {
  TQuindleColors source(nullptr);
  // Each write changes one half of a pair, sometimes back and sometimes fore, while the checks
  // below compare whole pairs.
  source.SetAddressColor(0, 1);
  source.SetHexColor(1, 2);
  source.SetCharColor(0, 3);
  source.SetCaretColor(1, 4);
  source.SetSelectionColor(0, 5);
  colors().Assign(source);
  EXPECT_EQ(Q::AddressColor(colors()), Q::AddressColor(source));
  EXPECT_EQ(Q::HexColor(colors()), Q::HexColor(source));
  EXPECT_EQ(Q::CharColor(colors()), Q::CharColor(source));
  EXPECT_EQ(Q::CaretColor(colors()), Q::CaretColor(source));
  EXPECT_EQ(Q::SelectionColor(colors()), Q::SelectionColor(source));

  TFont font;
  EXPECT_THROW(colors().Assign(font), EInvalidCast);
  // The refused call must leave the set as the earlier copy made it, so the fore colour is still
  // the 2 taken from the source.
  EXPECT_EQ(colors().GetHexColor(1), 2);
}

TEST(RowTextColorsTest, CharAttrHoldsForeThenBack) {
  // The fore colour comes first here, the reverse of the set's indices, where 0 is the back
  // colour.
  const TCharAttr a = GetCharAttr(clRed, clBlue);
  EXPECT_EQ(a.ForeColor, clRed);
  EXPECT_EQ(a.BackColor, clBlue);
}

TEST_F(RowTextTest, SelectedCellsTakeTheSelectionColoursInBothAreas) {
  LoadCounting(64);
  // Both areas have the same default colours, so different back colours are set to tell a hex
  // result from a character result.
  colors().SetHexColor(0, 0x0000AA);
  colors().SetCharColor(0, 0x00BB00);
  const TCharAttr hex = Q::HexColor(colors()), chr = Q::CharColor(colors()), sel = Q::SelectionColor(colors());
  // Both ends belong to the selection. A cell's offset is row * 16 + col, so row 1, column 4 is
  // offset 20 and selected, while row 1, column 5 is 21 and row 0, column 4 is 4, both outside.
  control->SetSelection(5, 20, false);
  const struct {
    int32_t row, col;
    bool selected;
  } cases[] = {{0, 5, true}, {1, 4, true}, {0, 4, false}, {1, 5, false}, {0, 15, true}, {1, 0, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(control->GetCharAttrByRowCol(c.row, c.col, true), c.selected ? sel : hex) << c.row << "," << c.col;
    EXPECT_EQ(control->GetCharAttrByRowCol(c.row, c.col, false), c.selected ? sel : chr) << c.row << "," << c.col;
  }
}

TEST_F(RowTextTest, WithoutASelectionTheAreaAloneChoosesTheColours) {
  LoadCounting(64);
  colors().SetHexColor(0, 0x0000AA);
  const TCharAttr hex = Q::HexColor(colors()), chr = Q::CharColor(colors());
  // The range 0 to 40 is set directly while the flag is off. Offset 3 lies inside that range, so
  // the checks fail if the range alone decides.
  Q::Selected(*control) = false;
  Q::SelStart(*control) = 0;
  Q::SelEnd(*control) = 40;
  EXPECT_EQ(control->GetCharAttrByRowCol(0, 3, true), hex);
  EXPECT_EQ(control->GetCharAttrByRowCol(0, 3, false), chr);
  // Cells past the end of the data get colours like any other.
  EXPECT_EQ(control->GetCharAttrByRowCol(10, 3, true), hex);
}

}  // namespace
