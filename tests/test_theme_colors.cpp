// SPDX-License-Identifier: MIT
// Theme colours of the colour set: while a host gives them, the address, hex and character
// colours that are at their defaults are drawn in the theme's colours, a colour the host set is
// drawn as set, and the stored colours (what forms keep) never change.
#include "tests/support/QuindleFixture.h"

using namespace quindle;

namespace {

constexpr int AddressCell = 0;  // first address cell of the row layout
constexpr int HexCell = 10;     // first hex-area cell
constexpr int ChrCell = 58;     // first character-area cell

constexpr TCharAttr DarkAddress{0x00FFC0, 0x202020};
constexpr TCharAttr DarkBytes{0xE0E0E0, 0x202020};

class ThemeColorsTest : public QuindleTest {
 protected:
  void SetUp() override {
    QuindleTest::SetUp();
    MakeControl();
    LoadCounting(64);
  }
  TQuindleColors& colors() { return *control->GetColors(); }
  void Paint() {
    control->Invalidate();
    backend().ProcessPaints();
  }
  TCharAttr AttrAt(int column, int screenRow) const {
    const THeadlessPixel p = CellAt(column, screenRow);
    return GetCharAttr(p.Fore, p.Back);
  }
};

TEST_F(ThemeColorsTest, WithoutAThemeEveryAreaIsDrawnInItsStoredColours) {
  Paint();
  EXPECT_EQ(AttrAt(AddressCell, 1), GetCharAttr(clBlue, clWhite));
  EXPECT_EQ(AttrAt(HexCell, 1), GetCharAttr(clBlack, clWhite));
  EXPECT_EQ(AttrAt(ChrCell, 1), GetCharAttr(clBlack, clWhite));
}

TEST_F(ThemeColorsTest, TheDefaultColoursAreDrawnInTheThemeAndTheStoredOnesStay) {
  colors().SetThemeColors(DarkAddress, DarkBytes);
  Paint();
  EXPECT_EQ(AttrAt(AddressCell, 1), DarkAddress);
  EXPECT_EQ(AttrAt(HexCell, 1), DarkBytes);
  EXPECT_EQ(AttrAt(ChrCell, 1), DarkBytes);
  EXPECT_EQ(control->GetCharAttrByRowCol(1, 0, true), DarkBytes);
  EXPECT_EQ(colors().GetHexColor(0), clWhite);
  EXPECT_EQ(colors().GetAddressColor(1), clBlue);
}

TEST_F(ThemeColorsTest, AColourTheHostSetWinsOverTheThemeMemberByMember) {
  colors().SetThemeColors(DarkAddress, DarkBytes);
  colors().SetHexColor(0, clYellow);    // back
  colors().SetCharColor(1, clRed);      // fore
  colors().SetAddressColor(1, clLime);  // fore
  Paint();
  EXPECT_EQ(AttrAt(HexCell, 1), GetCharAttr(DarkBytes.ForeColor, clYellow));
  EXPECT_EQ(AttrAt(ChrCell, 1), GetCharAttr(clRed, DarkBytes.BackColor));
  EXPECT_EQ(AttrAt(AddressCell, 1), GetCharAttr(clLime, DarkAddress.BackColor));
  // Back at its default, the colour follows the theme again.
  colors().SetHexColor(0, clWhite);
  Paint();
  EXPECT_EQ(AttrAt(HexCell, 1), DarkBytes);
}

TEST_F(ThemeColorsTest, TheCaretAndTheSelectionKeepTheirOwnColours) {
  colors().SetThemeColors(DarkAddress, DarkBytes);
  control->SetSelection(16, 18, true);
  Paint();
  EXPECT_EQ(AttrAt(HexCell, 1), GetCharAttr(clWhite, clNavy));
  EXPECT_EQ(control->GetCharAttrByRowCol(1, 0, false), GetCharAttr(clWhite, clNavy));
}

TEST_F(ThemeColorsTest, ClearingTheThemeDrawsTheStoredColoursAndAssignDoesNotCopyIt) {
  colors().SetThemeColors(DarkAddress, DarkBytes);
  TQuindle other(nullptr);
  other.GetColors()->Assign(colors());
  EXPECT_EQ(other.GetColors()->DrawnHexColor(), GetCharAttr(clBlack, clWhite));
  colors().ClearThemeColors();
  Paint();
  EXPECT_EQ(AttrAt(HexCell, 1), GetCharAttr(clBlack, clWhite));
  EXPECT_EQ(AttrAt(AddressCell, 1), GetCharAttr(clBlue, clWhite));
}

}  // namespace
