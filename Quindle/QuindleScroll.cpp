// SPDX-License-Identifier: MIT
// Window style, scroll bars and resizing: the border and bar styles of the window, the ranges,
// pages and positions of both bars, the scroll-bar actions, and the visible rows and horizontal
// position after a size change.
#include "Quindle/Quindle.h"

#include <algorithm>

namespace quindle {

namespace {

bool HasVertBar(TScrollStyle bars) { return bars == ssVertical || bars == ssBoth; }
bool HasHorzBar(TScrollStyle bars) { return bars == ssHorizontal || bars == ssBoth; }

}  // namespace

void TCustomQuindle::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.Style |= WS_TABSTOP;
  if (HasVertBar(FScrollBars)) params.Style |= WS_VSCROLL;
  if (HasHorzBar(FScrollBars)) params.Style |= WS_HSCROLL;
  // Double clicks only: no full repaint on every size change.
  params.WindowClassStyle = CS_DBLCLKS;
  if (FBorderStyle != bsSingle) return;
  if (NewStyleControls && Ctl3D) {
    params.Style &= ~WS_BORDER;
    params.ExStyle |= WS_EX_CLIENTEDGE;
  } else {
    params.Style |= WS_BORDER;
  }
}

void TCustomQuindle::SetBorderStyle(TBorderStyle style) {
  if (style == FBorderStyle) return;
  FBorderStyle = style;
  RecreateWnd();
}

void TCustomQuindle::SetScrollBars(TScrollStyle bars) {
  if (bars == FScrollBars) return;
  FScrollBars = bars;
  RecreateWnd();
  DoResize();
}

void TCustomQuindle::BarRange(TScrollKind kind, int32_t& maximum, int32_t& page) const {
  if (ComponentState() & csDesigning) {
    maximum = 1;
    page = 0;
    return;
  }
  if (kind == skVertical) {
    maximum = std::max(FRowCount - 2, 1);
    page = std::max(FVisibleRows - 1, 1);
    return;
  }
  maximum = 0;
  page = 0;
  if (FCharWidth == 0) return;
  const int32_t total = GetRowTotalWidth();
  maximum = ClientWidth() < total ? total / FCharWidth - 1 : 0;
  page = ClientWidth() / FCharWidth - 1;
}

void TCustomQuindle::UpdateVertScrollBar() {
  if (!HasVertBar(FScrollBars) || !HandleAllocated() || !Showing()) return;
  int32_t maximum = 0, page = 0;
  BarRange(skVertical, maximum, page);
  UpdateScrollMax(skVertical, maximum);
  UpdateScrollPage(skVertical, page);
}

void TCustomQuindle::UpdateHorzScrollBar() {
  if (!HasHorzBar(FScrollBars) || !HandleAllocated() || !Showing()) return;
  // The cell is not measured yet.
  if (FCharWidth == 0 && !(ComponentState() & csDesigning)) return;
  int32_t maximum = 0, page = 0;
  BarRange(skHorizontal, maximum, page);
  UpdateScrollMax(skHorizontal, maximum);
  UpdateScrollPage(skHorizontal, page);
}

// The bars live in the window: without one there is nothing to set, and asking for the handle
// here would create a window as a side effect. Inside an update bracket the change goes to the
// held copy of the bar, which its end sets once.
void TCustomQuindle::UpdateScrollMax(TScrollKind kind, int32_t maximum) {
  if (!HandleAllocated()) return;
  if (IsUpdating()) return HoldScrollMax(kind, std::max(maximum, 0));
  SetScrollRange(Handle(), kind, 0, std::max(maximum, 0), true);
}

void TCustomQuindle::UpdateScrollPage(TScrollKind kind, int32_t page) {
  if (!HandleAllocated()) return;
  if (IsUpdating()) return HoldScrollPage(kind, std::max(page, 0));
  TScrollInfo info;
  info.cbSize = 28;
  info.fMask = SIF_PAGE | SIF_DISABLENOSCROLL;
  info.nPage = static_cast<UINT>(std::max(page, 0));
  SetScrollInfo(Handle(), kind, info, true);
}

