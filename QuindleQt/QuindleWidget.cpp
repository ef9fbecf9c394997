// SPDX-License-Identifier: MIT
// QuindleWidget: the TQuindle's window placed inside a Qt widget through the Qt backend, the
// control's notifications turned into Qt signals with their values, the bytes, the caret, the
// selection and the searches in Qt's types, its stored properties as Qt properties, and the
// process's Qt backend made on demand.
#include "QuindleQt/QuindleWidget.h"

#include "Quindle/Quindle.h"
#include "QuindleQt/QuindleAccessible.h"
#include "host/CodePage.h"
#include "host/qt/QtBackend.h"

#include <QApplication>
#include <QChildEvent>
#include <QFile>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <limits>

using namespace quindle;

// The Qt enumerations carry the control's values, so that a form read by either names the same
// state.
namespace {
constexpr bool Same(auto qt, auto control) { return static_cast<int>(qt) == static_cast<int>(control); }
}  // namespace
static_assert(Same(QuindleWidget::NoBorder, bsNone) && Same(QuindleWidget::SingleBorder, bsSingle));
static_assert(Same(QuindleWidget::NoScrollBars, ssNone) && Same(QuindleWidget::HorizontalScrollBar, ssHorizontal) &&
              Same(QuindleWidget::VerticalScrollBar, ssVertical) && Same(QuindleWidget::BothScrollBars, ssBoth));
static_assert(Same(QuindleWidget::GeneralChars, dcGeneral) && Same(QuindleWidget::DotForSpecialChars, dcDotForSpec) &&
              Same(QuindleWidget::DoubleByteChars, dcDblByteChar) && Same(QuindleWidget::Utf8Chars, dcUtf8));
static_assert(Same(QuindleWidget::Editing, OptionBit(hoEditing)) && Same(QuindleWidget::ShowCaret, OptionBit(hoShowCaret)) &&
              Same(QuindleWidget::AutoHideSelection, OptionBit(hoAutoHideSelection)) &&
              Same(QuindleWidget::AllowSelect, OptionBit(hoAllowSelect)));
static_assert(Same(QuindleWidget::Editing | QuindleWidget::ShowCaret | QuindleWidget::AutoHideSelection |
                       QuindleWidget::AllowSelect,
                   AllQuindleOptions));
static_assert(Same(QuindleIntegerType::Int8, itShortInt) && Same(QuindleIntegerType::Int16, itSmallInt) &&
              Same(QuindleIntegerType::Int32, itLongInt) && Same(QuindleIntegerType::Int64, itInt64) &&
              Same(QuindleIntegerType::UInt8, itByte) && Same(QuindleIntegerType::UInt16, itWord) &&
              Same(QuindleIntegerType::UInt32, itLongWord));
static_assert(Same(QuindleFloatType::Float32, ftSingle) && Same(QuindleFloatType::Float64, ftDouble) &&
              Same(QuindleFloatType::Real48, ftReal48) && Same(QuindleFloatType::Float80, ftExtended));

