// SPDX-License-Identifier: MIT
// Painting and the caret display: every visible row area by area, the four character styles,
// single byte cells, the system caret while focused and the caret colours in either case.
#include "Quindle/Quindle.h"

#include <new>

namespace quindle {

namespace {

// Runs one drawing step. Drawing only shows the state, and it runs after changes that are already
// complete: a step that finds no memory gives up and leaves the whole window to be painted again,
// instead of failing the operation that asked for it. The system caret's hide and show calls stay
// outside the steps, so that their count stays balanced.
template <class Step>
void Draw(TCustomQuindle& control, Step step) {
  try {
    step();
  } catch (const std::bad_alloc&) {
    control.Invalidate();
  } catch (const EOutOfMemory&) {
    control.Invalidate();
  }
}

constexpr char HexDigits[] = "0123456789ABCDEF";

// The colour halfway between a pair's fore and back colours.
TColor FaintColor(const TCharAttr& colors) {
  const uint32_t fore = static_cast<uint32_t>(ColorToRGB(colors.ForeColor));
  const uint32_t back = static_cast<uint32_t>(ColorToRGB(colors.BackColor));
  uint32_t mixed = 0;
  for (int shift = 0; shift < 24; shift += 8)
    mixed |= ((((fore >> shift) & 0xFF) + ((back >> shift) & 0xFF)) / 2) << shift;
  return static_cast<TColor>(mixed);
}

AnsiString ByteHex(uint8_t value) {
  AnsiString text(2, ' ');
  text[0] = HexDigits[value >> 4];
  text[1] = HexDigits[value & 0x0F];
  return text;
}

}  // namespace

// A paint cycle asked for by the window system draws what there is, even inside an update
// bracket: the window has just been cleared and has nothing else to show.
void TCustomQuindle::Paint() {
  TCustomControl::Paint();
  if (!IsEmpty()) DrawRows();
}

void TCustomQuindle::DoPaint() {
  if (IsEmpty()) return;
  DrawAllRow();
}

void TCustomQuindle::SetDrawCharStyle(TDrawCharStyle style) {
  if (style == FDrawCharStyle) return;
  FDrawCharStyle = style;
  DoPaint();
}

void TCustomQuindle::DrawText(int32_t x, int32_t y, const AnsiString& text, const TCharAttr& colors) {
  TCanvas* canvas = Canvas();
  canvas->Brush().Color = colors.BackColor;
  canvas->Font().SetColor(colors.ForeColor);
  canvas->TextOut(x - FLeftCol * FCharWidth, y, text);
}

void TCustomQuindle::DrawChars(int32_t x, int32_t y, const std::u32string& chars, const TCharAttr& colors) {
  TCanvas* canvas = Canvas();
  canvas->Brush().Color = colors.BackColor;
  canvas->Font().SetColor(colors.ForeColor);
  canvas->TextOutChars(x - FLeftCol * FCharWidth, y, chars);
}

// Inside an update bracket the rows wait for its end, which draws them all.
void TCustomQuindle::DrawAllRow() {
  if (IsUpdating()) return;
  DrawRows();
}

void TCustomQuindle::DrawRows() {
  DrawCurItemHighlight(false);
  DrawCurItem(false);
  // One row more than fits whole: the partly visible one at the bottom.
  Draw(*this, [this] {
    for (int32_t s = 0; s <= FVisibleRows; ++s) {
      if (FTopRow + s < FRowCount)
        DrawOneRow(s, FTopRow + s);
      else
        DrawSpcRow(s);
    }
  });
  DrawCurItem(true);
  DrawCurItemHighlight(true);
}

void TCustomQuindle::DrawOneRow(int32_t screenRow, int32_t row) {
  DrawAddrRow(screenRow, row);
  DrawHexRow(screenRow, row);
  DrawChrRow(screenRow, row);
}

void TCustomQuindle::DrawSpcRow(int32_t screenRow) {
  DrawText(GetAddrAreaLeft(), screenRow * FCharHeight, AnsiString(static_cast<size_t>(GetRowCells()), ' '),
           FColors->DrawnHexColor());
}

void TCustomQuindle::DrawAddrRow(int32_t screenRow, int32_t row) {
  const int32_t y = screenRow * FCharHeight;
  // The margin stays where it is when the view scrolls sideways; without the address it takes
  // the colour of the hex area that starts behind it.
  const TCharAttr addressColor = FShowAddress ? FColors->DrawnAddressColor() : FColors->DrawnHexColor();
  Canvas()->Brush().Color = addressColor.BackColor;
  Canvas()->FillRect(Rect(0, y, GetAddrAreaLeft(), y + FCharHeight));
  if (!FShowAddress) return;
  DrawText(GetAddrAreaLeft(), y, GetAddressStr(row), addressColor);
  // A bookmarked row shows the bookmark's number over its colon, in the colours swapped.
  const int32_t bookmark = FShowBookmarks ? BookmarkOnRow(row) : -1;
  if (bookmark >= 0)
    DrawText(GetAddrAreaLeft() + GetAddressDigits() * FCharWidth, y, AnsiString(1, static_cast<char>('0' + bookmark)),
             GetCharAttr(addressColor.BackColor, addressColor.ForeColor));
}

void TCustomQuindle::DrawHexRow(int32_t screenRow, int32_t row) {
  const AnsiString text = GetHexAreaStr(row);
  const int32_t y = screenRow * FCharHeight;
  const int32_t hexLeft = GetHexAreaLeft();
  for (int32_t c = 0; c < FBytesPerRow; ++c) {
    const TCharAttr colors = GetCharAttrByRowCol(row, c, true);
    const int32_t x = hexLeft + 3 * c * FCharWidth;
    // The separator after the last selected byte and after the row's last byte keeps the
    // area colours, so a selection never runs past its end.
    if (GetOffset(row, c) == FSelEnd || c == FBytesPerRow - 1) {
      DrawText(x, y, text.substr(3 * c, 2), colors);
      DrawText(hexLeft + (3 * c + 2) * FCharWidth, y, text.substr(3 * c + 2, 1), FColors->DrawnHexColor());
    } else {
      DrawText(x, y, text.substr(3 * c, 3), colors);
    }
  }
  // Without the character area the hex area's colour runs to the right edge.
  if (FShowCharacters) return;
  Canvas()->Brush().Color = FColors->DrawnHexColor().BackColor;
  Canvas()->FillRect(Rect(GetChrAreaLeft() - FLeftCol * FCharWidth, y, ClientWidth(), y + FCharHeight));
}

void TCustomQuindle::DrawChrRow(int32_t screenRow, int32_t row) {
  if (!FShowCharacters) return;
  const AnsiString text = GetChrAreaStr(row);
  const int32_t y = screenRow * FCharHeight;

  const TCharAttr charColor = FColors->DrawnCharColor();
  Canvas()->Brush().Color = charColor.BackColor;
  Canvas()->FillRect(Rect(GetChrAreaLeft() + (FBytesPerRow - FLeftCol) * FCharWidth, y, ClientWidth(), y + FCharHeight));

  const int32_t rowStart = GetOffset(row, 0);
  // A row with changed bytes goes in runs of one colour each, the selection's included.
  if (FMarkChanges && RowHasChangedByte(row)) {
    const int32_t shown = std::min<int32_t>(FBytesPerRow, GetDataSize() - rowStart);
    int32_t first = 0;
    while (first < FBytesPerRow) {
      const TCharAttr colors = first < shown ? GetCharAttrByRowCol(row, first, false) : charColor;
      int32_t end = first + 1;
      while (end < FBytesPerRow && (end < shown ? GetCharAttrByRowCol(row, end, false) : charColor) == colors) ++end;
      DrawStrForChrRow(text.substr(first, end - first), screenRow, first, colors);
      first = end;
    }
    return;
  }
  const bool touchesSelection = FSelected && rowStart <= FSelEnd && rowStart + FBytesPerRow - 1 >= FSelStart;
  if (!touchesSelection) {
    DrawStrForChrRow(text, screenRow, 0, charColor);
    return;
  }

  // Before, inside and after the selection.
  AnsiString runs[3];
  int run = 0;
  for (int32_t c = 0; c < FBytesPerRow; ++c) {
    const int32_t offset = rowStart + c;
    if (FSelStart <= offset && offset <= FSelEnd)
      run = 1;
    else if (offset > FSelEnd)
      run = 2;
    runs[run] += text[c];
  }
  const TCharAttr* colors[3] = {&charColor, &FColors->FSelectionColor, &charColor};
  int32_t firstCol = 0;
  for (int i = 0; i < 3; ++i) {
    DrawStrForChrRow(runs[i], screenRow, firstCol, *colors[i]);
    firstCol += static_cast<int32_t>(runs[i].size());
  }
}

void TCustomQuindle::DrawStrForChrRow(const AnsiString& text, int32_t screenRow, int32_t firstCol,
                                      const TCharAttr& colors) {
  if (text.empty()) return;
  const int32_t x0 = GetChrAreaLeft() + firstCol * FCharWidth;
  const int32_t y = screenRow * FCharHeight;
  const int32_t length = static_cast<int32_t>(text.size());

  switch (FDrawCharStyle) {
    case dcGeneral:
    case dcDotForSpec:
      for (int32_t i = 0; i < length; ++i) {
        char ch = text[i];
        if (FDrawCharStyle == dcDotForSpec && IsNonPrintable(static_cast<uint8_t>(ch))) ch = '.';
        DrawText(x0 + i * FCharWidth, y, AnsiString(1, ch), colors);
      }
      return;
    case dcUtf8: {
      // Each byte's cell from the data itself, which also shows a character that started on an
      // earlier row; the marks of later bytes in a colour halfway to the background.
      const int32_t row = FTopRow + screenRow;
      const auto* data = static_cast<const uint8_t*>(GetDataAddr());
      const TCharAttr faint{FaintColor(colors), colors.BackColor};
      for (int32_t i = 0; i < length; ++i) {
        const int32_t offset = GetOffset(row, firstCol + i);
        const TUtf8Cell cell = Utf8CellAt(data, GetDataSize(), offset);
        const char32_t glyph = offset < GetDataSize() ? Utf8CellGlyph(cell) : U' ';
        DrawChars(x0 + i * FCharWidth, y, std::u32string(1, glyph), cell.Kind == ukContinuation ? faint : colors);
      }
      return;
    }
    case dcDblByteChar:
      // Pairs from the text's first byte, each handed over whole so that a double-byte
      // character becomes one glyph over its two cells, blanked first in the same colours.
      for (int32_t i = 0; i < length; i += 2) {
        const AnsiString piece = text.substr(static_cast<size_t>(i), 2);
        const int32_t x = x0 + i * FCharWidth;
        DrawText(x, y, AnsiString(piece.size(), ' '), colors);
        DrawText(x, y, piece, colors);
      }
      return;
  }
}

void TCustomQuindle::DrawHexItem(int32_t screenRow, int32_t col, const TCharAttr& colors) {
  const int32_t offset = GetOffset(FTopRow + screenRow, col);
  const AnsiString text =
      offset >= 0 && offset < GetDataSize() ? ByteHex(*GetRowColPointer(FTopRow + screenRow, col)) : AnsiString(2, ' ');
  DrawText(GetHexAreaLeft() + 3 * col * FCharWidth, screenRow * FCharHeight, text, colors);
}

void TCustomQuindle::DrawChrItem(int32_t screenRow, int32_t col, const TCharAttr& colors) {
  if (!FShowCharacters) return;
  const int32_t offset = GetOffset(FTopRow + screenRow, col);
  const AnsiString text = offset >= 0 && offset < GetDataSize()
                              ? AnsiString(1, static_cast<char>(*GetRowColPointer(FTopRow + screenRow, col)))
                              : AnsiString(1, ' ');
  DrawStrForChrRow(text, screenRow, col, colors);
}

void TCustomQuindle::DrawItem(int32_t screenRow, int32_t col, const TCharAttr& hexColors, const TCharAttr& chrColors) {
  DrawHexItem(screenRow, col, hexColors);
  DrawChrItem(screenRow, col, chrColors);
}

TUtf8Neighbourhood TCustomQuindle::Utf8CellsAround(int32_t offset) const {
  TUtf8Neighbourhood cells{};
  if (FDrawCharStyle != dcUtf8) return cells;
  const auto* data = static_cast<const uint8_t*>(GetDataAddr());
  for (int32_t i = 0; i < static_cast<int32_t>(cells.size()); ++i)
    cells[i] = Utf8CellAt(data, GetDataSize(), offset - Utf8Reach + i);
  return cells;
}

// A byte typed in place repaints only its own cells, but in the UTF-8 style it may start, end or
// break a character whose glyph sits up to three cells back (perhaps on the row above) and whose
// marks follow it.
void TCustomQuindle::DrawChangedUtf8Cells(int32_t offset, const TUtf8Neighbourhood& before) {
  if (FDrawCharStyle != dcUtf8 || !FShowCharacters || IsUpdating()) return;
  const TUtf8Neighbourhood after = Utf8CellsAround(offset);
  Draw(*this, [&] {
    for (int32_t i = 0; i < static_cast<int32_t>(after.size()); ++i) {
      const int32_t at = offset - Utf8Reach + i;
      if (at == offset || at < 0 || at >= GetDataSize()) continue;
      if (after[i].Kind == before[i].Kind && after[i].Char == before[i].Char) continue;
      const int32_t row = at / FBytesPerRow, col = at % FBytesPerRow;
      const int32_t screenRow = row - FTopRow;
      if (screenRow < 0 || screenRow > FVisibleRows) continue;
      DrawChrItem(screenRow, col, GetCharAttrByRowCol(row, col, false));
    }
  });
}

void TCustomQuindle::DrawCurItem(bool show) {
  if (!FFocused || !(FOptions & OptionBit(hoShowCaret))) return;
  const int32_t s = FCaretRow - FTopRow;
  const int32_t c = FCaretCol;

  if (!show) {
    HideCaret(Handle());
    Draw(*this, [&] { DrawItem(s, c, GetCharAttrByRowCol(FCaretRow, c, true), GetCharAttrByRowCol(FCaretRow, c, false)); });
    return;
  }

  if (FInHexArea) {
    Draw(*this, [&] { DrawChrItem(s, c, FColors->FCaretColor); });
    const int32_t digit = FCaretHigh ? 0 : 1;
    SetCaretPos(GetHexAreaLeft() + (3 * c + digit - FLeftCol) * FCharWidth, s * FCharHeight);
  } else {
    Draw(*this, [&] { DrawHexItem(s, c, FColors->FCaretColor); });
    SetCaretPos(GetChrAreaLeft() + (c - FLeftCol) * FCharWidth, s * FCharHeight);
  }
  ShowCaret(Handle());
}

void TCustomQuindle::DrawCurItemHighlight(bool show) {
  if (FFocused || !(FOptions & OptionBit(hoShowCaret))) return;
  const int32_t s = FCaretRow - FTopRow;
  const int32_t c = FCaretCol;

  Draw(*this, [&] {
    if (show) {
      DrawChrItem(s, c, FColors->FCaretColor);
      DrawHexItem(s, c, FColors->FCaretColor);
      return;
    }
    DrawItem(s, c, GetCharAttrByRowCol(FCaretRow, c, true), GetCharAttrByRowCol(FCaretRow, c, false));
  });
}

void TCustomQuindle::DoCreateCaret() { CreateCaret(Handle(), nullptr, FCharWidth, FCharHeight); }

void TCustomQuindle::WMSetFocus(TMessage& message) {
  TCustomControl::WndProc(message);
  DrawCurItemHighlight(false);
  FFocused = true;
  DoCreateCaret();
  DrawCurItem(true);
}

void TCustomQuindle::WMKillFocus(TMessage& message) {
  TCustomControl::WndProc(message);
  DrawCurItem(false);
  DestroyCaret();
  FFocused = false;
  DrawCurItemHighlight(true);
}

}  // namespace quindle
