// SPDX-License-Identifier: MIT
// Update brackets: between BeginUpdate and the outermost EndUpdate the control paints nothing for
// its changes and holds its scroll-bar updates back on copies of the bars; the end sets the bars
// and repaints, once.
#include "Quindle/Quindle.h"

#include <algorithm>
#include <cstdint>
#include <exception>

namespace quindle {

namespace {

// A bar's page and position brought into its range as the platform layer does on every change:
// the page within the span, the position within min .. max - page + 1 (a page of 0 counts as 1).
void NormalizeScrollInfo(TScrollInfo& info) {
  const int64_t span = std::max<int64_t>(static_cast<int64_t>(info.nMax) - info.nMin + 1, 0);
  info.nPage = static_cast<UINT>(std::clamp<int64_t>(info.nPage, 0, span));
  const int64_t last = std::max<int64_t>(static_cast<int64_t>(info.nMax) - std::max<UINT>(info.nPage, 1) + 1, info.nMin);
  info.nPos = static_cast<int32_t>(std::clamp<int64_t>(info.nPos, info.nMin, last));
}

}  // namespace

void TCustomQuindle::BeginUpdate() { ++FUpdateCount; }

// The count drops before anything is set or drawn, so that a failing repaint still leaves the
// bracket closed and the next change paints as usual.
void TCustomQuindle::EndUpdate() {
  if (FUpdateCount == 0) throw EArgumentError("EndUpdate without a matching BeginUpdate");
  if (--FUpdateCount > 0) return;
  for (TScrollKind kind : {skVertical, skHorizontal}) {
    THeldScrollBar& bar = FHeldBars[kind];
    if (!bar.Held) continue;
    bar.Held = false;
    const TScrollInfo held = bar.Info;
    UpdateScrollMax(kind, held.nMax);
    UpdateScrollPage(kind, static_cast<int32_t>(held.nPage));
    UpdateScrollPos(kind, held.nPos);
  }
  // A layout change inside the bracket may have left the rows narrower than what is drawn.
  if (FLayoutPending) {
    FLayoutPending = false;
    if (HandleAllocated()) Invalidate();
    return;
  }
  DoPaint();
}

TScrollInfo& TCustomQuindle::HeldScrollBar(TScrollKind kind) {
  THeldScrollBar& bar = FHeldBars[kind];
  if (!bar.Held) {
    bar.Info = TScrollInfo{};
    bar.Info.fMask = SIF_ALL;
    GetScrollInfo(Handle(), kind, bar.Info);
    bar.Held = true;
  }
  return bar.Info;
}

void TCustomQuindle::HoldScrollMax(TScrollKind kind, int32_t maximum) {
  TScrollInfo& held = HeldScrollBar(kind);
  held.nMin = 0;
  held.nMax = maximum;
  NormalizeScrollInfo(held);
}

void TCustomQuindle::HoldScrollPage(TScrollKind kind, int32_t page) {
  TScrollInfo& held = HeldScrollBar(kind);
  held.nPage = static_cast<UINT>(page);
  NormalizeScrollInfo(held);
}

void TCustomQuindle::HoldScrollPos(TScrollKind kind, int32_t position) {
  TScrollInfo& held = HeldScrollBar(kind);
  held.nPos = position;
  NormalizeScrollInfo(held);
}

// The thumb a user drags stays the window's own: only the range, page and position are held.
void TCustomQuindle::CurrentScrollInfo(TScrollKind kind, TScrollInfo& info) {
  GetScrollInfo(Handle(), kind, info);
  const THeldScrollBar& bar = FHeldBars[kind];
  if (!IsUpdating() || !bar.Held) return;
  info.nMin = bar.Info.nMin;
  info.nMax = bar.Info.nMax;
  info.nPage = bar.Info.nPage;
  info.nPos = bar.Info.nPos;
}

TQuindleUpdateLock::TQuindleUpdateLock(TCustomQuindle& control)
    : FControl(control), FUncaught(std::uncaught_exceptions()) {
  FControl.BeginUpdate();
}

TQuindleUpdateLock::~TQuindleUpdateLock() noexcept(false) {
  if (std::uncaught_exceptions() <= FUncaught) {
    FControl.EndUpdate();
    return;
  }
  try {
    FControl.EndUpdate();
  } catch (...) {
  }
}

}  // namespace quindle