namespace {

constexpr qint64 MaxDataSize = std::numeric_limits<int32_t>::max();

// Owns a backend made on demand; goes with the application object, uninstalling it first.
class TBackendHolder : public QObject {
 public:
  explicit TBackendHolder(QObject* parent) : QObject(parent), Backend(std::make_unique<TQtBackend>()) {
    SetBackend(Backend.get());
  }
  ~TBackendHolder() override {
    if (&host::Backend() == Backend.get()) SetBackend(nullptr);
  }
  std::unique_ptr<TQtBackend> Backend;
};

QColor QColorOf(TColor color) {
  const auto c = static_cast<uint32_t>(ColorToRGB(color));
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

TColor TColorOf(const QColor& color) {
  const QColor rgb = color.toRgb();
  return static_cast<TColor>(static_cast<uint32_t>(rgb.red()) | (static_cast<uint32_t>(rgb.green()) << 8) |
                             (static_cast<uint32_t>(rgb.blue()) << 16));
}

// The contrast of two colours as the accessibility guidelines for the web define it: 1 for the
// same luminance up to 21 for black on white.
double ContrastRatio(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The pairs of the colour set: index 0 is a pair's back colour, 1 its fore colour.
constexpr int32_t Back = 0, Fore = 1;

}  // namespace

// What the widget last signalled, so that a signal goes out only when its value changed, and
// the reason of the last refusal.
class QuindleWidgetPrivate {
 public:
  std::unique_ptr<TQuindle> Control;
  mutable QString ErrorString;
  qint64 CursorPosition = 0;
  qint64 SelectionStart = -1;
  qint64 SelectionLength = 0;
  bool Modified = false;
  bool CanUndo = false;
  bool CanRedo = false;
  bool ReadOnly = false;
  quint64 AccessibleValue = 0;  // offset and byte last announced to assistive technology

  // Each check below fills ErrorString and answers false when the value is outside what the
  // data holds.
  bool Fail(const QString& message) const {
    ErrorString = message;
    return false;
  }
  bool Succeed() const {
    ErrorString.clear();
    return true;
  }
  qint64 Size() const { return Control->GetDataSize(); }
  // An offset from 0 to last.
  bool CheckOffset(const char* operation, qint64 offset, qint64 last) const {
    if (offset < 0) return Fail(QStringLiteral("%1: offset %2 is negative").arg(operation).arg(offset));
    if (offset > last)
      return Fail(QStringLiteral("%1: offset %2 lies past the end of the data (%3 bytes)").arg(operation).arg(offset).arg(Size()));
    return true;
  }
  // length bytes from offset, all inside the data.
  bool CheckRange(const char* operation, qint64 offset, qint64 length) const {
    if (!CheckOffset(operation, offset, Size())) return false;
    if (length < 0) return Fail(QStringLiteral("%1: length %2 is negative").arg(operation).arg(length));
    if (length > Size() - offset)
      return Fail(QStringLiteral("%1: %2 bytes from offset %3 run past the end of the data (%4 bytes)")
                      .arg(operation).arg(length).arg(offset).arg(Size()));
    return true;
  }
  // The size a change leaves: at least one byte, at most what 32-bit offsets reach.
  bool CheckNewSize(const char* operation, qint64 size) const {
    if (size > MaxDataSize)
      return Fail(QStringLiteral("%1: the data cannot grow to %2 bytes: at most %3 bytes fit").arg(operation).arg(size).arg(MaxDataSize));
    if (size < 1) return Fail(QStringLiteral("%1: the data cannot lose every byte").arg(operation));
    return true;
  }
  // Runs a call of the control; an exception it raises becomes the error string.
  template <typename Call>
  bool Guard(Call&& call) const {
    try {
      call();
    } catch (const std::exception& e) {
      return Fail(QString::fromLocal8Bit(e.what()));
    }
    return Succeed();
  }
  // The range of the control's ranged searches for a hit at or after from, inside the selection
  // when asked; false when there is nothing to search (a refused from fills ErrorString).
  bool SearchRange(qint64 from, bool inSelection, TSearchRange& range) const {
    if (!CheckOffset("indexOf", from, Size())) return false;
    Succeed();
    range.From = static_cast<int32_t>(from);
    range.Direction = sdForward;
    if (!inSelection) return true;
    const int32_t length = Control->GetSelLength();
    if (length == 0) return false;
    range.First = Control->GetSelStart();
    range.Last = range.First + length - 1;
    return true;
  }
};

TQtBackend& QuindleQtBackend() {
  if (auto* installed = dynamic_cast<TQtBackend*>(&Backend())) return *installed;
  auto* holder = new TBackendHolder(QCoreApplication::instance());
  return *holder->Backend;
}

QuindleWidget::QuindleWidget(QWidget* parent) : QWidget(parent), d(std::make_unique<QuindleWidgetPrivate>()) {
  TQtBackend& backend = QuindleQtBackend();
  QuindleAccessible::InstallFactory();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  setFocusPolicy(Qt::StrongFocus);

  d->Control = std::make_unique<TQuindle>(nullptr);
  TQuindle& control = *d->Control;
  backend.SetHostWidget(control, this);
  // A control made in code gets the default font and cell the way one read from a form does.
  static_cast<TComponent&>(control).Loaded();
  applyPalette();
  control.SetOnChange([this](TObject*) {
    emit dataChanged();
    QuindleAccessible::DataChanged(this);
    reportChanges();
  });
  control.SetOnSelectionChange([this](TObject*) { reportChanges(); });
  control.SetOnCaretMove([this](TObject*) { reportChanges(); });
  control.HandleNeeded();
  d->CursorPosition = control.GetOffset();
  d->ReadOnly = (control.GetOptions() & OptionBit(hoEditing)) == 0;
  d->AccessibleValue = QuindleAccessible::ValueKey(control);
}

QuindleWidget::~QuindleWidget() {
  // The window goes with the control, before Qt deletes the children.
  if (auto* backend = dynamic_cast<TQtBackend*>(&Backend())) backend->SetHostWidget(*d->Control, nullptr);
  d->Control.reset();
}

TQuindle* QuindleWidget::control() const { return d->Control.get(); }

void QuindleWidget::reportChanges() {
  const TQuindle& c = *d->Control;
  const qint64 cursor = c.GetOffset();
  const qint64 length = c.GetSelLength();
  const qint64 start = length > 0 ? c.GetSelStart() : -1;
  const bool modified = c.GetModified();
  const bool canUndo = c.CanUndo();
  const bool canRedo = c.CanRedo();
  const bool readOnly = (c.GetOptions() & OptionBit(hoEditing)) == 0;
  // Every value is noted before its signal goes out, so that a handler that changes the control
  // again reports only what is new.
  if (cursor != d->CursorPosition) {
    d->CursorPosition = cursor;
    emit cursorPositionChanged(cursor);
    QuindleAccessible::CursorMoved(this);
  }
  if (start != d->SelectionStart || length != d->SelectionLength) {
    d->SelectionStart = start;
    d->SelectionLength = length;
    emit selectionChanged(start, length);
    QuindleAccessible::SelectionChanged(this);
  }
  const quint64 value = QuindleAccessible::ValueKey(c);
  if (value != d->AccessibleValue) {
    d->AccessibleValue = value;
    QuindleAccessible::ValueChanged(this);
  }
  if (modified != d->Modified) {
    d->Modified = modified;
    emit modificationChanged(modified);
  }
  if (canUndo != d->CanUndo) {
    d->CanUndo = canUndo;
    emit canUndoChanged(canUndo);
  }
  if (canRedo != d->CanRedo) {
    d->CanRedo = canRedo;
    emit canRedoChanged(canRedo);
  }
  if (readOnly != d->ReadOnly) {
    d->ReadOnly = readOnly;
    emit readOnlyChanged(readOnly);
  }
}

// The control's window, also a recreated one, takes the focus given to this widget.
void QuindleWidget::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  if (event->type() != QEvent::ChildAdded || !event->child()->isWidgetType()) return;
  auto* child = static_cast<QWidget*>(event->child());
  setFocusProxy(child);
}

// The widget's enabled state is the control's: a disabled control takes no input. A new palette
// repaints the areas that follow it.
void QuindleWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (!d || !d->Control) return;
  if (event->type() == QEvent::EnabledChange) d->Control->SetEnabled(isEnabled());
  if (event->type() == QEvent::PaletteChange) applyPalette();
}

