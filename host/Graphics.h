// SPDX-License-Identifier: MIT
// Colours, fonts and the canvas of the platform layer.
#pragma once

#include "host/System.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quindle::host {

// 0x00BBGGRR for plain colours; a top byte of 0xFF names a system colour by its low byte.
using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

constexpr TColor SystemColor(int index) { return static_cast<TColor>(0xFF000000u | static_cast<uint32_t>(index)); }
constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);

// Resolves a system colour through the backend; plain colours pass unchanged.
TColor ColorToRGB(TColor color);

enum TFontPitch : uint8_t { fpDefault = 0, fpVariable = 1, fpFixed = 2 };
enum TFontStyle : uint8_t { fsBold = 0, fsItalic = 1, fsUnderline = 2, fsStrikeOut = 3 };
using TFontStyles = uint8_t;  // one bit per TFontStyle
using TFontCharset = uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;

// The screen resolution the font sizes are converted with.
constexpr int ScreenPixelsPerInch = 96;

// The largest font height, in pixels either way, that a form may store: a character cell of that
// size keeps every pixel computation of a window in 32 bits. MaxFontSize is the size in points
// that converts to it.
constexpr int MaxFontHeight = 32767;
constexpr int MaxFontSize = MaxFontHeight * 72 / ScreenPixelsPerInch;

// A font description. Size (points) and Height (pixels; negative means character height) are
// two views of one value: setting either recomputes the other. Every change calls OnChange.
class QUINDLE_HOST_EXPORT TFont : public TPersistent {
  HOST_CLASS(TFont)
 public:
  TFont();

  const std::string& Name() const { return FName; }
  void SetName(const std::string& name);
  int Size() const;
  void SetSize(int points);
  int Height() const { return FHeight; }
  void SetHeight(int height);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch pitch);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles style);
  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset charset);
  TColor Color() const { return FColor; }
  void SetColor(TColor color);

  // Copies every value of another TFont; one change notification when anything differed.
  void Assign(const TPersistent& source) override;
  bool SameAs(const TFont& other) const;

  std::function<void()> OnChange;

 private:
  void Changed();

  std::string FName = "MS Sans Serif";
  int FHeight = -11;
  TFontPitch FPitch = fpDefault;
  TFontStyles FStyle = 0;
  TFontCharset FCharset = DEFAULT_CHARSET;
  TColor FColor = clWindowText;
};

class QUINDLE_HOST_EXPORT TBrush {
 public:
  TColor Color = clWhite;
};

class TWinControl;

// Draws at once on the window of its control (nothing is deferred). While the control has no
// window, drawing does nothing; measuring works whenever the font exists.
class QUINDLE_HOST_EXPORT TCanvas : public TObject {
 public:
  explicit TCanvas(TWinControl* control);
  ~TCanvas() override;

  TBrush& Brush() { return FBrush; }
  TFont& Font() { return *FFont; }
  // Draws text with its top-left corner at x, y in the font and font colour, the brush colour behind it.
  void TextOut(int x, int y, const AnsiString& text);
  // The same for characters given by code point, one to a cell, whatever the system code page.
  void TextOutChars(int x, int y, const std::u32string& chars);
  // Fills the rectangle with the brush colour, right and bottom edges excluded.
  void FillRect(const TRect& rect);
  int TextWidth(const AnsiString& text);
  int TextHeight(const AnsiString& text);

 private:
  TWinControl* FControl;
  TBrush FBrush;
  std::unique_ptr<TFont> FFont;
};

}  // namespace quindle::host
