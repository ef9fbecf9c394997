// SPDX-License-Identifier: MIT
// QuindleWidget's stored properties: each reads the control, writes it and says so with its
// NOTIFY signal when the value changed; the font, also one set with QWidget::setFont; the palette's
// colours for the areas left at their defaults.
#include "QuindleQt/QuindleWidgetPrivate.h"

#include "host/qt/QtBackend.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <cmath>

using namespace quindle;
using namespace quindle::widget;

namespace {

// The pairs of the colour set: index 0 is a pair's back colour, 1 its fore colour.
constexpr int32_t Back = 0, Fore = 1;

// The pixel height a font asks for, from its pixel or its point size.
int PixelsOf(const QFont& font) {
  const int pixels = font.pixelSize() > 0 ? font.pixelSize() : static_cast<int>(std::lround(font.pointSizeF() * ScreenPixelsPerInch / 72.0));
  return std::max(1, pixels);
}

}  // namespace

QuindleWidget::BorderStyle QuindleWidget::borderStyle() const { return static_cast<BorderStyle>(d->Control->GetBorderStyle()); }
void QuindleWidget::setBorderStyle(BorderStyle style) {
  if (style == borderStyle()) return;
  d->Control->SetBorderStyle(static_cast<TBorderStyle>(style));
  emit borderStyleChanged(borderStyle());
}

QuindleWidget::ScrollBarStyle QuindleWidget::scrollBars() const { return static_cast<ScrollBarStyle>(d->Control->GetScrollBars()); }
void QuindleWidget::setScrollBars(ScrollBarStyle bars) {
  if (bars == scrollBars()) return;
  d->Control->SetScrollBars(static_cast<TScrollStyle>(bars));
  emit scrollBarsChanged(scrollBars());
}

bool QuindleWidget::tabStop() const { return d->Control->TabStop(); }
void QuindleWidget::setTabStop(bool tabStop) {
  // Without a tab stop the focus comes by click alone.
  setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
  if (tabStop == this->tabStop()) return;
  d->Control->SetTabStop(tabStop);
  emit tabStopChanged(tabStop);
}

QColor QuindleWidget::color() const { return QColorOf(d->Control->Color()); }
void QuindleWidget::setColor(const QColor& color) {
  const TColor value = TColorOf(color);
  if (value == d->Control->Color()) return;
  d->Control->SetColor(value);
  emit colorsChanged();
}
void QuindleWidget::resetColor() { setColor(QColorOf(clWindow)); }

bool QuindleWidget::ctl3D() const { return d->Control->Ctl3D; }
void QuindleWidget::setCtl3D(bool ctl3D) {
  if (d->Control->Ctl3D == ctl3D) return;
  d->Control->Ctl3D = ctl3D;
  // The edge is a window style: it takes a new window.
  d->Control->RecreateWnd();
  emit ctl3DChanged(ctl3D);
}

// The family is the one drawn (the system's fixed-pitch font for the default name), and the size
// is given in points, so that a form stores a size that it can give back.
QFont QuindleWidget::controlFont() const {
  const TFont& font = *d->Control->GetFont();
  const TFontInfo drawn = QuindleQtBackend().FontInfo(TFontSpec{font.Name(), font.Height(), font.Pitch(), font.Style()});
  QFont result(QString::fromStdString(drawn.FaceName.empty() ? font.Name() : drawn.FaceName));
  result.setPointSizeF(std::max(1, std::abs(font.Height())) * 72.0 / ScreenPixelsPerInch);
  result.setBold((font.Style() & (1u << fsBold)) != 0);
  result.setItalic((font.Style() & (1u << fsItalic)) != 0);
  result.setUnderline((font.Style() & (1u << fsUnderline)) != 0);
  result.setStrikeOut((font.Style() & (1u << fsStrikeOut)) != 0);
  return result;
}

bool QuindleWidget::setControlFont(const QFont& font) {
  TFont next;
  next.Assign(*d->Control->GetFont());
  next.SetName(font.family().toStdString());
  next.SetHeight(-PixelsOf(font));
  TFontStyles style = 0;
  if (font.bold()) style |= 1u << fsBold;
  if (font.italic()) style |= 1u << fsItalic;
  if (font.underline()) style |= 1u << fsUnderline;
  if (font.strikeOut()) style |= 1u << fsStrikeOut;
  next.SetStyle(style);
  const QFont before = controlFont();
  try {
    d->Control->SetFont(&next);
  } catch (const EQuindle& e) {
    return d->Fail(QStringLiteral("setControlFont: \"%1\" is refused: %2").arg(font.family(), QString::fromLocal8Bit(e.what())));
  }
  d->Succeed();
  updateGeometry();
  if (controlFont() != before) emit controlFontChanged(controlFont());
  return true;
}

void QuindleWidget::resetControlFont() {
  const QFont before = controlFont();
  d->Control->InitFont();
  updateGeometry();
  if (controlFont() != before) emit controlFontChanged(controlFont());
}