// The areas whose colours are at their defaults are drawn in the palette's: text on base, the
// addresses in the link colour where it stands out from the base (a palette that darkens the
// base alone keeps the light theme's blue link), else in the text colour.
void QuindleWidget::applyPalette() {
  const QPalette& p = palette();
  const QColor base = p.color(QPalette::Base);
  const QColor link = ContrastRatio(p.color(QPalette::Link), base) >= 3.0 ? p.color(QPalette::Link) : p.color(QPalette::Text);
  const TCharAttr address{TColorOf(link), TColorOf(base)};
  const TCharAttr bytes{TColorOf(p.color(QPalette::Text)), TColorOf(p.color(QPalette::Base))};
  d->Control->GetColors()->SetThemeColors(address, bytes);
}

QSize QuindleWidget::sizeHint() const {
  const TQuindle& c = *d->Control;
  const int cellHeight = c.Canvas()->TextHeight("H");
  const int frame = 2 * 2;
  return QSize(c.GetRowTotalWidth() + frame + ScrollBarSize, 16 * cellHeight + frame + ScrollBarSize);
}

QSize QuindleWidget::minimumSizeHint() const {
  const TQuindle& c = *d->Control;
  const int cellHeight = c.Canvas()->TextHeight("H");
  return QSize(20 * c.Canvas()->TextWidth("H"), 3 * cellHeight);
}

