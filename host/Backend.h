// SPDX-License-Identifier: MIT
// The one interface beneath the platform layer. A backend gives windows and their surfaces,
// shows the caret and scroll bars whose state the layer keeps, owns focus, pointer, buttons,
// time, the clipboard store and the fonts. The headless backend serves tests and tools; the Qt
// backend serves real windows. Input reaches controls through the Deliver… functions below.
#pragma once

#include "host/Controls.h"
#include "host/Graphics.h"
#include "host/System.h"
#include "host/Windows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace quindle::host {

// What a font asks for, taken from a TFont.
struct TFontSpec {
  std::string Name;
  int Height = -16;  // pixels; negative: character height, positive: cell height
  TFontPitch Pitch = fpDefault;
  TFontStyles Style = 0;
  TFontCharset Charset = DEFAULT_CHARSET;
  friend bool operator==(const TFontSpec& a, const TFontSpec& b) { return std::tie(a.Name, a.Height, a.Pitch, a.Style, a.Charset) == std::tie(b.Name, b.Height, b.Pitch, b.Style, b.Charset); }
  friend bool operator!=(const TFontSpec& a, const TFontSpec& b) { return !(a == b); }
};
TFontSpec FontSpecOf(const TFont& font);

// The client size of a window of the given outer size and styles: a border (WS_BORDER) takes
// 1 pixel on each side, a client edge (WS_EX_CLIENTEDGE) 2, and each scroll bar of the style
// 16 pixels, whether the bar is needed or only shown disabled. Never negative.
constexpr int ScrollBarSize = 16;
TSize ClientSizeForStyle(int width, int height, uint32_t style, uint32_t exStyle);

// What the backend made of a font request.
struct TFontInfo {
  std::string FaceName;  // the font actually used
  int AveCharWidth = 0;
  int MaxCharWidth = 0;
  int Height = 0;  // cell height: ascent + descent
  int Ascent = 0;
  bool FixedPitch = false;
};

// The system caret as the layer keeps it.
struct TCaretState {
  HWND Window = 0;
  bool Created = false;
  int Width = 0;
  int Height = 0;
  int X = 0;
  int Y = 0;
  int HideCount = 0;  // starts at 1 when created
  int Shows = 0;      // ShowCaret calls since creation
  int Hides = 0;      // HideCaret calls since creation
  bool Visible() const { return Created && HideCount == 0; }
};

// One scroll bar as the layer keeps it.
struct TScrollBarState {
  int Min = 0;
  int Max = 0;
  int Page = 0;
  int Pos = 0;
  int TrackPos = 0;
  bool Shown = false;    // the window has this bar (its style)
  bool Enabled = false;  // false when the page makes the bar needless (kept shown)
  bool Tracking = false;
  // The largest position that still shows a whole page (a page of 0 counts as 1), never below
  // the minimum; computed wide so that extreme ranges cannot overflow.
  int LastReachable() const {
    const int64_t last = int64_t{Max} - (Page > 0 ? Page : 1) + 1;
    return last > Min ? static_cast<int>(last) : Min;
  }
};

class QUINDLE_HOST_EXPORT THostBackend {
 public:
  virtual ~THostBackend() = default;
  virtual const char* Name() const = 0;

  // Windows. The client size follows from the bounds and the styles (border, client edge, bars).
  virtual HWND CreateWindow(TWinControl& control, const TCreateParams& params) = 0;
  virtual void DestroyWindow(HWND window) = 0;
  virtual void SetWindowBounds(HWND window, int x, int y, int width, int height) = 0;
  virtual void SetWindowVisible(HWND window, bool visible) = 0;
  virtual TSize ClientSize(HWND window) = 0;
  virtual TPoint ClientOrigin(HWND window) = 0;  // screen position of the client's top left
  virtual void InvalidateWindow(HWND window) = 0;  // a paint cycle is due
  virtual void UpdateWindow(HWND window) = 0;      // run a due paint cycle now

  // Drawing goes onto the window's surface at once. Text is bytes of the system code page.
  virtual void TextOut(HWND window, int x, int y, std::string_view text, const TFontSpec& font, TColor fore,
                       TColor back) = 0;
  virtual void FillRect(HWND window, const TRect& rect, TColor color) = 0;
  // Characters given by code point, each in a cell of its own. The default draws each as its one
  // byte of the system code page, '?' for a character that has none.
  virtual void TextOutChars(HWND window, int x, int y, std::u32string_view chars, const TFontSpec& font, TColor fore,
                            TColor back);

  // Fonts and colours.
  virtual TFontInfo FontInfo(const TFontSpec& font) = 0;
  virtual TSize TextExtent(const TFontSpec& font, std::string_view text) = 0;
  virtual TColor SystemColor(int index) = 0;  // 0x00BBGGRR for system colour `index`

