// SPDX-License-Identifier: MIT
// What one row says and in which colours each byte cell is drawn: the colour set, the hex-area
// and character-area texts of a row, and the colours of one cell.
#include "Quindle/Quindle.h"

namespace quindle {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// Index 0 is the back colour and any other index reads the fore colour. SetPairColor splits the
// same way, so a property reads back the half it wrote.
TColor PairColor(const TCharAttr& pair, int32_t index) { return index == 0 ? pair.BackColor : pair.ForeColor; }

// Every write repaints the owner, also when the value stays the same.
void SetPairColor(TCharAttr& pair, int32_t index, TColor value, TCustomQuindle* owner) {
  if (index == 0)
    pair.BackColor = value;
  else
    pair.ForeColor = value;
  // A colour set may exist without an owner; the value is then stored and nothing is painted.
  if (owner) owner->DoPaint();
}

// The defaults of the area pairs (fore, back).
constexpr TCharAttr DefaultAddressColor{clBlue, clWhite};
// Shared by the hex and character pairs. Besides being the starting value, it is what Themed
// compares with, so changing it also changes which colours a theme replaces.
constexpr TCharAttr DefaultAreaColor{clBlack, clWhite};

// A pair with each member that holds its default replaced by the theme's colour for it.
TCharAttr Themed(const TCharAttr& pair, const TCharAttr& defaults, const TCharAttr& theme) {
  // Fore and back are judged separately. An address pair of clRed on clWhite keeps its red and
  // takes only the theme's back colour. The test is by value, so a default colour that was set on
  // purpose is replaced too.
  TCharAttr drawn = pair;
  if (pair.ForeColor == defaults.ForeColor) drawn.ForeColor = theme.ForeColor;
  if (pair.BackColor == defaults.BackColor) drawn.BackColor = theme.BackColor;
  return drawn;
}

}  // namespace

// The arguments run fore, back, the reverse of the property index, where 0 is back.
TCharAttr GetCharAttr(TColor foreColor, TColor backColor) {
  TCharAttr attr;
  attr.ForeColor = foreColor;
  attr.BackColor = backColor;
  return attr;
}

// ---- the colour set ----------------------------------------------------------------------------

TQuindleColors::TQuindleColors(TCustomQuindle* owner) : FOwner(owner) {
  // The fields are filled directly, because the setters would ask the owner to paint during
  // construction.
  FAddressColor = DefaultAddressColor;
  FHexColor = DefaultAreaColor;
  FCharColor = DefaultAreaColor;
  FCaretColor = GetCharAttr(clWhite, clBlue);
  FSelectionColor = GetCharAttr(clWhite, clNavy);
}

TQuindleColors::~TQuindleColors() = default;

TColor TQuindleColors::GetAddressColor(int32_t index) const { return PairColor(FAddressColor, index); }
TColor TQuindleColors::GetHexColor(int32_t index) const { return PairColor(FHexColor, index); }
TColor TQuindleColors::GetCharColor(int32_t index) const { return PairColor(FCharColor, index); }
TColor TQuindleColors::GetCaretColor(int32_t index) const { return PairColor(FCaretColor, index); }
TColor TQuindleColors::GetSelectionColor(int32_t index) const { return PairColor(FSelectionColor, index); }

void TQuindleColors::SetAddressColor(int32_t index, TColor value) { SetPairColor(FAddressColor, index, value, FOwner); }
void TQuindleColors::SetHexColor(int32_t index, TColor value) { SetPairColor(FHexColor, index, value, FOwner); }
void TQuindleColors::SetCharColor(int32_t index, TColor value) { SetPairColor(FCharColor, index, value, FOwner); }
void TQuindleColors::SetCaretColor(int32_t index, TColor value) { SetPairColor(FCaretColor, index, value, FOwner); }
void TQuindleColors::SetSelectionColor(int32_t index, TColor value) {
  SetPairColor(FSelectionColor, index, value, FOwner);
}

void TQuindleColors::Assign(const TPersistent& source) {
  // Only another colour set can be copied here; any other source is left to the base class.
  if (!source.InheritsFrom(&TQuindleColors::StaticClass())) {
    TPersistent::Assign(source);
    return;
  }
  const auto& other = static_cast<const TQuindleColors&>(source);
  // Copying the pairs directly gives one repaint at the end instead of one per colour. The owner
  // and the theme state of this set stay as they are.
  FAddressColor = other.FAddressColor;
  FHexColor = other.FHexColor;
  FCharColor = other.FCharColor;
  FCaretColor = other.FCaretColor;
  FSelectionColor = other.FSelectionColor;
  if (FOwner) FOwner->DoPaint();
}

void TQuindleColors::SetThemeColors(const TCharAttr& address, const TCharAttr& bytes) {
  // The theme is kept beside the set colours, so the properties still report what was set. The
  // bytes pair serves both the hex and the character area.
  FThemed = true;
  FThemeAddress = address;
  FThemeBytes = bytes;
  if (FOwner) FOwner->DoPaint();
}

