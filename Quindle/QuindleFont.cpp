// SPDX-License-Identifier: MIT
// The control's font and its character cell: the default fixed-pitch font given after loading
// from a form, the measurement of the cell, the re-measurement on every font change and the
// refusal of fonts whose characters differ in width.
#include "Quindle/Quindle.h"

#include <memory>
#include <string>

namespace quindle {

TFont* TCustomQuindle::GetFont() const { return Font(); }

void TCustomQuindle::SetFont(TFont* font) {
  if (font == nullptr) return;
  // The cell of a taller font would overflow the pixel arithmetic of the rows.
  if (font->Height() > MaxFontHeight || font->Height() < -MaxFontHeight)
    throw EArgumentError("Font height " + std::to_string(font->Height()) + " is out of range (-" +
                         std::to_string(MaxFontHeight) + ".." + std::to_string(MaxFontHeight) + ")");
  TTextMetric metric;
  // The metrics flag marks variable pitch; a font whose metrics cannot be had is not let through.
  if (!GetTextMetricsOfFont(*font, metric) || (metric.tmPitchAndFamily & TMPF_FIXED_PITCH) != 0)
    throw EQuindle("Font must have the same width");
  TControl::SetFont(font);
}

void TCustomQuindle::InitCharSize() {
  FCharWidth = Canvas()->TextWidth("H");
  FCharHeight = Canvas()->TextHeight("H");
}

void TCustomQuindle::InitFont() {
  auto font = std::make_unique<TFont>();
  font->SetName("Fixedsys");
  font->SetSize(12);
  // The height after the size, so that characters are 16 pixels high at any resolution.
  font->SetHeight(-16);
  font->SetPitch(fpDefault);
  font->SetStyle(0);
  font->SetCharset(DEFAULT_CHARSET);
  font->SetColor(clBlack);
  TControl::SetFont(font.get());
}

void TCustomQuindle::Loaded() {
  TCustomControl::Loaded();
  InitFont();
  InitCharSize();
}

void TCustomQuindle::CMFontChanged(TMessage& message) {
  TCustomControl::WndProc(message);
  if (Canvas() == nullptr) return;
  // The system caret is made one cell in size when the focus arrives; while the focus stays, a
  // new cell size needs a new caret, taken down and put up in step with its hide count.
  const bool recreateCaret = FFocused;
  if (recreateCaret) {
    DrawCurItem(false);
    DestroyCaret();
  }
  Canvas()->Font().Assign(*Font());
  InitCharSize();
  if (recreateCaret) {
    DoCreateCaret();
    DrawCurItem(true);
  }
  DoResize();
}

}  // namespace quindle
