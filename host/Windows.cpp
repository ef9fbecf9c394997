// SPDX-License-Identifier: MIT
// The system services: the one system caret, the scroll bars of each window, text metrics,
// pointer and time, movable global memory and clipboard format registration. The state lives
// here; every change is shown through the backend.
#include "host/Windows.h"

#include "host/Backend.h"
#include "host/Faults.h"
#include "host/Graphics.h"
#include "host/Internal.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace quindle::host {

namespace {

struct TWindowEntry {
  TWinControl* Control = nullptr;
  std::array<TScrollBarState, 2> Bars;
};

std::map<HWND, TWindowEntry>& Windows() {
  static std::map<HWND, TWindowEntry> windows;
  return windows;
}

TCaretState& Caret() {
  static TCaretState caret;
  return caret;
}

void CaretChanged() { Backend().CaretChanged(Caret()); }

bool ValidBar(int bar) { return bar == SB_HORZ || bar == SB_VERT; }

int LastPosition(const TScrollBarState& s) { return s.LastReachable(); }

// Brings page and position into the range and decides whether the bar is of any use. A needless
// bar keeps its place (it stays shown) and is only disabled.
void Normalize(TScrollBarState& s) {
  const int64_t span = std::max<int64_t>(static_cast<int64_t>(s.Max) - s.Min + 1, 0);
  s.Page = static_cast<int>(std::clamp<int64_t>(s.Page, 0, span));
  s.Pos = std::clamp(s.Pos, s.Min, LastPosition(s));
  if (!s.Tracking) s.TrackPos = s.Pos;
  s.Enabled = s.Max > s.Min && static_cast<int64_t>(s.Page) < span;
}

void Report(HWND window, int bar, const TScrollBarState& s) { Backend().ScrollBarChanged(window, bar, s); }

struct TGlobalBlock {
  std::vector<uint8_t> Bytes;
  size_t Size = 0;
  int Locks = 0;
};

std::set<TGlobalBlock*>& Blocks() {
  static std::set<TGlobalBlock*> blocks;
  return blocks;
}

TGlobalBlock* BlockOf(HGLOBAL handle) {
  auto* block = static_cast<TGlobalBlock*>(handle);
  return Blocks().count(block) ? block : nullptr;
}

struct TFormatRegistry {
  std::map<std::string, UINT> Ids;  // keyed by the upper-cased name: names compare without case
  std::map<UINT, std::string> Names;
  UINT Next = 0xC000;
};

TFormatRegistry& Formats() {
  static TFormatRegistry registry;
  return registry;
}

}  // namespace

// ---- window registry -----------------------------------------------------------------------------