void TQuindleColors::ClearThemeColors() {
  // The theme pairs keep their old values, which are not read while the flag is off.
  FThemed = false;
  if (FOwner) FOwner->DoPaint();
}

// The mix is worked out on each call, so a colour changed under a theme shows at the next
// painting. Caret and selection colours have no such step and are drawn as set.
TCharAttr TQuindleColors::DrawnAddressColor() const {
  return FThemed ? Themed(FAddressColor, DefaultAddressColor, FThemeAddress) : FAddressColor;
}

TCharAttr TQuindleColors::DrawnHexColor() const {
  return FThemed ? Themed(FHexColor, DefaultAreaColor, FThemeBytes) : FHexColor;
}

TCharAttr TQuindleColors::DrawnCharColor() const {
  return FThemed ? Themed(FCharColor, DefaultAreaColor, FThemeBytes) : FCharColor;
}

// ---- row texts -----------------------------------------------------------------------------------

namespace {

// The number of bytes a row shows: a whole row, or what is left on the last row. A row outside
// the data shows none, so that no caller reads past the buffer.
int32_t ShownBytes(int32_t row, int32_t rowCount, int32_t dataSize, int32_t rowBytes) {
  if (row < 0 || row >= rowCount) return 0;
  if (row < rowCount - 1) return rowBytes;
  const int32_t rest = dataSize % rowBytes;
  return rest == 0 ? rowBytes : rest;
}

// The separator behind byte column col of a row of rowBytes: "-" between two groups of eight.
char SeparatorAfter(int32_t col, int32_t rowBytes) { return col % 8 == 7 && col != rowBytes - 1 ? '-' : ' '; }

}  // namespace

AnsiString TCustomQuindle::GetHexAreaStr(int32_t row) const {
  const int32_t shown = ShownBytes(row, FRowCount, GetDataSize(), FBytesPerRow);
  AnsiString text;
  text.reserve(static_cast<size_t>(3 * FBytesPerRow));
  const uint8_t* bytes = shown > 0 ? GetRowPointer(row) : nullptr;
  for (int32_t i = 0; i < shown; ++i) {
    text += HexDigits[bytes[i] >> 4];
    text += HexDigits[bytes[i] & 0x0F];
    text += SeparatorAfter(i, FBytesPerRow);
  }
  text.append(static_cast<size_t>(3 * (FBytesPerRow - shown)), ' ');
  return text;
}

AnsiString TCustomQuindle::GetChrAreaStr(int32_t row) const {
  const int32_t shown = ShownBytes(row, FRowCount, GetDataSize(), FBytesPerRow);
  AnsiString text;
  text.reserve(static_cast<size_t>(FBytesPerRow));
  if (shown > 0) text.assign(reinterpret_cast<const char*>(GetRowPointer(row)), static_cast<size_t>(shown));
  text.append(static_cast<size_t>(FBytesPerRow - shown), ' ');
  return text;
}

std::u32string TCustomQuindle::GetUtf8AreaStr(int32_t row) const {
  const int32_t shown = ShownBytes(row, FRowCount, GetDataSize(), FBytesPerRow);
  std::u32string text(static_cast<size_t>(FBytesPerRow), U' ');
  if (shown == 0) return text;
  const auto* data = static_cast<const uint8_t*>(GetDataAddr());
  for (int32_t c = 0; c < shown; ++c)
    text[static_cast<size_t>(c)] = Utf8CellGlyph(Utf8CellAt(data, GetDataSize(), GetOffset(row, c)));
  return text;
}

AnsiString TCustomQuindle::GetAddressStr(int32_t row) const {
  const uint64_t address = GetRowAddress(row);
  const int32_t digits = GetAddressDigits();
  AnsiString text(static_cast<size_t>(digits), '0');
  for (int32_t k = 0; k < digits; ++k) text[static_cast<size_t>(digits - 1 - k)] = HexDigits[(address >> (4 * k)) & 0x0F];
  return text + ": ";
}

TCharAttr TCustomQuindle::GetCharAttrByRowCol(int32_t row, int32_t col, bool inHexArea) const {
  const int32_t offset = GetOffset(row, col);
  // The selection wins over the change mark, and both its ends belong to it: 4 to 6 covers three
  // bytes.
  if (FSelected && FSelStart <= offset && offset <= FSelEnd) return FColors->FSelectionColor;
  const TCharAttr area = inHexArea ? FColors->DrawnHexColor() : FColors->DrawnCharColor();
  // A changed byte takes only a new fore colour and keeps the background of its area.
  if (IsByteChanged(offset)) return GetCharAttr(FChangedColor, area.BackColor);
  return area;
}

}  // namespace quindle
