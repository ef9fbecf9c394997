// SPDX-License-Identifier: MIT
// The UTF-8 character style: how byte sequences read (valid, invalid, across rows, cut off by the
// end of the data), the row text, what the headless screen shows, the other styles unchanged by
// it, its form value, and the platform layer's fallback for code-point text.
#include "tests/support/QuindleFixture.h"

#include "host/CodePage.h"
#include "host/TypInfo.h"

#include <sstream>
#include <string>
#include <vector>

using namespace quindle;

namespace {

// Eight address digits with ": " take ten cells and sixteen hex bytes take three cells each, so 10
// + 48 = 58 and character column c is cell 58 + c.
constexpr int ChrCell = 58;  // first character-area cell of the row layout
constexpr char32_t Dot = U'.';
constexpr char32_t Mark = Utf8ContinuationMark;

// Makes cells readable in failure messages: ASCII stays as it is and everything else becomes its
// code point in hex, so {'h', 0xE9} gives "h<E9>".
std::string Show(const std::u32string& text) {
  std::string out;
  for (char32_t ch : text) {
    // The longest text for a valid code point, "<10FFFF>", needs nine bytes with its terminator.
    char buffer[12];
    std::snprintf(buffer, sizeof buffer, ch < 0x80 ? "%c" : "<%X>", static_cast<unsigned>(ch));
    out += buffer;
  }
  return out;
}

TEST(Utf8CellTest, SequencesReadAsACharacterOnTheFirstByteAndMarksOnTheRest) {
  // Each byte has one expected glyph, so both strings of a case are equally long. A rejected
  // sequence gives a dot for every one of its bytes, not one for the whole. U+0080 and U+009F are
  // well formed but are control characters, so their lead shows a dot while the second byte keeps
  // its mark.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::u32string cells;
  } cases[] = {
      {"ascii", {'A', ' ', '~'}, U"A ~"},
      {"two bytes", {0xC3, 0xA9}, {0xE9, Mark}},
      {"lowest two-byte form", {0xC2, 0xA0}, {0xA0, Mark}},
      {"three bytes", {0xE2, 0x82, 0xAC}, {0x20AC, Mark, Mark}},
      {"three bytes below the surrogates", {0xED, 0x9F, 0xBF}, {0xD7FF, Mark, Mark}},
      {"four bytes", {0xF0, 0x9F, 0x98, 0x80}, {0x1F600, Mark, Mark, Mark}},
      {"highest code point", {0xF4, 0x8F, 0xBF, 0xBF}, {0x10FFFF, Mark, Mark, Mark}},
      {"control characters", {0x00, 0x1F, 0x7F, 0xC2, 0x80, 0xC2, 0x9F}, {Dot, Dot, Dot, Dot, Mark, Dot, Mark}},
      {"stray continuation bytes", {0x80, 0xBF, 'A'}, U"..A"},
      {"continuation past the sequence", {0xC3, 0xA9, 0xA9}, {0xE9, Mark, Dot}},
      {"overlong two-byte", {0xC0, 0xAF, 0xC1, 0xBF}, U"...."},
      {"overlong three-byte", {0xE0, 0x80, 0xAF}, U"..."},
      {"overlong four-byte", {0xF0, 0x80, 0x80, 0xAF}, U"...."},
      {"surrogate", {0xED, 0xA0, 0x80}, U"..."},
      {"past U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, U"...."},
      {"no such lead", {0xF5, 0x80, 0x80, 0x80, 0xFF, 0xFE}, U"......"},
      {"lead broken off by a character", {0xE2, 0x82, 'A'}, U"..A"},
      {"lead followed by a lead", {0xC3, 0xC3, 0xA9}, {Dot, 0xE9, Mark}},
      {"cut off by the end of the data", {'A', 0xF0, 0x9F, 0x98}, U"A..."},
      {"lead as the last byte", {'A', 0xC3}, U"A."},
  };
  for (const auto& c : cases) {
    std::u32string cells;
    // Each offset is asked for on its own, with no state carried from the byte before, so a
    // continuation byte has to find its lead by looking back. For E2 82 AC the three calls give
    // U+20AC, mark, mark.
    for (int32_t i = 0; i < static_cast<int32_t>(c.bytes.size()); ++i)
      cells += Utf8CellGlyph(Utf8CellAt(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), i));
    EXPECT_EQ(Show(cells), Show(c.cells)) << c.name;
  }
}

