// SPDX-License-Identifier: MIT
// The backend in force, the window geometry rule shared by the backends, and the delivery of
// input to controls as window messages in the class library's order.
#include "host/Backend.h"

#include "host/CodePage.h"
#include "host/Internal.h"
#include "host/headless/Headless.h"

#include <algorithm>

namespace quindle::host {

namespace {

// Holds the one pointer that SetBackend writes and Backend reads. As a local static it is ready on
// the first call, even one made while other files' globals are still being constructed.
THostBackend*& Installed() {
  static THostBackend* backend = nullptr;
  return backend;
}

// Puts x in the low word and y in the high word, each cut to 16 bits. Going through uint32_t keeps
// a negative y from spreading into the upper half of a 64-bit value: x = -1, y = 5 gives
// 0x0005FFFF.
intptr_t PackPoint(int x, int y) {
  return static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
}

int ButtonKey(TMouseButton button) {
  if (button == mbRight) return VK_RBUTTON;
  if (button == mbMiddle) return VK_MBUTTON;
  return VK_LBUTTON;
}

TShiftState ButtonShift(TMouseButton button) {
  if (button == mbRight) return ssRight;
  if (button == mbMiddle) return ssMiddle;
  return ssLeft;
}

UINT ButtonMessage(TMouseButton button, int step) {  // step 0 down, 1 up, 2 double click
  // The addition relies on each button's messages being numbered in the order down, up, double
  // click, as in Windows: 0x0201, 0x0202 and 0x0203 for the left button.
  const UINT base = button == mbRight ? WM_RBUTTONDOWN : button == mbMiddle ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
  return base + static_cast<UINT>(step);
}

}  // namespace

// The pointer is read anew on each call, so a newly installed backend serves the very next one,
// while a reference kept from before still names the old one.
THostBackend& Backend() {
  THostBackend* backend = Installed();
  return backend ? *backend : static_cast<THostBackend&>(Headless());
}

// Only the pointer changes: the previous backend is neither told nor destroyed, and the new one
// must outlive its time in force.
void SetBackend(THostBackend* backend) { Installed() = backend; }

void THostBackend::TextOutChars(HWND window, int x, int y, std::u32string_view chars, const TFontSpec& font,
                                TColor fore, TColor back) {
  // Each character adds exactly one byte, so byte i of the string is always character i and the
  // columns stay aligned.
  std::string bytes;
  bytes.reserve(chars.size());
  for (const char32_t ch : chars) {
    std::u16string unit;
    if (ch < 0x10000) {
      unit.push_back(static_cast<char16_t>(ch));
    } else {
      // Code points above 0xFFFF become a surrogate pair: U+1F600 leaves 0xF600 after the
      // subtraction, which gives 0xD83D and 0xDE00.
      unit.push_back(static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10)));
      unit.push_back(static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF)));
    }
    // A character the code page has only as two bytes would take two cells.
    const std::string one = UnicodeToAnsi(unit);
    bytes.push_back(one.size() == 1 ? one[0] : '?');
  }
  TextOut(window, x, y, bytes, font, fore, back);
}

TFontSpec FontSpecOf(const TFont& font) {
  TFontSpec wanted;
  wanted.Name = font.Name();
  wanted.Height = font.Height();
  wanted.Pitch = font.Pitch();
  wanted.Style = font.Style();
  wanted.Charset = font.Charset();
  return wanted;
}

TSize ClientSizeForStyle(int width, int height, uint32_t style, uint32_t exStyle) {
  // Both frames can apply together. An outer size of 200 by 100 with a border, a client edge and a
  // vertical bar has a frame of 3, so the client is 200 - 6 - 16 = 178 by 94.
  int frame = 0;
  if (style & WS_BORDER) frame += 1;
  if (exStyle & WS_EX_CLIENTEDGE) frame += 2;
  int cx = width - 2 * frame;
  int cy = height - 2 * frame;
  if (style & WS_VSCROLL) cx -= ScrollBarSize;
  if (style & WS_HSCROLL) cy -= ScrollBarSize;
  return TSize{std::max(cx, 0), std::max(cy, 0)};
}

// ---- keys --------------------------------------------------------------------------------------

void DeliverKeyDown(TWinControl& control, WORD key, TShiftState shift) {
  // The last argument carries the shift state itself, not the repeat count and scan code that
  // Windows puts there. No character follows from here; that takes a separate DeliverChar.
  control.Perform((shift & ssAlt) ? WM_SYSKEYDOWN : WM_KEYDOWN, key, static_cast<intptr_t>(shift));
}

void DeliverKeyUp(TWinControl& control, WORD key, TShiftState shift) {
  control.Perform((shift & ssAlt) ? WM_SYSKEYUP : WM_KEYUP, key, static_cast<intptr_t>(shift));
}

void DeliverChar(TWinControl& control, char character) {
  // Without the cast to uint8_t, a character above 127 would be sign-extended where char is
  // signed: 0xE9 has to arrive as 233, not as a huge value.
  control.Perform(WM_CHAR, static_cast<uint8_t>(character), 0);
}