namespace host_internal {

void RegisterWindow(HWND window, TWinControl& control, const TCreateParams& params) {
  TWindowEntry entry;
  entry.Control = &control;
  for (int bar : {SB_HORZ, SB_VERT}) {
    TScrollBarState& s = entry.Bars[bar];
    // A window's own bars start with the range 0 to 100.
    s.Min = 0;
    s.Max = 100;
    s.Shown = (params.Style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
    Normalize(s);
  }
  Windows()[window] = entry;
}

void UnregisterWindow(HWND window) {
  Windows().erase(window);
  if (Caret().Created && Caret().Window == window) DestroyCaret();
}

TScrollBarState* ScrollBar(HWND window, int bar) {
  if (!ValidBar(bar)) return nullptr;
  auto it = Windows().find(window);
  return it == Windows().end() ? nullptr : &it->second.Bars[bar];
}

void SetTrackPosition(HWND window, int bar, int position, bool tracking) {
  TScrollBarState* s = ScrollBar(window, bar);
  if (s == nullptr) return;
  s->Tracking = tracking;
  s->TrackPos = std::clamp(position, s->Min, LastPosition(*s));
  if (!tracking) s->TrackPos = s->Pos;
  Report(window, bar, *s);
}

void ForgetWindows() {
  Windows().clear();
  Caret() = TCaretState{};
}

}  // namespace host_internal

TWinControl* FindControl(HWND window) {
  auto it = Windows().find(window);
  return it == Windows().end() ? nullptr : it->second.Control;
}

const TCaretState& CaretState() { return Caret(); }

const TScrollBarState& ScrollBarState(HWND window, int bar) {
  static const TScrollBarState none;
  const TScrollBarState* s = host_internal::ScrollBar(window, bar);
  return s ? *s : none;
}

// ---- caret ---------------------------------------------------------------------------------------

// Creating a caret replaces the one that exists, whichever window owned it.
BOOL CreateCaret(HWND window, HGLOBAL bitmap, int width, int height) {
  (void)bitmap;
  if (window == 0) return false;
  TCaretState& caret = Caret();
  caret = TCaretState{};
  caret.Window = window;
  caret.Created = true;
  caret.Width = width;
  caret.Height = height;
  caret.HideCount = 1;
  CaretChanged();
  return true;
}

BOOL DestroyCaret() {
  TCaretState& caret = Caret();
  if (!caret.Created) return false;
  caret = TCaretState{};
  CaretChanged();
  return true;
}

BOOL SetCaretPos(int x, int y) {
  TCaretState& caret = Caret();
  if (!caret.Created) return false;
  caret.X = x;
  caret.Y = y;
  CaretChanged();
  return true;
}

// Window 0 means the caret's own window; any other window than the caret's is refused.
BOOL ShowCaret(HWND window) {
  TCaretState& caret = Caret();
  if (!caret.Created || (window != 0 && window != caret.Window)) return false;
  if (caret.HideCount > 0) --caret.HideCount;
  ++caret.Shows;
  CaretChanged();
  return true;
}

BOOL HideCaret(HWND window) {
  TCaretState& caret = Caret();
  if (!caret.Created || (window != 0 && window != caret.Window)) return false;
  ++caret.HideCount;
  ++caret.Hides;
  CaretChanged();
  return true;
}

// ---- scroll bars ---------------------------------------------------------------------------------

BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw) {
  (void)redraw;
  TScrollBarState* s = host_internal::ScrollBar(window, bar);
  if (s == nullptr) return false;
  s->Min = minimum;
  s->Max = maximum;
  Normalize(*s);
  Report(window, bar, *s);
  return true;
}

int SetScrollInfo(HWND window, int bar, const TScrollInfo& info, BOOL redraw) {
  (void)redraw;
  TScrollBarState* s = host_internal::ScrollBar(window, bar);
  if (s == nullptr) return 0;
  if (info.fMask & SIF_RANGE) {
    s->Min = info.nMin;
    s->Max = info.nMax;
  }
  if (info.fMask & SIF_PAGE) s->Page = static_cast<int>(std::min<UINT>(info.nPage, 0x7FFFFFFF));
  if (info.fMask & SIF_POS) s->Pos = info.nPos;
  Normalize(*s);
  Report(window, bar, *s);
  return s->Pos;
}

int SetScrollPos(HWND window, int bar, int position, BOOL redraw) {
  (void)redraw;
  TScrollBarState* s = host_internal::ScrollBar(window, bar);
  if (s == nullptr) return 0;
  const int previous = s->Pos;
  s->Pos = position;
  Normalize(*s);
  Report(window, bar, *s);
  return previous;
}

BOOL GetScrollInfo(HWND window, int bar, TScrollInfo& info) {
  const TScrollBarState* s = host_internal::ScrollBar(window, bar);
  if (s == nullptr) return false;
  if (info.fMask & SIF_RANGE) {
    info.nMin = s->Min;
    info.nMax = s->Max;
  }
  if (info.fMask & SIF_PAGE) info.nPage = static_cast<UINT>(s->Page);
  if (info.fMask & SIF_POS) info.nPos = s->Pos;
  if (info.fMask & SIF_TRACKPOS) info.nTrackPos = s->TrackPos;
  return true;
}