// A proportional font would not give the fixed cells the control draws: its size is kept and the
// system's fixed-pitch font drawn at it, with errorString() saying so.
void QuindleWidget::takeWidgetFont() {
  QFont wanted = font();
  QString substitute;
  if (!QFontInfo(wanted).fixedPitch()) {
    QFont fixed(QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family());
    fixed.setPixelSize(PixelsOf(wanted));
    fixed.setBold(wanted.bold());
    fixed.setItalic(wanted.italic());
    substitute = QStringLiteral("setFont: \"%1\" is not fixed-pitch; the control draws \"%2\" at its size instead")
                     .arg(wanted.family(), QFontInfo(fixed).family());
    wanted = fixed;
  }
  d->SettingFont = true;
  const bool taken = setControlFont(wanted);
  d->SettingFont = false;
  if (taken && !substitute.isEmpty()) d->Fail(substitute);
}

QuindleWidget::CharStyle QuindleWidget::drawCharStyle() const { return static_cast<CharStyle>(d->Control->GetDrawCharStyle()); }
void QuindleWidget::setDrawCharStyle(CharStyle style) {
  if (style == drawCharStyle()) return;
  d->Control->SetDrawCharStyle(static_cast<TDrawCharStyle>(style));
  emit drawCharStyleChanged(drawCharStyle());
}

int QuindleWidget::undoLimit() const { return d->Control->GetUndoLimit(); }
bool QuindleWidget::setUndoLimit(int limit) {
  if (limit < 0 || limit > MaxUndoLimit)
    return d->Fail(QStringLiteral("setUndoLimit: %1 is outside 0 to %2").arg(limit).arg(MaxUndoLimit));
  d->Succeed();
  const int before = undoLimit();
  d->Control->SetUndoLimit(limit);
  reportChanges();  // a new limit starts a new history
  if (undoLimit() != before) emit undoLimitChanged(undoLimit());
  return true;
}

QuindleWidget::Options QuindleWidget::options() const { return Options(d->Control->GetOptions()); }
void QuindleWidget::setOptions(Options options) {
  const Options before = this->options();
  d->Control->SetOptions(static_cast<TQuindleOptions>(options.toInt() & AllQuindleOptions));
  reportChanges();
  if (this->options() != before) emit optionsChanged(this->options());
}

bool QuindleWidget::markChanges() const { return d->Control->GetMarkChanges(); }
void QuindleWidget::setMarkChanges(bool mark) {
  if (mark == markChanges()) return;
  d->Control->SetMarkChanges(mark);
  emit markChangesChanged(mark);
}

QColor QuindleWidget::changedColor() const { return QColorOf(d->Control->GetChangedColor()); }
void QuindleWidget::setChangedColor(const QColor& color) {
  const TColor value = TColorOf(color);
  if (value == d->Control->GetChangedColor()) return;
  d->Control->SetChangedColor(value);
  emit colorsChanged();
}

// Each colour of the set: its reader, its writer and its reset to the control's default.
#define QUINDLE_COLOR_PROPERTY(name, Name, pair, index, defaultColor)                                           \
  QColor QuindleWidget::name() const { return QColorOf(d->Control->GetColors()->Get##pair##Color(index)); }   \
  void QuindleWidget::set##Name(const QColor& color) {                                                        \
    const TColor value = TColorOf(color);                                                                     \
    if (value == d->Control->GetColors()->Get##pair##Color(index)) return;                                    \
    d->Control->GetColors()->Set##pair##Color(index, value);                                                  \
    emit colorsChanged();                                                                                     \
  }                                                                                                           \
  void QuindleWidget::reset##Name() { set##Name(QColorOf(defaultColor)); }

QUINDLE_COLOR_PROPERTY(addressBackColor, AddressBackColor, Address, Back, clWhite)
QUINDLE_COLOR_PROPERTY(addressForeColor, AddressForeColor, Address, Fore, clBlue)
QUINDLE_COLOR_PROPERTY(hexBackColor, HexBackColor, Hex, Back, clWhite)
QUINDLE_COLOR_PROPERTY(hexForeColor, HexForeColor, Hex, Fore, clBlack)
QUINDLE_COLOR_PROPERTY(charBackColor, CharBackColor, Char, Back, clWhite)
QUINDLE_COLOR_PROPERTY(charForeColor, CharForeColor, Char, Fore, clBlack)
QUINDLE_COLOR_PROPERTY(caretBackColor, CaretBackColor, Caret, Back, clBlue)
QUINDLE_COLOR_PROPERTY(caretForeColor, CaretForeColor, Caret, Fore, clWhite)
QUINDLE_COLOR_PROPERTY(selectionBackColor, SelectionBackColor, Selection, Back, clNavy)
QUINDLE_COLOR_PROPERTY(selectionForeColor, SelectionForeColor, Selection, Fore, clWhite)

#undef QUINDLE_COLOR_PROPERTY