  // The layer's caret and scroll-bar state changed; the backend shows it.
  virtual void CaretChanged(const TCaretState& caret) = 0;
  virtual void ScrollBarChanged(HWND window, int bar, const TScrollBarState& state) = 0;

  // Focus and capture.
  virtual void SetFocus(HWND window) = 0;
  virtual HWND GetFocus() = 0;
  virtual void SetCapture(HWND window) = 0;
  virtual void ReleaseCapture() = 0;
  virtual HWND GetCapture() = 0;

  // Pointer, buttons and time, read live.
  virtual TPoint CursorPos() = 0;
  virtual bool ButtonDown(int vkButton) = 0;  // VK_LBUTTON, VK_RBUTTON, VK_MBUTTON
  virtual void Sleep(uint32_t milliseconds) = 0;
  virtual uint32_t TickCount() = 0;
  // Delivered input tells the backend what the pointer and the buttons did, for backends whose
  // pointer and buttons are not live (the headless one); live backends ignore it.
  virtual void NotePointer(TPoint screen) { (void)screen; }
  virtual void NoteButton(int vkButton, bool down) { (void)vkButton, (void)down; }

  // The clipboard store, shared with other programs where the backend has any. A format is
  // named by its identifier and, for registered formats, by its name. CF_UNICODETEXT is
  // UTF-16LE bytes. Open answers false when the clipboard cannot be opened.
  virtual bool ClipboardOpen() = 0;
  virtual void ClipboardClose() = 0;
  virtual void ClipboardEmpty() = 0;
  virtual bool ClipboardSet(UINT format, const std::string& name, const std::string& bytes) = 0;
  virtual bool ClipboardHas(UINT format, const std::string& name) = 0;
  virtual std::optional<std::string> ClipboardGet(UINT format, const std::string& name) = 0;
  // The text forms of 8-bit text in the system code page, given without a terminator. By default
  // CF_UNICODETEXT made from it and CF_TEXT with its terminator, each through ClipboardSet; a
  // backend that makes the Unicode form only when a program asks keeps the text once instead.
  virtual bool ClipboardSetText(const std::string& text);
  // A format's bytes read from where they lie, for a backend to keep without a copy of its own
  // in between; by default through ClipboardSet.
  virtual bool ClipboardSetBytes(UINT format, const std::string& name, const char* data, size_t size) {
    return ClipboardSet(format, name, std::string(data, size));
  }

  // Code pages the layer does not convert itself (double-byte ones); false when unknown.
  virtual bool ToUnicode(int codePage, std::string_view bytes, std::u16string& out) {
    (void)codePage, (void)bytes, (void)out;
    return false;
  }
  virtual bool FromUnicode(int codePage, std::u16string_view text, std::string& out) {
    (void)codePage, (void)text, (void)out;
    return false;
  }
};

// The backend in force; the headless one unless a program installed another.
THostBackend& Backend();
// Installs a backend (nullptr: back to the headless one). The caller keeps ownership.
void SetBackend(THostBackend* backend);

// Layer state that backends read.
const TCaretState& CaretState();
const TScrollBarState& ScrollBarState(HWND window, int bar);
TWinControl* FindControl(HWND window);

// Input as the class library delivers it. Keys: KeyDown, then (when the key makes one) KeyPress
// with the character, then KeyUp; Ctrl with a letter makes the characters 1 to 26. Mouse: a
// button held captures the mouse; a double click gives DblClick before its MouseDown; a wheel
// movement gives one DoMouseWheelDown or DoMouseWheelUp per WHEEL_DELTA. Coordinates are client
// pixels of the control, except the wheel's, which are screen pixels.
void DeliverKeyDown(TWinControl& control, WORD key, TShiftState shift);
void DeliverKeyUp(TWinControl& control, WORD key, TShiftState shift);
void DeliverChar(TWinControl& control, char character);
// The character a key makes with a shift state (0: none), as the keyboard layout of the layer.
char CharacterOfKey(WORD key, TShiftState shift);
void DeliverMouseDown(TWinControl& control, TMouseButton button, TShiftState shift, int x, int y, bool doubleClick);
void DeliverMouseMove(TWinControl& control, TShiftState shift, int x, int y);
void DeliverMouseUp(TWinControl& control, TMouseButton button, TShiftState shift, int x, int y);
void DeliverMouseWheel(TWinControl& control, TShiftState shift, int wheelDelta, TPoint screenPos);
void DeliverFocus(HWND gaining, HWND losing);
void DeliverResize(TWinControl& control);
// A user action on a scroll bar; trackPos is the thumb position for SB_THUMBTRACK/SB_THUMBPOSITION.
void DeliverScroll(TWinControl& control, int bar, int code, int trackPos);

}  // namespace quindle::host
