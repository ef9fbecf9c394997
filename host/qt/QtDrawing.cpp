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

void TQtBackend::TextOut(HWND window, int x, int y, std::string_view text, const TFontSpec& font, TColor fore, TColor back) {
  Impl::Window* w = FImpl->Find(window);
  QImage* image = FImpl->ImageOf(window);
  if (!w || !image || text.empty() || image->isNull()) return;
  TFontEntry& f = FImpl->FontFor(font);
  const QRgb fg = FImpl->Rgb(fore), bg = FImpl->Rgb(back);

  if (!f.Fixed) {
    const QString s = QStringOfUtf16(AnsiToUnicode(text));
    const QFontMetrics fm(f.Font);
    const QRect box(x, y, fm.horizontalAdvance(s), f.Height);
    QPainter p(image);
    p.fillRect(box, QColor(bg));
    p.setFont(f.Font);
    p.setPen(QColor(fg));
    p.drawText(QPointF(x, y + f.Ascent), s);
    FImpl->MarkDirty(*w, box.intersected(image->rect()));
    return;
  }

  // Fixed pitch: every character sits in its own cell, a double-byte character in two, each
  // copied from its cached glyph image.
  static thread_local std::vector<TCellChar> cells;
  FImpl->CellsOf(text, cells);
  const int imageW = image->width(), imageH = image->height();
  const int stride = static_cast<int>(image->bytesPerLine() / 4);
  auto* bits = reinterpret_cast<uint32_t*>(image->bits());
  int cx = x;
  for (const TCellChar& cell : cells) {
    const int width = f.CellWidth * cell.Cells;
    const int x0 = std::max(cx, 0), x1 = std::min(cx + width, imageW);
    const int y0 = std::max(y, 0), y1 = std::min(y + f.Height, imageH);
    if (x0 < x1 && y0 < y1) {
      const QImage& glyph = FImpl->Glyph(f, fg, bg, cell.Char, cell.Cells);
      const size_t bytes = static_cast<size_t>(x1 - x0) * 4;
      for (int row = y0; row < y1; ++row)
        std::memcpy(bits + static_cast<ptrdiff_t>(row) * stride + x0,
                    reinterpret_cast<const uint32_t*>(glyph.constScanLine(row - y)) + (x0 - cx), bytes);
    }
    cx += width;
  }
  FImpl->MarkDirty(*w, QRect(x, y, cx - x, f.Height).intersected(image->rect()));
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
