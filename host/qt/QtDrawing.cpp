// SPDX-License-Identifier: MIT
// Drawing on the Qt backend: text and filled rectangles go straight into a window's backing
// image (fixed-pitch text cell by cell from the glyph cache), and what was drawn is shown with
// one update once the event loop runs again.
#include "host/qt/QtBackendImpl.h"

#include "host/qt/QtClient.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace quindle::host {

using qtbackend::QStringOfUtf16;
using qtbackend::TCellChar;
using qtbackend::TFontEntry;

void TQtBackend::Impl::MarkDirty(Window& w, const QRect& rect) {
  w.Dirty |= rect;
  if (w.FlushPosted) return;
  TQtClient* client = ClientOf(w.Handle);
  if (!client) return;
  w.FlushPosted = true;
  const HWND h = w.Handle;
  // One update for everything drawn before the event loop runs again.
  QMetaObject::invokeMethod(client, [this, h] { Flush(h); }, Qt::QueuedConnection);
}

void TQtBackend::Impl::Flush(HWND window) {
  Window* w = Find(window);
  if (!w) return;
  w->FlushPosted = false;
  if (TQtClient* client = ClientOf(window); client && !w->Dirty.isEmpty()) client->update(w->Dirty);
  w->Dirty = QRect();
}

void TQtBackend::Impl::DrawRun(HWND window, int x, int y, const QString& text, const TFontSpec& font, TColor fore,
                              TColor back) {
  Window* w = Find(window);
  QImage* image = ImageOf(window);
  if (!w || !image || text.isEmpty() || image->isNull()) return;
  TFontEntry& f = FontFor(font);
  const QFontMetrics fm(f.Font);
  const QRect box(x, y, fm.horizontalAdvance(text), f.Height);
  QPainter p(image);
  p.fillRect(box, QColor(Rgb(back)));
  p.setFont(f.Font);
  p.setPen(QColor(Rgb(fore)));
  p.drawText(QPointF(x, y + f.Ascent), text);
  MarkDirty(*w, box.intersected(image->rect()));
}

// Fixed pitch: every character sits in its own cells, each copied from its cached glyph image.
void TQtBackend::Impl::DrawCells(HWND window, int x, int y, const std::vector<TCellChar>& cells, const TFontSpec& font,
                                 TColor fore, TColor back) {
  Window* w = Find(window);
  QImage* image = ImageOf(window);
  if (!w || !image || cells.empty() || image->isNull()) return;
  TFontEntry& f = FontFor(font);
  const QRgb fg = Rgb(fore), bg = Rgb(back);
  const int imageW = image->width(), imageH = image->height();
  const int stride = static_cast<int>(image->bytesPerLine() / 4);
  auto* bits = reinterpret_cast<uint32_t*>(image->bits());
  int cx = x;
  for (const TCellChar& cell : cells) {
    const int width = f.CellWidth * cell.Cells;
    const int x0 = std::max(cx, 0), x1 = std::min(cx + width, imageW);
    const int y0 = std::max(y, 0), y1 = std::min(y + f.Height, imageH);
    if (x0 < x1 && y0 < y1) {
      const QImage& glyph = Glyph(f, fg, bg, cell.Char, cell.Cells, cell.Fit);
      const size_t bytes = static_cast<size_t>(x1 - x0) * 4;
      for (int row = y0; row < y1; ++row)
        std::memcpy(bits + static_cast<ptrdiff_t>(row) * stride + x0,
                    reinterpret_cast<const uint32_t*>(glyph.constScanLine(row - y)) + (x0 - cx), bytes);
    }
    cx += width;
  }
  MarkDirty(*w, QRect(x, y, cx - x, f.Height).intersected(image->rect()));
}

// A double-byte character of the system code page takes two cells.
void TQtBackend::TextOut(HWND window, int x, int y, std::string_view text, const TFontSpec& font, TColor fore, TColor back) {
  if (text.empty()) return;
  if (!FImpl->FontFor(font).Fixed) {
    FImpl->DrawRun(window, x, y, QStringOfUtf16(AnsiToUnicode(text)), font, fore, back);
    return;
  }
  static thread_local std::vector<TCellChar> cells;
  FImpl->CellsOf(text, cells);
  FImpl->DrawCells(window, x, y, cells, font, fore, back);
}

void TQtBackend::TextOutChars(HWND window, int x, int y, std::u32string_view chars, const TFontSpec& font, TColor fore,
                              TColor back) {
  if (chars.empty()) return;
  if (!FImpl->FontFor(font).Fixed) {
    FImpl->DrawRun(window, x, y, QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size())), font, fore, back);
    return;
  }
  static thread_local std::vector<TCellChar> cells;
  cells.clear();
  // Characters of any script share the cells of the font's own: a wide one is narrowed to fit.
  for (const char32_t ch : chars) cells.push_back({ch, 1, true});
  FImpl->DrawCells(window, x, y, cells, font, fore, back);
}

void TQtBackend::FillRect(HWND window, const TRect& rect, TColor color) {
  Impl::Window* w = FImpl->Find(window);
  QImage* image = FImpl->ImageOf(window);
  if (!w || !image || image->isNull()) return;
  const QRect r = QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1)).intersected(image->rect());
  if (r.isEmpty()) return;
  const QRgb c = FImpl->Rgb(color);
  const int stride = static_cast<int>(image->bytesPerLine() / 4);
  auto* bits = reinterpret_cast<uint32_t*>(image->bits());
  for (int row = r.top(); row <= r.bottom(); ++row)
    std::fill_n(bits + static_cast<ptrdiff_t>(row) * stride + r.left(), r.width(), c);
  FImpl->MarkDirty(*w, r);
}

}  // namespace quindle::host