TEST(Utf8CellTest, KindsTellContinuationsFromInvalidBytesAndOffsetsOutsideReadAsInvalid) {
  // The byte 0x82 occurs twice: at offset 1 it belongs to the sequence begun by E2, at offset 3
  // that sequence is already complete and the same value is invalid.
  const uint8_t bytes[] = {0xE2, 0x82, 0xAC, 0x82};
  const struct {
    int32_t offset;
    TUtf8CellKind kind;
    // Only a lead byte carries the code point; the other kinds leave it 0.
    char32_t ch;
  } cases[] = {{0, ukChar, 0x20AC}, {1, ukContinuation, 0}, {2, ukContinuation, 0}, {3, ukInvalid, 0},
               {-1, ukInvalid, 0},  {4, ukInvalid, 0}};
  for (const auto& c : cases) {
    const TUtf8Cell cell = Utf8CellAt(bytes, 4, c.offset);
    EXPECT_EQ(cell.Kind, c.kind) << "offset " << c.offset;
    EXPECT_EQ(cell.Char, c.ch) << "offset " << c.offset;
  }
  // Empty data may come as a null pointer, so the size must be checked before a byte is read.
  EXPECT_EQ(Utf8CellAt(nullptr, 0, 0).Kind, ukInvalid);
}

// Gives the tests a control in which rows 0 and 1 are visible up to the last character column,
// cell 73, since they read the screen there.
class Utf8StyleTest : public QuindleTest {
 protected:
  void SetUp() override {
    QuindleTest::SetUp();
    MakeControl(640, 80);
  }

  // Data whose sequence at offset `at` is `sequence`, 'a' everywhere else.
  void LoadWith(int32_t size, int32_t at, const std::vector<uint8_t>& sequence) {
    // The filler is a one-byte character, so it can neither complete nor continue the sequence
    // under test. The sequence has to fit: at + sequence.size() may not exceed size.
    std::vector<uint8_t> bytes(static_cast<size_t>(size), 'a');
    for (size_t i = 0; i < sequence.size(); ++i) bytes[static_cast<size_t>(at) + i] = sequence[i];
    LoadBytes(bytes);
  }

  // Forces a complete redraw, so that the draw log holds the operations of the whole control and
  // not just of changed cells.
  void Paint() {
    control->Invalidate();
    backend().ProcessPaints();
  }
};

TEST_F(Utf8StyleTest, ASequenceFromThePreviousRowContinuesOnTheNext) {
  const struct {
    const char* name;
    // Rows hold 16 bytes, so four bytes from offset 14 put two on row 0 (14 and 15) and two on row
    // 1 (16 and 17).
    int32_t at;
    std::vector<uint8_t> sequence;
    std::u32string row0Tail, row1Head;
  } cases[] = {
      {"four bytes from the last column", 15, {0xF0, 0x9F, 0x98, 0x80}, {0x1F600}, {Mark, Mark, Mark, 'a'}},
      {"four bytes, two on each row", 14, {0xF0, 0x9F, 0x98, 0x80}, {0x1F600, Mark}, {Mark, Mark, 'a'}},
      {"three bytes, one on the next row", 14, {0xE2, 0x82, 0xAC}, {0x20AC, Mark}, {Mark, 'a'}},
      {"a broken sequence across the rows", 15, {0xE2, 0x82, 'b'}, {Dot}, {Dot, 'b'}},
  };
  for (const auto& c : cases) {
    LoadWith(32, c.at, c.sequence);
    const std::u32string row0 = control->GetUtf8AreaStr(0), row1 = control->GetUtf8AreaStr(1);
    // Only the cells near the row boundary are compared. A tail of two cells starts at column 16 -
    // 2 = 14.
    EXPECT_EQ(Show(row0.substr(16 - c.row0Tail.size())), Show(c.row0Tail)) << c.name;
    EXPECT_EQ(Show(row1.substr(0, c.row1Head.size())), Show(c.row1Head)) << c.name;
  }
}

TEST_F(Utf8StyleTest, RowTextIsBlankPastTheDataAndOutsideTheRows) {
  LoadBytes({'h', 0xC3, 0xA9});
  // Three data bytes and 13 blanks fill the 16 columns; row text keeps its full width however
  // short the data is.
  EXPECT_EQ(Show(control->GetUtf8AreaStr(0)), Show(std::u32string{'h', 0xE9, Mark} + std::u32string(13, U' ')));
  // Row 1 lies wholly past the three bytes and row -1 before them; both give a blank row rather
  // than an empty string.
  for (int32_t row : {1, -1}) EXPECT_EQ(control->GetUtf8AreaStr(row), std::u32string(16, U' ')) << row;
}

