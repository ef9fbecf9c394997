// SPDX-License-Identifier: MIT
// The control's core: construction and destruction, the class records, data access, the
// conversions between offsets, rows, columns and digit positions, the row geometry and hit test,
// the option rules, the notification events and the message dispatch.
#include "Quindle/Quindle.h"

#include "host/TypInfo.h"

#include <vector>

namespace quindle {

// Defined with the published property list in QuindleProperties.cpp.
const std::vector<TPropInfo>* QuindlePublishedProperties();

namespace {

TComponent* CreateQuindle(TComponent* owner) { return new TQuindle(owner); }

}  // namespace

// ---- class records -------------------------------------------------------------------------

const TClassInfo& TCustomQuindle::StaticClass() {
  static const TClassInfo info{"TCustomQuindle", &TCustomControl::StaticClass(), nullptr, nullptr};
  return info;
}

const TClassInfo& TQuindle::StaticClass() {
  static const TClassInfo info{"TQuindle", &TCustomQuindle::StaticClass(), &CreateQuindle,
                               &QuindlePublishedProperties};
  return info;
}

// ---- construction and destruction ------------------------------------------------------------

TCustomQuindle::TCustomQuindle(TComponent* owner) : TCustomControl(owner) {
  InitSearchOptions();

  TControlStyle style = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks | csFixedHeight;
  if (!NewStyleControls) style |= csFramed;
  SetControlStyle(style);

  FScrollBars = ssBoth;
  FBorderStyle = bsSingle;

  SetColor(clWindow);
  SetParentColor(false);
  SetParentFont(false);
  SetTabStop(true);
  SetWidth(195);
  SetHeight(90);

  FActsMgr = new TQuindleActsMgr(10);
  FData = new TMemoryStream;
  CancelSelection(false);

  for (TQuindleBookmark& bookmark : FBookmarks) bookmark.Assigned = false;

  FRowCount = 0;
  FTopRow = 0;
  FLeftCol = 0;
  FCaretRow = 0;
  FCaretCol = 0;
  FVisibleRows = 0;
  FInHexArea = false;
  FCaretHigh = false;
  FCtrlKPending = false;
  FCtrlQPending = false;
  FModified = false;

  FColors = new TQuindleColors(this);

  FDrawCharStyle = dcDblByteChar;
  FAddrAreaLeft = 5;
  FOptions = AllQuindleOptions;
}

TCustomQuindle::~TCustomQuindle() {
  delete FColors;
  FColors = nullptr;
  delete FActsMgr;
  FActsMgr = nullptr;
  delete FData;
  FData = nullptr;
}

// ---- data access -----------------------------------------------------------------------------

void* TCustomQuindle::GetDataAddr() const { return FData->Memory(); }

int32_t TCustomQuindle::GetDataSize() const { return static_cast<int32_t>(FData->Size()); }

bool TCustomQuindle::IsEmpty() const { return GetDataSize() == 0; }

int32_t TCustomQuindle::GetRowCount(int32_t size) const {
  return size / FBytesPerRow + (size % FBytesPerRow != 0 ? 1 : 0);
}

uint8_t* TCustomQuindle::GetRowPointer(int32_t row) const {
  return static_cast<uint8_t*>(GetDataAddr()) + static_cast<ptrdiff_t>(row) * FBytesPerRow;
}

uint8_t* TCustomQuindle::GetRowColPointer(int32_t row, int32_t col) const { return GetRowPointer(row) + col; }

int32_t TCustomQuindle::GetOffset(int32_t row, int32_t col) const { return FBytesPerRow * row + col; }

int32_t TCustomQuindle::GetOffset() const { return GetOffset(FCaretRow, FCaretCol); }

int32_t TCustomQuindle::GetOffsetForProperty() const { return GetOffset(); }

// ---- digit positions ---------------------------------------------------------------------------

int64_t TCustomQuindle::GetDLen(int32_t row, int32_t col, bool high) const {
  int64_t dlen = 0;
  PosToDLen(dlen, row, col, high);
  return dlen;
}

int64_t TCustomQuindle::GetDLen() const { return GetDLen(FCaretRow, FCaretCol, FCaretHigh); }

void TCustomQuindle::PosToDLen(int64_t& dlen, int32_t row, int32_t col, bool high) const {
  dlen = 2 * static_cast<int64_t>(GetOffset(row, col)) + 1 + (high ? 0 : 1);
}

void TCustomQuindle::DLenToPos(int32_t& row, int32_t& col, bool& high, int64_t dlen) const {
  const int32_t offset = DLenToOffset(dlen);
  row = offset / FBytesPerRow;
  col = offset % FBytesPerRow;
  high = dlen % 2 != 0;
}

int32_t TCustomQuindle::DLenToOffset(int64_t dlen) const {
  return static_cast<int32_t>(dlen > 0 ? (dlen - 1) / 2 : dlen / 2);
}

int64_t TCustomQuindle::OffsetToDLen(int32_t offset) const { return 2 * static_cast<int64_t>(offset) + 1; }

// ---- geometry ----------------------------------------------------------------------------------

int32_t TCustomQuindle::GetAddrAreaLeft() const { return FAddrAreaLeft; }

// A hidden address area takes no cells; the digits and ": " otherwise.
int32_t TCustomQuindle::GetHexAreaLeft() const {
  const int32_t addressCells = FShowAddress ? GetAddressDigits() + 2 : 0;
  return GetAddrAreaLeft() + addressCells * FCharWidth;
}

int32_t TCustomQuindle::GetChrAreaLeft() const { return GetHexAreaLeft() + 3 * FBytesPerRow * FCharWidth; }

int32_t TCustomQuindle::GetRowTotalWidth() const { return GetRowCells() * FCharWidth + 2 * FAddrAreaLeft; }

bool TCustomQuindle::XYToRowCol(int32_t& row, int32_t& col, bool& inHexArea, bool& high, int32_t x,
                                int32_t y) const {
  if (IsEmpty()) return false;

  row = -1;
  col = -1;
  // Every row is tested, so a y on the line between two rows ends in the lower one.
  for (int32_t s = 0; s < FVisibleRows; ++s)
    if (s * FCharHeight <= y && y <= (s + 1) * FCharHeight) row = s;

  const int32_t unshiftedX = x + FLeftCol * FCharWidth;
  const int32_t hexAreaLeft = GetHexAreaLeft();
  const int32_t chrAreaLeft = GetChrAreaLeft();
  for (int32_t c = 0; c < FBytesPerRow; ++c) {
    const int32_t hexLeft = hexAreaLeft + 3 * c * FCharWidth;
    if (hexLeft <= unshiftedX && unshiftedX <= hexLeft + 3 * FCharWidth) {
      col = c;
      inHexArea = true;
      high = unshiftedX <= hexLeft + FCharWidth;
      break;
    }
    if (!FShowCharacters) continue;
    const int32_t chrLeft = chrAreaLeft + c * FCharWidth;
    if (chrLeft <= unshiftedX && unshiftedX <= chrLeft + FCharWidth) {
      col = c;
      inHexArea = false;
      high = false;
      break;
    }
  }

  if (row == -1 || col == -1) return false;
  // The append position's cell is hit as a whole, on the first digit it has.
  if (FAppendAtEnd && static_cast<int64_t>(FTopRow + row) * FBytesPerRow + col == GetDataSize()) {
    high = true;
    return true;
  }
  // In 64 bits: a screen row below the last row of the largest data lies past the 32-bit range.
  return static_cast<int64_t>(FTopRow + row) * FBytesPerRow + col < GetDataSize();
}

// ---- options and events ------------------------------------------------------------------------

void TCustomQuindle::SetOptions(TQuindleOptions options) {
  if (options == FOptions) return;

  TQuindleOptions result = options;
  const TQuindleOptions editing = OptionBit(hoEditing);
  const TQuindleOptions showCaret = OptionBit(hoShowCaret);
  // Switching editing on brings the caret with it; switching the caret off ends editing.
  if ((options & editing) && !(FOptions & editing)) result |= showCaret;
  if (!(options & showCaret) && (FOptions & showCaret)) result &= static_cast<TQuindleOptions>(~(editing | showCaret));

  // While focused the system caret counts its hides: switching the caret option under a shown
  // or hidden caret would leave it visible with the option off, or hidden for good once the
  // option is back. The caret display comes down under the old options and goes up under the
  // new ones; both calls do nothing without the focus.
  const bool caretSwitched = ((result ^ FOptions) & showCaret) != 0;
  if (caretSwitched) DrawCurItem(false);
  FOptions = result;
  if (caretSwitched) DrawCurItem(true);
}

namespace {

// A handler may replace itself: the one that runs is a copy, which the replacement cannot destroy.
void Fire(const TNotifyEvent& handler, TObject* sender) {
  if (!handler) return;
  const TNotifyEvent running = handler;
  running(sender);
}

}  // namespace

void TCustomQuindle::DoOnChange() {
  Fire(FOnChange, this);
}

void TCustomQuindle::DoOnSelectionChange() { Fire(FOnSelectionChange, this); }

void TCustomQuindle::DoOnCaretMove() { Fire(FOnCaretMove, this); }

// The control keeps its own colour set for its whole life; an assigned set only lends its values.
void TCustomQuindle::SetColors(const TQuindleColors* colors) {
  if (colors == nullptr || colors == FColors) return;
  FColors->Assign(*colors);
}

// ---- messages and focus hooks ------------------------------------------------------------------

void TCustomQuindle::WndProc(TMessage& message) {
  switch (message.Msg) {
    case CM_FONTCHANGED:
      CMFontChanged(message);
      return;
    case WM_GETDLGCODE:
      WMGetDlgCode(message);
      return;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      TWMScroll scroll;
      scroll.Msg = message.Msg;
      scroll.ScrollCode = static_cast<int16_t>(message.WParam & 0xFFFF);
      scroll.Pos = static_cast<int16_t>((message.WParam >> 16) & 0xFFFF);
      scroll.ScrollBar = static_cast<HWND>(message.LParam);
      if (message.Msg == WM_HSCROLL)
        WMHScroll(scroll);
      else
        WMVScroll(scroll);
      message.Result = scroll.Result;
      return;
    }
    case WM_SETFOCUS:
      WMSetFocus(message);
      return;
    case WM_KILLFOCUS:
      WMKillFocus(message);
      return;
    default:
      TCustomControl::WndProc(message);
  }
}

void TCustomQuindle::DoEnter() { TCustomControl::DoEnter(); }

void TCustomQuindle::DoExit() { TCustomControl::DoExit(); }

}  // namespace quindle