void TCustomQuindle::UpdateScrollPos(TScrollKind kind, int32_t position) {
  if (!HandleAllocated()) return;
  if (IsUpdating()) return HoldScrollPos(kind, std::max(position, 0));
  SetScrollPos(Handle(), kind, std::max(position, 0), true);
}

int32_t TCustomQuindle::DoScroll(TScrollKind kind, const TWMScroll& message) {
  TScrollInfo info;
  info.cbSize = 28;
  info.fMask = SIF_ALL;
  CurrentScrollInfo(kind, info);
  // A scroll message can reach a window without that bar; its range is still the data's, not the
  // platform's default range.
  const bool hasBar = kind == skVertical ? HasVertBar(FScrollBars) : HasHorzBar(FScrollBars);
  if (!hasBar) {
    int32_t maximum = 0, page = 0;
    BarRange(kind, maximum, page);
    info.nMin = 0;
    info.nMax = maximum;
    info.nPage = static_cast<UINT>(std::max(page, 0));
    info.nPos = kind == skVertical ? FTopRow : FLeftCol;
  }

  const int64_t minimum = info.nMin;
  const int64_t page = info.nPage;
  int64_t last = static_cast<int64_t>(info.nMax) - page + 1;  // last position showing a whole page
  // The vertical range is never shorter than one position, which a single row of data does not
  // fill: the view stops on the last row of the data.
  if (kind == skVertical) last = std::min<int64_t>(last, std::max(FRowCount - 1, 0));
  int64_t pos = info.nPos;

  switch (message.ScrollCode) {
    case SB_LINEUP:
      if (pos > minimum) pos -= 1;
      break;
    case SB_LINEDOWN:
      if (pos < last) pos += 1;
      break;
    case SB_PAGEUP:
      if (pos > minimum) pos -= page;
      break;
    case SB_PAGEDOWN:
      if (pos < last) pos += page;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // The 32-bit track position: the message's own field is 16 bits wide.
      pos = info.nTrackPos;
      break;
    case SB_TOP:
      pos = minimum;
      break;
    case SB_BOTTOM:
      if (pos < last) pos = last;
      break;
    default:
      break;
  }

  if (last < minimum)
    pos = minimum;
  else
    pos = std::clamp(pos, minimum, last);

  UpdateScrollPos(kind, static_cast<int32_t>(pos));
  return static_cast<int32_t>(pos);
}

void TCustomQuindle::WMHScroll(TWMScroll& message) {
  const int32_t pos = DoScroll(skHorizontal, message);
  if (pos == FLeftCol) return;
  FLeftCol = pos;
  DrawAllRow();
}

void TCustomQuindle::WMVScroll(TWMScroll& message) {
  const int32_t pos = DoScroll(skVertical, message);
  if (pos == FTopRow) return;
  FTopRow = pos;
  DrawAllRow();
}

void TCustomQuindle::DoResize() {
  // Nothing to lay out before the window exists and the cell is measured.
  if (!HandleAllocated() || FCharHeight == 0 || FCharWidth == 0) return;
  FVisibleRows = ClientHeight() / FCharHeight;
  // A fitted row count follows the new width; laying the rows out again does the rest.
  if (FFitBytesPerRow) {
    const int32_t fitting = FittingBytesPerRow();
    if (fitting != FBytesPerRow) return ApplyLayout(fitting);
  }
  // When the shifted row now ends inside the client area, move it right until its end reaches
  // the right edge again, or back to the left edge when the whole row fits.
  const int32_t total = GetRowTotalWidth();
  if (FLeftCol > 0 && total - FLeftCol * FCharWidth <= ClientWidth())
    FLeftCol = std::max((total - ClientWidth()) / FCharWidth, 0);
  UpdateVertScrollBar();
  UpdateHorzScrollBar();
  DoPaint();
}

void TCustomQuindle::Resize() {
  TCustomControl::Resize();
  DoResize();
}

void TCustomQuindle::AdjustSize() { TCustomControl::AdjustSize(); }

void TCustomQuindle::WMGetDlgCode(TMessage& message) {
  message.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
}

}  // namespace quindle
