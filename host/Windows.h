// SPDX-License-Identifier: MIT
// System services in the Windows shape: message, key, style and scroll constants, the system
// caret, scroll bars, text metrics, pointer and time, movable global memory and clipboard
// format registration. The state each service keeps lives here; backends only show it.
#pragma once

#include "host/System.h"

#include <cstdint>

namespace quindle::host {

using HWND = uintptr_t;  // 0: no window
using HGLOBAL = void*;   // nullptr: no block
using UINT = uint32_t;
using WORD = uint16_t;
using BOOL = bool;

// Window messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_FONTCHANGED = CM_BASE + 14;  // $B00E
constexpr UINT CM_COLORCHANGED = CM_BASE + 13;

constexpr int WHEEL_DELTA = 120;

// Virtual-key codes.
constexpr WORD VK_BACK = 8;
constexpr WORD VK_TAB = 9;
constexpr WORD VK_RETURN = 13;
constexpr WORD VK_SHIFT = 16;
constexpr WORD VK_CONTROL = 17;
constexpr WORD VK_MENU = 18;
constexpr WORD VK_ESCAPE = 27;
constexpr WORD VK_SPACE = 32;
constexpr WORD VK_PRIOR = 33;
constexpr WORD VK_NEXT = 34;
constexpr WORD VK_END = 35;
constexpr WORD VK_HOME = 36;
constexpr WORD VK_LEFT = 37;
constexpr WORD VK_UP = 38;
constexpr WORD VK_RIGHT = 39;
constexpr WORD VK_DOWN = 40;
constexpr WORD VK_INSERT = 45;
constexpr WORD VK_DELETE = 46;
constexpr WORD VK_NUMPAD0 = 96;
constexpr WORD VK_F1 = 112;

// Window styles, extended styles and class styles.
constexpr uint32_t WS_TABSTOP = 0x00010000;
constexpr uint32_t WS_HSCROLL = 0x00100000;
constexpr uint32_t WS_VSCROLL = 0x00200000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr uint32_t WS_EX_CLIENTEDGE = 0x00000200;
constexpr uint32_t CS_VREDRAW = 0x0001;
constexpr uint32_t CS_HREDRAW = 0x0002;
constexpr uint32_t CS_DBLCLKS = 0x0008;

// Dialog codes.
constexpr int DLGC_WANTARROWS = 0x0001;
constexpr int DLGC_WANTTAB = 0x0002;
constexpr int DLGC_WANTALLKEYS = 0x0004;
constexpr int DLGC_WANTCHARS = 0x0080;

// Scroll bars.
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_LINEUP = 0;
constexpr int SB_LINEDOWN = 1;
constexpr int SB_PAGEUP = 2;
constexpr int SB_PAGEDOWN = 3;
constexpr int SB_THUMBPOSITION = 4;
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_TOP = 6;
constexpr int SB_BOTTOM = 7;
constexpr int SB_ENDSCROLL = 8;
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct TScrollInfo {
  UINT cbSize = 28;
  UINT fMask = 0;
  int32_t nMin = 0;
  int32_t nMax = 0;
  UINT nPage = 0;
  int32_t nPos = 0;
  int32_t nTrackPos = 0;
};

// The system caret: one for the whole system, owned by one window. It starts hidden; every
// HideCaret must be matched by a ShowCaret before it shows again.
BOOL CreateCaret(HWND window, HGLOBAL bitmap, int width, int height);
BOOL DestroyCaret();
BOOL SetCaretPos(int x, int y);
BOOL ShowCaret(HWND window);
BOOL HideCaret(HWND window);

// Scroll bars of a window (bar SB_HORZ or SB_VERT). Positions are clamped to
// min .. max - page + 1; with SIF_DISABLENOSCROLL a bar that is not needed stays shown, disabled.
BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
int SetScrollInfo(HWND window, int bar, const TScrollInfo& info, BOOL redraw);
int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
BOOL GetScrollInfo(HWND window, int bar, TScrollInfo& info);

// Text metrics of a font; only what the control reads of them.
constexpr uint8_t TMPF_FIXED_PITCH = 0x01;  // set for variable-pitch fonts
struct TTextMetric {
  int32_t tmHeight = 0;
  int32_t tmAscent = 0;
  int32_t tmDescent = 0;
  int32_t tmAveCharWidth = 0;
  int32_t tmMaxCharWidth = 0;
  uint8_t tmPitchAndFamily = 0;
  uint8_t tmCharSet = 0;
};
class TFont;
// Stands for selecting the font into a device context and asking GetTextMetricsA.
BOOL GetTextMetricsOfFont(const TFont& font, TTextMetric& metric);

// Pointer and time.
BOOL GetCursorPos(TPoint& point);
void Sleep(uint32_t milliseconds);
uint32_t GetTickCount();
// The state of a mouse button right now (VK_LBUTTON = 1, VK_RBUTTON = 2, VK_MBUTTON = 4).
constexpr int VK_LBUTTON = 1;
constexpr int VK_RBUTTON = 2;
constexpr int VK_MBUTTON = 4;
bool IsMouseButtonDown(int button);

// Movable global memory.
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);  // nullptr when the memory cannot be had
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
size_t GlobalSize(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);  // nullptr on success
int GlobalLockCount(HGLOBAL block);
int GlobalBlockCount();  // blocks allocated and not yet freed

// Clipboard formats. One name gives one identifier for the life of the process (0 on failure).
constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;
UINT RegisterClipboardFormatA(const char* name);
// The name a registered format was given ("" for an unknown identifier).
std::string GetClipboardFormatName(UINT format);

}  // namespace quindle::host