// A US keyboard layout without Caps Lock. Alt combinations make no character; Ctrl makes the
// control characters of the letters and nothing for other keys but Backspace and Enter.
char CharacterOfKey(WORD key, TShiftState shift) {
  if (shift & ssAlt) return 0;
  const bool shifted = (shift & ssShift) != 0;
  if (shift & ssCtrl) {
    // Shift makes no difference here: C, key code 67, gives 3 with or without it.
    if (key >= 'A' && key <= 'Z') return static_cast<char>(key - 'A' + 1);
    if (key == VK_BACK) return 127;
    if (key == VK_RETURN) return 10;
    return 0;
  }
  if (key >= 'A' && key <= 'Z') return static_cast<char>(shifted ? key : key - 'A' + 'a');
  if (key >= '0' && key <= '9') {
    static const char kShiftedDigits[] = ")!@#$%^&*(";
    // The string is indexed by digit, so it starts with the character above 0: key '2' with Shift
    // picks index 2, '@'.
    return shifted ? kShiftedDigits[key - '0'] : static_cast<char>(key);
  }
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) return static_cast<char>('0' + (key - VK_NUMPAD0));
  switch (key) {
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    case VK_SPACE: return ' ';
    case 0x6A: return '*';
    case 0x6B: return '+';
    case 0x6D: return '-';
    case 0x6E: return '.';
    case 0x6F: return '/';
    case 0xBA: return shifted ? ':' : ';';
    case 0xBB: return shifted ? '+' : '=';
    case 0xBC: return shifted ? '<' : ',';
    case 0xBD: return shifted ? '_' : '-';
    case 0xBE: return shifted ? '>' : '.';
    case 0xBF: return shifted ? '?' : '/';
    case 0xC0: return shifted ? '~' : '`';
    case 0xDB: return shifted ? '{' : '[';
    case 0xDC: return shifted ? '|' : '\\';
    case 0xDD: return shifted ? '}' : ']';
    case 0xDE: return shifted ? '"' : '\'';
    default: return 0;
  }
}

// ---- mouse -------------------------------------------------------------------------------------

// A double click reaches a window whose class asks for double clicks as such; any other window
// sees a plain second press.
void DeliverMouseDown(TWinControl& control, TMouseButton button, TShiftState shift, int x, int y, bool doubleClick) {
  control.HandleNeeded();
  // Pointer and button are noted before the message goes out, so that a handler asking the backend
  // for them finds the state this press created.
  Backend().NotePointer(control.ClientToScreen(TPoint{x, y}));
  Backend().NoteButton(ButtonKey(button), true);
  const bool asDouble = doubleClick && (control.WindowParams().WindowClassStyle & CS_DBLCLKS) != 0;
  // The pressed button is added to the shift state, so callers need not include it.
  control.Perform(ButtonMessage(button, asDouble ? 2 : 0), shift | ButtonShift(button), PackPoint(x, y));
}

void DeliverMouseMove(TWinControl& control, TShiftState shift, int x, int y) {
  control.HandleNeeded();
  Backend().NotePointer(control.ClientToScreen(TPoint{x, y}));
  control.Perform(WM_MOUSEMOVE, shift, PackPoint(x, y));
}

void DeliverMouseUp(TWinControl& control, TMouseButton button, TShiftState shift, int x, int y) {
  control.HandleNeeded();
  Backend().NotePointer(control.ClientToScreen(TPoint{x, y}));
  Backend().NoteButton(ButtonKey(button), false);
  // On release the button is already noted as up and is taken out of the shift state, even if the
  // caller left it in.
  control.Perform(ButtonMessage(button, 1), shift & ~ButtonShift(button), PackPoint(x, y));
}

void DeliverMouseWheel(TWinControl& control, TShiftState shift, int wheelDelta, TPoint screenPos) {
  control.HandleNeeded();
  Backend().NotePointer(screenPos);
  // A larger movement is limited rather than wrapped: 40000 cut to 16 bits would read as -25536
  // and turn the wheel the other way.
  const int delta = std::clamp(wheelDelta, -32768, 32767);
  // The delta fills the high word and the shift state the low one; -120 becomes 0xFF88 there,
  // without sign bits above it.
  const uintptr_t wparam = (static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16) | shift;
  control.Perform(WM_MOUSEWHEEL, wparam, PackPoint(screenPos.X, screenPos.Y));
}

// ---- focus, size, scroll bars ------------------------------------------------------------------

void DeliverFocus(HWND gaining, HWND losing) {
  // The loser hears of the change before the gainer, and each is given the other's handle. The
  // gainer is looked up only after the loser's handler has run. Equal handles send nothing, and a
  // handle without a control is skipped.
  if (losing != 0 && losing != gaining)
    if (TWinControl* control = FindControl(losing)) control->Perform(WM_KILLFOCUS, gaining);
  if (gaining != 0 && gaining != losing)
    if (TWinControl* control = FindControl(gaining)) control->Perform(WM_SETFOCUS, losing);
}

void DeliverResize(TWinControl& control) {
  control.Invalidate();
  control.Perform(WM_SIZE);
}

// The thumb position goes into the bar first, where GetScrollInfo finds it with its full 32 bits;
// the message carries only its low 16 bits. Tracking ends with any code but SB_THUMBTRACK.
void DeliverScroll(TWinControl& control, int bar, int code, int trackPos) {
  const HWND window = control.Handle();
  const bool thumb = code == SB_THUMBTRACK || code == SB_THUMBPOSITION;
  if (thumb) host_internal::SetTrackPosition(window, bar, trackPos, true);
  // Only thumb codes carry a position. 70000 arrives as 4464, its low 16 bits, so a handler of
  // long ranges needs the full value from the bar.
  const uintptr_t high = thumb ? static_cast<uintptr_t>(static_cast<uint16_t>(trackPos)) << 16 : 0;
  control.Perform(bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, high | static_cast<uint16_t>(code), 0);
  if (code != SB_THUMBTRACK) {
    // Read after the message, so that the track position falls back to whatever position the
    // handler has set.
    const TScrollBarState& state = ScrollBarState(window, bar);
    if (state.Tracking) host_internal::SetTrackPosition(window, bar, state.Pos, false);
  }
}

}  // namespace quindle::host
