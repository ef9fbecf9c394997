// SPDX-License-Identifier: MIT
// The headless backend: deterministic and in process. Every window surface draws at once into a
// screen model read back per pixel (character, fore and back colour) with a log of every TextOut
// and FillRect; it keeps focus, capture, a scripted pointer, buttons and clock, a process-wide
// clipboard store and a font catalogue.
#pragma once

#include "host/Backend.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace quindle::host {

// What one pixel of a surface shows. Colours are as drawn: the layer resolves system colours
// (ColorToRGB) before it draws, so a pixel holds plain 0x00BBGGRR values.
struct THeadlessPixel {
  uint8_t Char = 0;       // the byte whose character cell covers the pixel (0 after a fill)
  bool HasChar = false;   // a TextOut covered the pixel
  int CharIndex = -1;     // index of that byte within its TextOut (0 for the first)
  TColor Fore = clBlack;  // text colour of that TextOut
  TColor Back = clWhite;  // background colour (TextOut brush or fill)
  char32_t Unicode = 0;   // the character of a TextOutChars cell (0 for a TextOut byte)
  friend bool operator==(const THeadlessPixel& a, const THeadlessPixel& b) { return std::tie(a.Char, a.HasChar, a.CharIndex, a.Fore, a.Back, a.Unicode) == std::tie(b.Char, b.HasChar, b.CharIndex, b.Fore, b.Back, b.Unicode); }
  friend bool operator!=(const THeadlessPixel& a, const THeadlessPixel& b) { return !(a == b); }
};

struct THeadlessDrawOp {
  enum Kind { TextOut, FillRect } Op = TextOut;
  int X = 0;
  int Y = 0;
  TRect Rect;         // FillRect: the rectangle; TextOut: the covered cells
  std::string Text;   // TextOut only
  std::u32string Chars;  // TextOutChars only (its Op is TextOut, its Text empty)
  TColor Fore = clBlack;
  TColor Back = clWhite;
  TFontSpec Font;
};

// A font the catalogue offers. Width and height of a cell follow the requested height: the
// cell is |height| pixels high (a height of 0 asks for 16) and, for a fixed-pitch font,
// WidthRatio x |height| pixels wide, rounded; proportional fonts scale per-character widths
// (narrow i, l, wide W, M) by the same ratio. 0 takes the default ratio 0.5.
struct THeadlessFont {
  std::string Name;
  bool FixedPitch = true;
  double WidthRatio = 0;
};

class THeadlessBackend : public THostBackend {
 public:
  THeadlessBackend();
  ~THeadlessBackend() override;

  const char* Name() const override { return "headless"; }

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
  HWND GetFocus() override { return FFocus; }
  void SetCapture(HWND window) override { FCapture = window; }
  void ReleaseCapture() override { FCapture = 0; }
  HWND GetCapture() override { return FCapture; }
  TPoint CursorPos() override { return FPointer; }
  bool ButtonDown(int vkButton) override;
  void Sleep(uint32_t milliseconds) override;
  uint32_t TickCount() override { return FClock; }
  void NotePointer(TPoint screen) override { FPointer = screen; }
  void NoteButton(int vkButton, bool down) override { SetButton(vkButton, down); }
  bool ClipboardOpen() override;
  void ClipboardClose() override;
  void ClipboardEmpty() override;
  bool ClipboardSet(UINT format, const std::string& name, const std::string& bytes) override;
  bool ClipboardHas(UINT format, const std::string& name) override;
  std::optional<std::string> ClipboardGet(UINT format, const std::string& name) override;

  // ---- screen model
  THeadlessPixel Pixel(HWND window, int x, int y) const;
  // The pixel at the centre of the character cell (column, row) of a grid of cellWidth x
  // cellHeight pixels starting at (originX, 0).
  THeadlessPixel Cell(HWND window, int originX, int column, int row, int cellWidth, int cellHeight) const;
  TSize SurfaceSize(HWND window) const;
  const std::vector<THeadlessDrawOp>& DrawLog(HWND window) const;
  void ClearDrawLog(HWND window);
  int PaintCycles(HWND window) const;  // paint cycles run so far
  bool PaintPending(HWND window) const;
  // Runs every due paint cycle.
  void ProcessPaints();

  // ---- fonts
  void AddFont(const THeadlessFont& font);
  std::vector<THeadlessFont> Fonts() const;

  // ---- pointer, buttons and the clock
  void SetPointer(TPoint screen) { FPointer = screen; }
  void SetButton(int vkButton, bool down);
  // Runs action when the clock reaches atMillisecond (during a Sleep that passes it).
  void Schedule(uint32_t atMillisecond, std::function<void()> action);
  uint32_t Clock() const { return FClock; }
  void AdvanceClock(uint32_t milliseconds);
  int SleepCalls() const { return FSleepCalls; }

  // ---- clipboard store, as another program would see it
  void ClipboardReset();
  bool ClipboardIsOpen() const { return FClipboardOpen; }
  int ClipboardOpens() const { return FClipboardOpens; }
  std::map<UINT, std::string> ClipboardContents() const;
  // Puts text (UTF-16) on the clipboard as another program would.
  void PutForeignText(const std::u16string& text);

  // ---- caret and scroll bars as last shown
  const TCaretState& ShownCaret() const { return FCaret; }
  TScrollBarState ShownScrollBar(HWND window, int bar) const;

  // Another program holds the clipboard open: opening it fails until released.
  void SetClipboardLocked(bool locked) { FClipboardLocked = locked; }
  // Replaces the clipboard's content with one format, as another program would.
  void PutForeignData(UINT format, const std::string& name, const std::string& bytes);

  // ---- input as a user gives it (the pointer and the buttons follow)
  // KeyDown, the key's character (CharacterOfKey) when it makes one, then KeyUp.
  void TypeKey(TWinControl& control, WORD key, TShiftState shift = 0);
  // Each character as the keyboard would send it: KeyPress only.
  void TypeText(TWinControl& control, std::string_view text);
  // A press and a release at a client point.
  void Click(TWinControl& control, int x, int y, TShiftState shift = 0, TMouseButton button = mbLeft);
  // Press, release, the second press as a double click, release.
  void DoubleClick(TWinControl& control, int x, int y, TShiftState shift = 0);

  // Forgets every window, the clipboard, the pointer and the clock (between tests).
  void Reset();

 private:
  struct Window;
  struct ClipEntry {
    UINT Format = 0;
    std::string Name;
    std::string Bytes;
  };
  Window* Find(HWND window);
  const Window* Find(HWND window) const;

  std::map<HWND, std::unique_ptr<Window>> FWindows;
  HWND FNextHandle = 1;
  HWND FFocus = 0;
  HWND FCapture = 0;
  TPoint FPointer;
  bool FButtons[3] = {false, false, false};
  uint32_t FClock = 0;
  int FSleepCalls = 0;
  std::multimap<uint32_t, std::function<void()>> FSchedule;
  std::vector<THeadlessFont> FFonts;
  TCaretState FCaret;
  bool FClipboardOpen = false;
  int FClipboardOpens = 0;
  bool FClipboardLocked = false;
  std::map<std::string, ClipEntry> FClipboard;  // keyed by format name, or number when unnamed
};

// The headless backend of the process (installed unless a program chose another).
THeadlessBackend& Headless();

}  // namespace quindle::host