TEST_F(Utf8StyleTest, TheScreenShowsEachCharacterOnItsFirstByteAndFaintMarksAfterIt) {
  LoadWith(32, 15, {0xE6, 0x97, 0xA5});  // U+65E5 from the end of row 0 into row 1
  control->SetDrawCharStyle(dcUtf8);
  // The lead is drawn in the plain colours of the character area, and the marks keep that back
  // colour with a weaker fore colour.
  const TCharAttr area = control->GetColors()->DrawnCharColor();
  const THeadlessPixel lead = CellAt(ChrCell + 15, 0);
  EXPECT_EQ(lead.Unicode, 0x65E5u);
  EXPECT_EQ(lead.Fore, area.ForeColor);
  for (int col : {0, 1}) {
    const THeadlessPixel mark = CellAt(ChrCell + col, 1);
    EXPECT_EQ(mark.Unicode, Mark) << col;
    EXPECT_EQ(mark.Back, area.BackColor) << col;
    // Halfway between black on white.
    EXPECT_EQ(mark.Fore, TColor(0x7F7F7F)) << col;
  }
  // The byte straight after the sequence reads as a character of its own again.
  EXPECT_EQ(CellAt(ChrCell + 2, 1).Unicode, U'a');
}

TEST_F(Utf8StyleTest, SelectionAndCaretCellsKeepTheirCharacters) {
  // Offset 4 is the lead of U+00E9, 5 its continuation and 6 a stray continuation byte, so the
  // selection of 5 and 6 starts in the middle of a character.
  LoadWith(16, 4, {0xC3, 0xA9, 0x80});
  control->SetDrawCharStyle(dcUtf8);
  control->SetSelection(5, 6, true);
  const TCharAttr sel = Q::SelectionColor(*control->GetColors());
  // The lead lies outside the selection and must not lose its character because its second byte is
  // selected.
  EXPECT_EQ(CellAt(ChrCell + 4, 0).Unicode, 0xE9u);
  EXPECT_EQ(CellAt(ChrCell + 5, 0).Unicode, Mark);
  EXPECT_EQ(CellAt(ChrCell + 5, 0).Back, sel.BackColor);
  EXPECT_EQ(CellAt(ChrCell + 6, 0).Unicode, Dot);
  EXPECT_EQ(CellAt(ChrCell + 6, 0).Back, sel.BackColor);
  EXPECT_EQ(CellAt(ChrCell + 6, 0).Fore, sel.ForeColor);

  // The caret's cell is drawn alone; it still reads its sequence from the bytes before it.
  control->SetSelection(0, 0, false);
  Focus();
  control->SetOffset(5);
  EXPECT_EQ(CellAt(ChrCell + 5, 0).Unicode, Mark);
  EXPECT_EQ(CellAt(ChrCell + 4, 0).Unicode, 0xE9u);
}

// A typed byte may start, end or break a character whose glyph lies up to three cells back, on the
// row above too, and whose marks follow it: the screen must show what a full repaint would.
TEST_F(Utf8StyleTest, TypingRedrawsEveryCellWhoseReadingChanged) {
  // With the caret at 16, typing 'b' over the last byte of E2 82 AC must turn cells 14 and 15 on
  // the row above into dots. In the other direction, E2 typed at 4 in front of 82 AC must turn
  // cells 5 and 6 from dots into marks.
  const struct {
    const char* name;
    int32_t at;
    std::vector<uint8_t> sequence;
    int32_t caret;
    // In the character area a key is the byte itself; in the hex area two keys, such as "E2", make
    // one byte.
    bool characterArea, insert;
    std::string keys;
    int32_t markAt;  // a byte away from the caret that must show a faint mark afterwards, or -1
  } cases[] = {
      {"a later byte breaks the character before it", 14, {0xE2, 0x82, 0xAC}, 16, true, false, "b", -1},
      {"the last byte breaks a character from the row above", 15, {0xF0, 0x9F, 0x98, 0x80}, 18, true, false, "b", -1},
      {"a new lead takes the next bytes as its marks", 4, {'x', 0x82, 0xAC}, 4, false, false, "E2", 6},
      {"a lead mended on the row above", 14, {0xC0, 0x82, 0xAC}, 14, false, false, "E2", 16},
      {"an inserted byte completed into a lead", 4, {0x82, 0xAC}, 4, false, true, "E2", 6},
  };
  for (const auto& c : cases) {
    LoadWith(32, c.at, c.sequence);
    control->SetDrawCharStyle(dcUtf8);
    Focus();
    control->SetInsertMode(c.insert);
    control->SetOffset(c.caret);
    // Tab moves the caret from the hex area to the character area, keeping its offset.
    if (c.characterArea) {
      DeliverKeyDown(*control, VK_TAB, 0);
      DeliverKeyUp(*control, VK_TAB, 0);
    }
    for (char key : c.keys) DeliverChar(*control, key);
    for (int row : {0, 1}) {
      // The expected text is read from the control after the edit, the shown text from the screen.
      // Calling Paint() in between would redraw everything and hide a cell that the edit failed to
      // refresh.
      const std::u32string expected = control->GetUtf8AreaStr(row);
      std::u32string shown;
      for (int col = 0; col < 16; ++col) shown += CellAt(ChrCell + col, row).Unicode;
      EXPECT_EQ(Show(shown), Show(expected)) << c.name << ", row " << row;
    }
    if (c.markAt < 0) continue;
    // Offset 16 is column 0 of row 1. The caret's own cell is avoided because its colours may
    // differ.
    const THeadlessPixel mark = CellAt(ChrCell + c.markAt % 16, c.markAt / 16);
    EXPECT_EQ(mark.Unicode, Mark) << c.name;
    EXPECT_EQ(mark.Fore, TColor(0x7F7F7F)) << c.name;
  }
}