// ---- the bytes ---------------------------------------------------------------------------------

bool QuindleWidget::setData(const QByteArray& data) {
  if (data.size() > MaxDataSize)
    return d->Fail(QStringLiteral("setData: %1 bytes do not fit: at most %2 bytes fit").arg(data.size()).arg(MaxDataSize));
  TQuindle& c = *d->Control;
  if (!d->Guard([&] { c.LoadFromBuffer(data.constData(), static_cast<int32_t>(data.size())); })) return false;
  loaded();
  return true;
}

// A new content: not modified, no selection; its signals follow the one of the bytes.
void QuindleWidget::loaded() {
  TQuindle& c = *d->Control;
  c.ClearModified();
  emit dataChanged();
  QuindleAccessible::DataChanged(this);
  c.CancelSelection(true);
  reportChanges();
}

QByteArray QuindleWidget::data() const {
  const TQuindle& c = *d->Control;
  return QByteArray(static_cast<const char*>(c.GetDataAddr()), c.GetDataSize());
}

qint64 QuindleWidget::dataSize() const { return d->Size(); }

QByteArray QuindleWidget::dataAt(qint64 offset, qint64 length) const {
  if (!d->CheckRange("dataAt", offset, length)) return {};
  d->Succeed();
  return QByteArray(static_cast<const char*>(d->Control->GetDataAddr()) + offset, length);
}

bool QuindleWidget::loadFile(const QString& fileName) {
  TQuindle& c = *d->Control;
  if (!d->Guard([&] { c.LoadFromFile(QFile::encodeName(fileName).toStdString()); })) return false;
  loaded();
  return true;
}

bool QuindleWidget::saveFile(const QString& fileName) {
  TQuindle& c = *d->Control;
  if (!d->Guard([&] { c.SaveToFile(QFile::encodeName(fileName).toStdString()); })) return false;
  c.ClearModified();
  reportChanges();
  return true;
}

bool QuindleWidget::insert(qint64 offset, const QByteArray& bytes) {
  if (!d->CheckOffset("insert", offset, dataSize()) || !d->CheckNewSize("insert", dataSize() + bytes.size())) return false;
  if (bytes.isEmpty()) return d->Succeed();
  TQuindle& c = *d->Control;
  if (!d->Guard([&] { c.InsertData(static_cast<int32_t>(offset), bytes.constData(), static_cast<int32_t>(bytes.size()), true); }))
    return false;
  QuindleAccessible::TextChanged(this, offset, {}, bytes);
  return true;
}

