// SPDX-License-Identifier: MIT
// The Qt 6 backend: each control window is a Qt widget with its own frame, scroll bars and a
// client area that shows a backing image. Drawing goes into that image at once and the widget
// shows it on the next pass of the event loop; fonts come from fontconfig through Qt, the caret
// blinks at the system's rate, the clipboard is the system's, and input arrives as the layer's
// virtual keys, 8-bit characters, mouse, wheel, focus and scroll-bar actions.
#pragma once

#include "host/Backend.h"

#include <QFont>
#include <QImage>
#include <Qt>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QKeyEvent;
class QScrollBar;
class QWidget;

namespace quindle::host {

// The MIME type under which a clipboard format registered by name travels between programs.
QUINDLE_QT_EXPORT std::string ClipboardMimeType(const std::string& formatName);

// The virtual-key code of a Qt key (0 when the layer has none). scanCode is the X keycode of the
// physical key where known (0 elsewhere); it tells the digit row apart when Shift changed the key.
QUINDLE_QT_EXPORT WORD VirtualKeyOfQtKey(int qtKey, Qt::KeyboardModifiers modifiers, quint32 scanCode);
// The layer's shift state of Qt modifiers and buttons.
QUINDLE_QT_EXPORT TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
// The 8-bit characters a key event makes in the system code page: Ctrl with a letter gives 1 to
// 26, Alt gives none, Delete and the keys without text give none.
QUINDLE_QT_EXPORT std::string CharactersOfKeyEvent(const QKeyEvent& event);

class QUINDLE_QT_EXPORT TQtBackend : public THostBackend {
 public:
  // Needs a QApplication. Install it with SetBackend; uninstall before destroying it.
  TQtBackend();
  ~TQtBackend() override;
  TQtBackend(const TQtBackend&) = delete;
  TQtBackend& operator=(const TQtBackend&) = delete;

  const char* Name() const override { return "qt"; }

  // ---- THostBackend
  HWND CreateWindow(TWinControl& control, const TCreateParams& params) override;
  void DestroyWindow(HWND window) override;
  void SetWindowBounds(HWND window, int x, int y, int width, int height) override;
  void SetWindowVisible(HWND window, bool visible) override;
  TSize ClientSize(HWND window) override;
  TPoint ClientOrigin(HWND window) override;
  void InvalidateWindow(HWND window) override;
  void UpdateWindow(HWND window) override;
  void TextOut(HWND window, int x, int y, std::string_view text, const TFontSpec& font, TColor fore,
               TColor back) override;
  void FillRect(HWND window, const TRect& rect, TColor color) override;
  void TextOutChars(HWND window, int x, int y, std::u32string_view chars, const TFontSpec& font, TColor fore,
                    TColor back) override;
  TFontInfo FontInfo(const TFontSpec& font) override;
  TSize TextExtent(const TFontSpec& font, std::string_view text) override;
  TColor SystemColor(int index) override;
  void CaretChanged(const TCaretState& caret) override;
  void ScrollBarChanged(HWND window, int bar, const TScrollBarState& state) override;
  void SetFocus(HWND window) override;
  HWND GetFocus() override;
  void SetCapture(HWND window) override;
  void ReleaseCapture() override;
  HWND GetCapture() override;
  TPoint CursorPos() override;
  bool ButtonDown(int vkButton) override;
  void Sleep(uint32_t milliseconds) override;
  uint32_t TickCount() override;
  bool ClipboardOpen() override;
  void ClipboardClose() override;
  void ClipboardEmpty() override;
  bool ClipboardSet(UINT format, const std::string& name, const std::string& bytes) override;
  bool ClipboardSetText(const std::string& text) override;
  bool ClipboardSetBytes(UINT format, const std::string& name, const char* data, size_t size) override;
  bool ClipboardHas(UINT format, const std::string& name) override;
  std::optional<std::string> ClipboardGet(UINT format, const std::string& name) override;
  bool ToUnicode(int codePage, std::string_view bytes, std::u16string& out) override;
  bool FromUnicode(int codePage, std::u16string_view text, std::string& out) override;

  // ---- the Qt side
  // The window's widget (frame, bars and client area), its client area, its backing image and
  // its bars; nullptr for an unknown window.
  QWidget* Widget(HWND window) const;
  QWidget* ClientWidget(HWND window) const;
  const QImage* Surface(HWND window) const;
  QScrollBar* ScrollBar(HWND window, int bar) const;
  HWND WindowOfWidget(const QWidget* widget) const;
  // Windows of this control that have no parent window are created inside host (and put into its
  // layout when it has one), also when the control recreates its window.
  void SetHostWidget(TWinControl& control, QWidget* host);

  // The Qt font a font request maps to ("Fixedsys" is the system's fixed-pitch font).
  QFont QtFont(const TFontSpec& font);
  // The families fontconfig offers whose characters all have one width.
  static std::vector<std::string> FixedPitchFamilies();

  // The caret blinks at the system's rate; with blinking off it stays shown while visible.
  void SetCaretBlinking(bool blinking);
  bool CaretShownNow() const;  // visible and in the shown phase of its blink
  int CaretBlinkInterval() const;  // milliseconds between blink phases; 0 while it does not blink

  // True while input is being delivered to a control (a close of the program should wait).
  bool Delivering() const;

  // What becomes of an exception that leaves a control's handler of Qt input (Qt's event
  // dispatch must not see it). The default writes a warning.
  std::function<void(const std::exception&)> OnException;

  // Paint cycles run so far for a window (tests and benchmarks).
  int PaintCycles(HWND window) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> FImpl;
};

}  // namespace quindle::host