TEST_F(Utf8StyleTest, TheOtherStylesDrawExactlyAsBeforeAfterTheUtf8Style) {
  std::vector<uint8_t> bytes;
  // 37 is odd, so the 64 values are all different; they mix control characters, ASCII and high
  // bytes (0x80, 0xA5, 0xCA, 0xEF, 0x14 and so on).
  for (int b = 0; b < 64; ++b) bytes.push_back(static_cast<uint8_t>(b * 37 + 0x80));
  LoadBytes(bytes);
  for (TDrawCharStyle style : {dcGeneral, dcDotForSpec, dcDblByteChar}) {
    control->SetDrawCharStyle(style);
    backend().ClearDrawLog(Window());
    Paint();
    // This has to be a copy, because the log is cleared and filled again before the two are
    // compared.
    const auto before = backend().DrawLog(Window());
    // The detour through UTF-8 must leave nothing behind that changes how the older style draws.
    control->SetDrawCharStyle(dcUtf8);
    control->SetDrawCharStyle(style);
    backend().ClearDrawLog(Window());
    Paint();
    const auto after = backend().DrawLog(Window());
    // The loop below indexes both logs by the size of the first, so a difference in length has to
    // stop the test here.
    ASSERT_EQ(after.size(), before.size()) << int(style);
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(after[i].Text, before[i].Text) << int(style) << " op " << i;
      // Chars stays empty because the older styles draw byte text, not code points.
      EXPECT_TRUE(after[i].Chars.empty()) << int(style) << " op " << i;
      EXPECT_EQ(after[i].Rect, before[i].Rect) << int(style) << " op " << i;
    }
  }
}

TEST_F(Utf8StyleTest, CtrlJCyclesTheThreeOlderStylesAndLeavesUtf8ForGeneral) {
  LoadCounting(16);
  control->SetDrawCharStyle(dcUtf8);
  DeliverKeyDown(*control, 'J', ssCtrl);
  // A character message goes out between key down and key up only if the key with Ctrl yields a
  // character.
  if (char c = CharacterOfKey('J', ssCtrl)) DeliverChar(*control, c);
  DeliverKeyUp(*control, 'J', ssCtrl);
  EXPECT_EQ(control->GetDrawCharStyle(), dcGeneral);
}

TEST_F(Utf8StyleTest, TheStyleSurvivesAFormRoundTripByName) {
  control->SetDrawCharStyle(dcUtf8);
  std::ostringstream out;
  WriteComponent(out, *control);
  // The form must hold the style's name, not its number.
  EXPECT_NE(out.str().find("DrawCharStyle = dcUtf8"), std::string::npos) << out.str();
  TQuindle copy(nullptr);
  std::istringstream in(out.str());
  ReadComponent(in, copy);
  EXPECT_EQ(copy.GetDrawCharStyle(), dcUtf8);
}

TEST_F(Utf8StyleTest, ABackendWithoutCodePointTextDrawsTheSystemCodePagesBytes) {
  // The system code page is shared by the whole process. It is put back before the first
  // assertion, so a failing ASSERT cannot leave it changed for later tests.
  const int saved = SystemCodePage();
  SetSystemCodePage(CP_WINDOWS_1252);
  TFontSpec font;
  font.Name = "Fixedsys";
  font.Height = -16;
  backend().ClearDrawLog(Window());
  // The qualified name bypasses virtual dispatch and runs the base class version, even where the
  // headless backend overrides it.
  backend().THostBackend::TextOutChars(Window(), 0, 0, U"A\u00E9\u20AC\u65E5", font, clBlack, clWhite);
  SetSystemCodePage(saved);
  const auto& log = backend().DrawLog(Window());
  ASSERT_EQ(log.size(), 1u);
  // In code page 1252 U+00E9 is byte E9 and U+20AC is byte 80; U+65E5 has no byte there and
  // becomes '?'.
  EXPECT_EQ(log[0].Text, "A\xE9\x80?");
}

}  // namespace
