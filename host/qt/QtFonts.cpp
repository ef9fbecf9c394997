// SPDX-License-Identifier: MIT
// Fonts of the Qt backend: a font request mapped to a Qt font through fontconfig, its metrics,
// and the glyph images cached per font and colours so that the many small texts of a repaint
// cost little.
#include "host/qt/QtBackendImpl.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <string>

namespace quindle::host {

using qtbackend::QStringOfUtf16;
using qtbackend::TFontEntry;
using qtbackend::TGlyphKey;

namespace {

constexpr const char* FixedsysName = "Fixedsys";
// Bounds the glyph images one font keeps; a full set of colours and characters stays far below.
constexpr size_t GlyphCacheLimit = 16384;

// Whether a character has a glyph of its own; control characters show only the background.
bool HasGlyph(char32_t ch) { return ch > 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0); }

// Draws every character of the code page once in the font, when the window's thread is next
// idle: the font engine keeps what it made of them, so that a screen of new characters later
// costs little more than its copies, where each one's first drawing costs far more. A large open
// leaves the thread idle while it reads. Nothing happens without a Qt application, or off its
// thread.
void DrawCharactersWhenIdle(const QFont& font, int width, int height, int ascent) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() != app->thread()) return;
  QTimer::singleShot(0, app, [font, width, height, ascent] {
    std::string bytes;
    for (int b = 0x21; b <= 0xFF; ++b) bytes += static_cast<char>(b);
    const std::u16string text = AnsiToUnicode(bytes);
    QImage scratch(std::max(width, 1) * 2, std::max(height, 1), QImage::Format_RGB32);
    QPainter p(&scratch);
    p.setFont(font);
    for (const char16_t ch : text)
      if (HasGlyph(ch)) p.drawText(QPointF(0, ascent), QString(QChar(ch)));
  });
}

bool SameName(const std::string& a, const char* b) { return QString::fromStdString(a).compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// Fixed-pitch families of Windows that stand for the system's fixed-pitch font where fontconfig
// has no font of that name (it would otherwise pick a proportional one).
bool IsWindowsFixedFamily(const std::string& name) {
  for (const char* family : {"Terminal", "Courier", "Courier New", "Lucida Console", "Consolas"})
    if (SameName(name, family)) return true;
  return false;
}

}  // namespace

TFontEntry& TQtBackend::Impl::FontFor(const TFontSpec& wanted) {
  if (LastFont && LastFont->Requested == wanted) return *LastFont;
  for (auto& f : Fonts)
    if (f->Requested == wanted) return *(LastFont = f.get());

  auto entry = std::make_unique<TFontEntry>();
  entry->Requested = wanted;
  QFont font;
  if (wanted.Name.empty())
    font = QGuiApplication::font();
  else if (SameName(wanted.Name, FixedsysName) || (IsWindowsFixedFamily(wanted.Name) && !QFontDatabase::hasFamily(QString::fromStdString(wanted.Name))))
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  else
    font = QFont(QString::fromStdString(wanted.Name));
  if (wanted.Pitch == fpFixed) font.setStyleHint(QFont::TypeWriter);
  font.setBold((wanted.Style & (1u << fsBold)) != 0);
  font.setItalic((wanted.Style & (1u << fsItalic)) != 0);
  font.setUnderline((wanted.Style & (1u << fsUnderline)) != 0);
  font.setStrikeOut((wanted.Style & (1u << fsStrikeOut)) != 0);
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferFullHinting);
  if (wanted.Height < 0) {
    font.setPixelSize(-wanted.Height);
  } else if (wanted.Height > 0) {
    // A positive height is the cell height: the largest character size whose cell fits.
    int pixels = wanted.Height;
    font.setPixelSize(pixels);
    while (pixels > 1 && QFontMetrics(font).height() > wanted.Height) font.setPixelSize(--pixels);
  } else {
    font.setPixelSize(16);
  }
  const QFontMetrics fm(font);
  const QFontInfo info(font);
  entry->Font = font;
  entry->CellWidth = fm.horizontalAdvance(QLatin1Char('H'));
  entry->Height = fm.height();
  entry->Ascent = fm.ascent();
  entry->MaxWidth = fm.maxWidth();
  entry->AveWidth = fm.averageCharWidth();
  entry->Face = info.family().toStdString();
  // The advances decide: fontconfig marks some monospaced fonts (Noto Sans Mono) as of dual
  // spacing, so that QFontInfo::fixedPitch answers false for them.
  bool equal = entry->CellWidth > 0;
  for (char16_t c = 0x20; c < 0x7F && equal; ++c)
    if (fm.horizontalAdvance(QChar(c)) != entry->CellWidth) equal = false;
  entry->Fixed = equal;
  if (entry->Fixed) entry->AveWidth = entry->CellWidth;
  DrawCharactersWhenIdle(entry->Font, entry->CellWidth, entry->Height, entry->Ascent);
  Fonts.push_back(std::move(entry));
  return *(LastFont = Fonts.back().get());
}

const QImage& TQtBackend::Impl::Glyph(TFontEntry& font, QRgb fore, QRgb back, char32_t ch, uint8_t cells, bool fit) {
  const TGlyphKey key{fore, back, ch, cells, fit};
  if (auto it = font.Glyphs.find(key); it != font.Glyphs.end()) return it->second;
  if (font.Glyphs.size() >= GlyphCacheLimit) font.Glyphs.clear();
  QImage image(font.CellWidth * cells, font.Height, QImage::Format_RGB32);
  image.fill(back);
  if (HasGlyph(ch)) {
    QPainter p(&image);
    p.setFont(font.Font);
    p.setPen(QColor(fore));
    const QString text = QString::fromUcs4(&ch, 1);
    if (fit) {
      const int advance = QFontMetrics(font.Font).horizontalAdvance(text);
      if (advance > image.width()) p.scale(static_cast<qreal>(image.width()) / advance, 1.0);
    }
    p.drawText(QPointF(0, font.Ascent), text);
  }
  return font.Glyphs.emplace(key, std::move(image)).first->second;
}

TFontInfo TQtBackend::FontInfo(const TFontSpec& font) {
  const TFontEntry& f = FImpl->FontFor(font);
  TFontInfo info;
  info.FaceName = f.Face;
  info.AveCharWidth = f.AveWidth;
  info.MaxCharWidth = f.MaxWidth;
  info.Height = f.Height;
  info.Ascent = f.Ascent;
  info.FixedPitch = f.Fixed;
  return info;
}

TSize TQtBackend::TextExtent(const TFontSpec& font, std::string_view text) {
  const TFontEntry& f = FImpl->FontFor(font);
  if (f.Fixed) return TSize{static_cast<int32_t>(text.size()) * f.CellWidth, f.Height};
  const QFontMetrics fm(f.Font);
  return TSize{fm.horizontalAdvance(QStringOfUtf16(AnsiToUnicode(text))), f.Height};
}

QFont TQtBackend::QtFont(const TFontSpec& font) { return FImpl->FontFor(font).Font; }

std::vector<std::string> TQtBackend::FixedPitchFamilies() {
  std::vector<std::string> families;
  for (const QString& family : QFontDatabase::families())
    if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family)) families.push_back(family.toStdString());
  return families;
}

}  // namespace quindle::host