bool QuindleWidget::remove(qint64 offset, qint64 length) {
  if (!d->CheckRange("remove", offset, length) || !d->CheckNewSize("remove", dataSize() - length)) return false;
  if (length == 0) return d->Succeed();
  const QByteArray removed = QuindleAccessible::Active() ? dataAt(offset, length) : QByteArray();
  TQuindle& c = *d->Control;
  if (!d->Guard([&] { c.DeleteData(static_cast<int32_t>(offset), static_cast<int32_t>(length), true); })) return false;
  QuindleAccessible::TextChanged(this, offset, removed, {});
  return true;
}

bool QuindleWidget::replace(qint64 offset, const QByteArray& bytes) {
  if (!d->CheckRange("replace", offset, bytes.size())) return false;
  // The same bytes again are no change.
  const QByteArray before = dataAt(offset, bytes.size());
  if (before == bytes) return d->Succeed();
  TQuindle& c = *d->Control;
  if (!d->Guard([&] { c.ModifyData(static_cast<int32_t>(offset), bytes.constData(), static_cast<int32_t>(bytes.size()), true); }))
    return false;
  QuindleAccessible::TextChanged(this, offset, before, bytes);
  return true;
}

bool QuindleWidget::replace(qint64 offset, qint64 length, const QByteArray& bytes) {
  if (!d->CheckRange("replace", offset, length) || !d->CheckNewSize("replace", dataSize() - length + bytes.size()))
    return false;
  if (length == bytes.size()) return replace(offset, bytes);
  const QByteArray removed = QuindleAccessible::Active() ? dataAt(offset, length) : QByteArray();
  TQuindle& c = *d->Control;
  if (!d->Guard([&] {
        c.ModifyData(static_cast<int32_t>(offset), static_cast<int32_t>(length), bytes.constData(),
                     static_cast<int32_t>(bytes.size()), true);
      }))
    return false;
  QuindleAccessible::TextChanged(this, offset, removed, bytes);
  return true;
}

QString QuindleWidget::errorString() const { return d->ErrorString; }

// ---- the editing state -------------------------------------------------------------------------

qint64 QuindleWidget::cursorPosition() const { return d->Control->GetOffset(); }

bool QuindleWidget::setCursorPosition(qint64 position) {
  if (!d->CheckOffset("setCursorPosition", position, dataSize() - 1)) return false;
  d->Control->SetOffset(static_cast<int32_t>(position));
  return d->Succeed();
}

qint64 QuindleWidget::selectionStart() const {
  return d->Control->GetSelLength() > 0 ? d->Control->GetSelStart() : -1;
}

qint64 QuindleWidget::selectionLength() const { return d->Control->GetSelLength(); }

bool QuindleWidget::setSelection(qint64 start, qint64 length) {
  if (!d->CheckRange("setSelection", start, length)) return false;
  TQuindle& c = *d->Control;
  if (length == 0)
    c.CancelSelection(true);
  else
    c.SetSelection(static_cast<int32_t>(start), static_cast<int32_t>(start + length - 1), true);
  return d->Succeed();
}

bool QuindleWidget::isReadOnly() const { return (d->Control->GetOptions() & OptionBit(hoEditing)) == 0; }

void QuindleWidget::setReadOnly(bool readOnly) {
  const TQuindleOptions options = d->Control->GetOptions();
  setOptions(Options(readOnly ? options & ~OptionBit(hoEditing) : options | OptionBit(hoEditing)));
}

bool QuindleWidget::isModified() const { return d->Control->GetModified(); }

void QuindleWidget::setModified(bool modified) {
  d->Control->SetModified(modified);
  reportChanges();
}

bool QuindleWidget::canUndo() const { return d->Control->CanUndo(); }
bool QuindleWidget::canRedo() const { return d->Control->CanRedo(); }

void QuindleWidget::undo() {
  if (d->Guard([&] { d->Control->Undo(); })) reportChanges();
}

void QuindleWidget::redo() {
  if (d->Guard([&] { d->Control->Redo(); })) reportChanges();
}

void QuindleWidget::cut() {
  if (d->Guard([&] { d->Control->CutToClipboard(); })) reportChanges();
}

void QuindleWidget::copy() { d->Guard([&] { d->Control->CopyToClipboard(); }); }

