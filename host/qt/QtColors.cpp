// SPDX-License-Identifier: MIT
// The system colours of the Qt backend: the Windows system colour indexes read from the
// application's palette, cached until the palette changes.
#include "host/qt/QtBackendImpl.h"

#include <QGuiApplication>
#include <QPalette>

namespace quindle::host {

namespace qtbackend {

// Turns a system colour index into a palette colour, behind a cache of 32 entries. The first
// lookup of a system colour fills the whole cache, and later ones read it until its valid flag is
// cleared. Ordinary colours pass through without touching it.
TColor PaletteColor(const QPalette& p, int index) {
  using R = QPalette::ColorRole;
  auto c = [&](R role) { return ColorOfQColor(p.color(QPalette::Active, role)); };
  switch (index) {
    case 0: return c(R::Button);
    case 1: return c(R::Dark);
    case 2: case 13: case 27: case 29: return c(R::Highlight);
    case 3: case 28: return ColorOfQColor(p.color(QPalette::Inactive, R::Highlight));
    case 4: case 10: case 11: case 30: return c(R::Window);
    case 5: return c(R::Base);
    case 6: case 21: return c(R::Shadow);
    case 7: return c(R::WindowText);
    case 8: return c(R::Text);
    case 9: case 14: return c(R::HighlightedText);
    case 12: return c(R::Mid);
    case 15: return c(R::Button);
    case 16: return c(R::Dark);
    case 17: return ColorOfQColor(p.color(QPalette::Disabled, R::Text));
    case 18: return c(R::ButtonText);
    case 19: return ColorOfQColor(p.color(QPalette::Inactive, R::HighlightedText));
    case 20: return c(R::Light);
    case 22: return c(R::Midlight);
    case 23: return c(R::ToolTipText);
    case 24: return c(R::ToolTipBase);
    case 26: return c(R::Link);
    // Within 0 to 31, only 25 and 31 end here.
    default: return 0;
  }
}

}  // namespace qtbackend

TColor TQtBackend::Impl::ResolveSystem(TColor color) {
  const auto c = static_cast<uint32_t>(color);
  // A top byte of 0xFF marks a system colour with its index in the low byte: 0xFF00000F is index
  // 15, the Button role, while 0x00FF0000 returns unchanged.
  if ((c >> 24) != 0xFF) return color;
  const int index = static_cast<int>(c & 0xFF);
  // Keeps the lookup inside the 32 entries.
  if (index >= 32) return 0;
  if (!SystemColorsValid) {
    const QPalette palette = QGuiApplication::palette();
    for (int i = 0; i < 32; ++i) SystemColors[i] = qtbackend::PaletteColor(palette, i);
    SystemColorsValid = true;
  }
  return SystemColors[index];
}

// The qualifier picks the namespace's function; unqualified, the name would be this method itself.
TColor TQtBackend::SystemColor(int index) { return FImpl->ResolveSystem(host::SystemColor(index & 0xFF)); }

}  // namespace quindle::host
