// SPDX-License-Identifier: MIT
// Keys on the Qt backend: Qt's keys and modifiers as the layer's virtual keys and shift state,
// and the 8-bit characters a key event types in the system code page.
#include "host/qt/QtBackendImpl.h"

#include <QKeyEvent>

namespace quindle::host {

using qtbackend::Utf16OfQString;

// Turns one Qt key event into what the window posts to its control: a virtual key, a shift state
// and the typed characters. Key and characters are worked out independently, so a key may yield
// both, either or neither. The virtual key is found in stages, and the order matters: keypad
// first, then the digit row by keycode, then letters, digits and function keys by range, and last
// a table of single keys. The press handler posts the key down before the characters, one post per
// byte, while a release uses just the virtual key and the shift state.
WORD VirtualKeyOfQtKey(int key, Qt::KeyboardModifiers modifiers, quint32 scanCode) {
  if (modifiers & Qt::KeypadModifier) {
    // Qt gives keypad and main digits the same key code, so the modifier has to be tested first:
    // keypad 5 becomes VK_NUMPAD0 + 5, not '5'.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<WORD>(VK_NUMPAD0 + (key - Qt::Key_0));
    switch (key) {
      case Qt::Key_Asterisk: return 106;
      case Qt::Key_Plus: return 107;
      case Qt::Key_Minus: return 109;
      // The decimal key reports a period or a comma depending on the layout; both are the same key
      // here.
      case Qt::Key_Period: case Qt::Key_Comma: return 110;
      case Qt::Key_Slash: return 111;
      default: break;
    }
  }
  // The digit row by its X keycode: Windows names these keys by their digit on every layout.
  if (scanCode >= 10 && scanCode <= 19) return static_cast<WORD>(scanCode == 19 ? '0' : '1' + (scanCode - 10));
  // Letters go by the key Qt reports, not by keycode, so they follow the user's layout.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<WORD>('A' + (key - Qt::Key_A));
  // Reached by digits whose scan code lies outside 10 to 19, such as an event carrying scan code
  // 0.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<WORD>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<WORD>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    // The shifted digit row of a US layout, where the keycode is unknown.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    // Means the digit row here, since a keypad asterisk has already returned 106.
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Backspace: return VK_BACK;
    // Qt reports Shift+Tab as Key_Backtab; the Shift is still told by the shift state.
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Meta: return 91;
    case Qt::Key_Menu: return 93;
    // Each pair joins the plain and the shifted character of a US key, so press and release agree
    // even when Shift is let go in between.
    case Qt::Key_Semicolon: case Qt::Key_Colon: return 186;
    case Qt::Key_Equal: case Qt::Key_Plus: return 187;
    case Qt::Key_Comma: case Qt::Key_Less: return 188;
    case Qt::Key_Minus: case Qt::Key_Underscore: return 189;
    case Qt::Key_Period: case Qt::Key_Greater: return 190;
    case Qt::Key_Slash: case Qt::Key_Question: return 191;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Backslash: case Qt::Key_Bar: return 220;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 221;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 222;
    // Zero means no virtual key: no key down or key up is posted, though a press may still type
    // characters.
    default: return 0;
  }
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

std::string CharactersOfKeyEvent(const QKeyEvent& event) {
  const int key = event.key();
  const bool ctrl = (event.modifiers() & Qt::ControlModifier) != 0;
  const bool alt = (event.modifiers() & Qt::AltModifier) != 0;
  // Alt alone types nothing. Ctrl and Alt together fall through to the event's text, because AltGr
  // can arrive as that pair.
  if (alt && !ctrl) return {};
  if (ctrl && !alt) {
    // Ctrl with a letter gives codes 1 to 26: Ctrl+C is 2 + 1 = 3.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::string(1, static_cast<char>(key - Qt::Key_A + 1));
    switch (key) {
      case Qt::Key_BracketLeft: return "\x1b";
      case Qt::Key_Backslash: return "\x1c";
      case Qt::Key_BracketRight: return "\x1d";
      case Qt::Key_Return: case Qt::Key_Enter: return "\n";
      case Qt::Key_Backspace: return "\x7f";
      default: return {};
    }
  }
  // These keys are answered before the text is looked at, because the filter below would drop
  // their control characters.
  switch (key) {
    case Qt::Key_Delete: return {};
    case Qt::Key_Tab: case Qt::Key_Backtab: return "\t";
    case Qt::Key_Return: case Qt::Key_Enter: return "\r";
    case Qt::Key_Backspace: return "\b";
    case Qt::Key_Escape: return "\x1b";
    default: break;
  }
  const QString text = event.text();
  if (text.isEmpty()) return {};
  // Keys without a printable character (arrows, functions) may report private-use text.
  for (QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_PrivateUse) return {};
  // One UTF-16 character may become more than one byte in a multibyte code page, hence a string.
  return UnicodeToAnsi(Utf16OfQString(text));
}

}  // namespace quindle::host