void QuindleWidget::paste() {
  if (d->Guard([&] { d->Control->PasteFromClipboard(); })) reportChanges();
}

void QuindleWidget::selectAll() { d->Control->SelectAll(); }

// ---- search ------------------------------------------------------------------------------------
//
// The control's ranged searches move nothing and read its option records; each call puts the
// widget's options there for its length and the host's back afterwards.

qint64 QuindleWidget::indexOf(const QByteArray& bytes, qint64 from) const {
  TSearchRange range;
  if (!d->SearchRange(from, false, range)) return -1;
  TQuindle& c = *d->Control;
  const TTextSearchOptions saved = c.TextSearchOptions;
  c.TextSearchOptions = TTextSearchOptions{true, false, false, false, false, '?', 1};
  const TSearchHit hit = c.FindText(AnsiString(bytes.constData(), static_cast<size_t>(bytes.size())), range);
  c.TextSearchOptions = saved;
  return hit.Offset;
}

qint64 QuindleWidget::indexOfText(const QString& text, qint64 from, const TextSearchOptions& options) const {
  const std::u16string units(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
  const AnsiString pattern = UnicodeToAnsi(units);
  if (AnsiToUnicode(pattern) != units) {
    d->Fail(QStringLiteral("indexOfText: the text cannot be written in the system code page %1").arg(SystemCodePage()));
    return -1;
  }
  TSearchRange range;
  if (!d->SearchRange(from, options.inSelection, range)) return -1;
  TQuindle& c = *d->Control;
  const TTextSearchOptions saved = c.TextSearchOptions;
  c.TextSearchOptions = TTextSearchOptions{options.caseSensitivity == Qt::CaseSensitive, options.wholeWords,
                                           options.utf16, options.inSelection, options.wildcards, options.wildcard,
                                           options.wildcardLength};
  const TSearchHit hit = c.FindText(pattern, range);
  c.TextSearchOptions = saved;
  return hit.Offset;
}

qint64 QuindleWidget::indexOfHex(const QString& hexDigits, qint64 from, const HexSearchOptions& options) const {
  TSearchRange range;
  if (!d->SearchRange(from, options.inSelection, range)) return -1;
  TQuindle& c = *d->Control;
  const THexSearchOptions saved = c.HexSearchOptions;
  c.HexSearchOptions = THexSearchOptions{options.inSelection, options.wildcards, options.wildcard, options.wildcardLength};
  const TSearchHit hit = c.FindHex(hexDigits.toLatin1().toStdString(), range);
  c.HexSearchOptions = saved;
  return hit.Offset;
}

qint64 QuindleWidget::indexOfInteger(qint64 value, qint64 from, const IntegerSearchOptions& options) const {
  TSearchRange range;
  if (!d->SearchRange(from, options.inSelection, range)) return -1;
  TQuindle& c = *d->Control;
  const TIntSearchOptions saved = c.IntSearchOptions;
  c.IntSearchOptions = TIntSearchOptions{static_cast<TIntegerType>(options.type), options.inSelection};
  const TSearchHit hit = c.FindInt(value, range);
  c.IntSearchOptions = saved;
  return hit.Offset;
}

qint64 QuindleWidget::indexOfFloat(double value, qint64 from, const FloatSearchOptions& options) const {
  TSearchRange range;
  if (!d->SearchRange(from, options.inSelection, range)) return -1;
  TQuindle& c = *d->Control;
  const TFloatSearchOptions saved = c.FloatSearchOptions;
  c.FloatSearchOptions = TFloatSearchOptions{static_cast<TFloatType>(options.type), options.useTolerance,
                                             static_cast<long double>(options.tolerance), options.inSelection};
  const TSearchHit hit = c.FindFloat(value, range);
  c.FloatSearchOptions = saved;
  return hit.Offset;
}

// ---- properties ------------------------------------------------------------------------------

QuindleWidget::BorderStyle QuindleWidget::borderStyle() const { return static_cast<BorderStyle>(d->Control->GetBorderStyle()); }
void QuindleWidget::setBorderStyle(BorderStyle style) { d->Control->SetBorderStyle(static_cast<TBorderStyle>(style)); }

QuindleWidget::ScrollBarStyle QuindleWidget::scrollBars() const { return static_cast<ScrollBarStyle>(d->Control->GetScrollBars()); }
void QuindleWidget::setScrollBars(ScrollBarStyle bars) { d->Control->SetScrollBars(static_cast<TScrollStyle>(bars)); }

bool QuindleWidget::tabStop() const { return d->Control->TabStop(); }
void QuindleWidget::setTabStop(bool tabStop) {
  d->Control->SetTabStop(tabStop);
  // Without a tab stop the focus comes by click alone.
  setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

QColor QuindleWidget::color() const { return QColorOf(d->Control->Color()); }
void QuindleWidget::setColor(const QColor& color) { d->Control->SetColor(TColorOf(color)); }
void QuindleWidget::resetColor() { d->Control->SetColor(clWindow); }

bool QuindleWidget::ctl3D() const { return d->Control->Ctl3D; }
void QuindleWidget::setCtl3D(bool ctl3D) {
  if (d->Control->Ctl3D == ctl3D) return;
  d->Control->Ctl3D = ctl3D;
  // The edge is a window style: it takes a new window.
  d->Control->RecreateWnd();
}

QFont QuindleWidget::controlFont() const {
  const TFont& font = *d->Control->GetFont();
  QFont result(QString::fromStdString(font.Name()));
  result.setPixelSize(std::max(1, std::abs(font.Height())));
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
  const int pixels = font.pixelSize() > 0 ? font.pixelSize()
                                          : static_cast<int>(std::lround(font.pointSizeF() * ScreenPixelsPerInch / 72.0));
  next.SetHeight(-std::max(1, pixels));
  TFontStyles style = 0;
  if (font.bold()) style |= 1u << fsBold;
  if (font.italic()) style |= 1u << fsItalic;
  if (font.underline()) style |= 1u << fsUnderline;
  if (font.strikeOut()) style |= 1u << fsStrikeOut;
  next.SetStyle(style);
  try {
    d->Control->SetFont(&next);
  } catch (const EQuindle&) {
    return false;
  }
  updateGeometry();
  return true;
}

void QuindleWidget::resetControlFont() {
  d->Control->InitFont();
  updateGeometry();
}

QuindleWidget::CharStyle QuindleWidget::drawCharStyle() const { return static_cast<CharStyle>(d->Control->GetDrawCharStyle()); }
void QuindleWidget::setDrawCharStyle(CharStyle style) { d->Control->SetDrawCharStyle(static_cast<TDrawCharStyle>(style)); }

int QuindleWidget::undoLimit() const { return d->Control->GetUndoLimit(); }
void QuindleWidget::setUndoLimit(int limit) {
  d->Control->SetUndoLimit(limit);
  reportChanges();  // a new limit starts a new history
}

QuindleWidget::Options QuindleWidget::options() const { return Options(d->Control->GetOptions()); }
void QuindleWidget::setOptions(Options options) {
  d->Control->SetOptions(static_cast<TQuindleOptions>(options.toInt() & AllQuindleOptions));
  reportChanges();
}

// Each colour of the set: its reader, its writer and its reset to the control's default.
#define QUINDLE_COLOR_PROPERTY(name, Name, pair, index, defaultColor)                                         \
  QColor QuindleWidget::name() const { return QColorOf(d->Control->GetColors()->Get##pair##Color(index)); } \
  void QuindleWidget::set##Name(const QColor& color) { d->Control->GetColors()->Set##pair##Color(index, TColorOf(color)); } \
  void QuindleWidget::reset##Name() { d->Control->GetColors()->Set##pair##Color(index, defaultColor); }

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