// ---- text metrics --------------------------------------------------------------------------------

BOOL GetTextMetricsOfFont(const TFont& font, TTextMetric& metric) {
  const TFontInfo info = Backend().FontInfo(FontSpecOf(font));
  if (info.Height <= 0) return false;
  metric = TTextMetric{};
  metric.tmHeight = info.Height;
  metric.tmAscent = info.Ascent;
  metric.tmDescent = info.Height - info.Ascent;
  metric.tmAveCharWidth = info.AveCharWidth;
  metric.tmMaxCharWidth = info.MaxCharWidth;
  // The bit's name says the opposite of its meaning: it is set for variable-pitch fonts.
  metric.tmPitchAndFamily = info.FixedPitch ? 0 : TMPF_FIXED_PITCH;
  metric.tmCharSet = font.Charset();
  return true;
}

// ---- pointer and time ----------------------------------------------------------------------------

BOOL GetCursorPos(TPoint& point) {
  point = Backend().CursorPos();
  return true;
}

void Sleep(uint32_t milliseconds) { Backend().Sleep(milliseconds); }

uint32_t GetTickCount() { return Backend().TickCount(); }

bool IsMouseButtonDown(int button) { return Backend().ButtonDown(button); }

// ---- global memory -------------------------------------------------------------------------------

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  (void)flags;
  if (THostFaults::Trip(HostFaults().FailGlobalAlloc)) return nullptr;
  // Every allocation of the block fails as nullptr. It is entered in the table while still owned
  // here, so that a table that cannot grow frees it again.
  std::unique_ptr<TGlobalBlock> block;
  try {
    block = std::make_unique<TGlobalBlock>();
    // One byte at least, so that a lock of an empty block still gives an address.
    block->Bytes.assign(std::max<size_t>(bytes, 1), 0);
    block->Size = bytes;
    Blocks().insert(block.get());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return block.release();
}

void* GlobalLock(HGLOBAL handle) {
  TGlobalBlock* block = BlockOf(handle);
  if (block == nullptr) return nullptr;
  ++block->Locks;
  return block->Bytes.data();
}

// True while the block stays locked, as the system answers.
BOOL GlobalUnlock(HGLOBAL handle) {
  TGlobalBlock* block = BlockOf(handle);
  if (block == nullptr || block->Locks == 0) return false;
  return --block->Locks > 0;
}

size_t GlobalSize(HGLOBAL handle) {
  TGlobalBlock* block = BlockOf(handle);
  return block ? block->Size : 0;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  TGlobalBlock* block = BlockOf(handle);
  if (block == nullptr) return handle;
  Blocks().erase(block);
  delete block;
  return nullptr;
}

int GlobalLockCount(HGLOBAL handle) {
  TGlobalBlock* block = BlockOf(handle);
  return block ? block->Locks : 0;
}

int GlobalBlockCount() { return static_cast<int>(Blocks().size()); }

// ---- clipboard formats ---------------------------------------------------------------------------

UINT RegisterClipboardFormatA(const char* name) {
  if (name == nullptr || *name == '\0' || HostFaults().FailFormatRegistration) return 0;
  std::string key(name);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  TFormatRegistry& registry = Formats();
  auto it = registry.Ids.find(key);
  if (it != registry.Ids.end()) return it->second;
  if (registry.Next == 0) return 0;  // every identifier is given
  const UINT id = registry.Next;
  registry.Next = registry.Next == 0xFFFF ? 0 : registry.Next + 1;
  registry.Ids[key] = id;
  registry.Names[id] = name;
  return id;
}

std::string GetClipboardFormatName(UINT format) {
  auto it = Formats().Names.find(format);
  return it == Formats().Names.end() ? std::string() : it->second;
}

}  // namespace quindle::host
