// SPDX-License-Identifier: MIT
// QuindleWidget: the TQuindle's window placed inside a Qt widget through the Qt backend, the
// control's notifications and the state after every message it handled turned into Qt signals
// with their values, the bytes, the caret, the selection and the editing state in Qt's types,
// the update bracket that coalesces the repaints of edits, and the process's Qt backend made on
// demand.
#include "QuindleQt/QuindleWidgetPrivate.h"

#include "QuindleQt/QuindleAccessible.h"
#include "host/qt/QtBackend.h"

#include <QApplication>
#include <QChildEvent>
#include <QFile>
#include <QVBoxLayout>

#include <cmath>

using namespace quindle;
using namespace quindle::widget;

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

}  // namespace

namespace quindle::widget {

QColor QColorOf(TColor color) {
  const auto c = static_cast<uint32_t>(ColorToRGB(color));
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

TColor TColorOf(const QColor& color) {
  const QColor rgb = color.toRgb();
  return static_cast<TColor>(static_cast<uint32_t>(rgb.red()) | (static_cast<uint32_t>(rgb.green()) << 8) |
                             (static_cast<uint32_t>(rgb.blue()) << 16));
}

// A message sent while another is handled (a paint inside a key's change) leaves the report to
// the outer one, which sees the change done; a paint changes nothing to report.
void TWidgetQuindle::WndProc(TMessage& message) {
  if (message.Msg == WM_PAINT) return TQuindle::WndProc(message);
  ++FDepth;
  try {
    TQuindle::WndProc(message);
  } catch (...) {
    --FDepth;
    throw;
  }
  if (--FDepth == 0) (FWidget.*FReport)();
}

void TWidgetQuindle::Resize() {
  TQuindle::Resize();
  if (FDepth == 0) (FWidget.*FReport)();
}

void TWidgetQuindle::KeyDown(WORD& key, TShiftState shift) {
  if (key == VK_INSERT && shift == 0) {
    SetInsertMode(!GetInsertMode());
    key = 0;
    return;
  }
  TQuindle::KeyDown(key, shift);
}

}  // namespace quindle::widget

bool QuindleWidgetPrivate::CheckOffset(const char* operation, qint64 offset, qint64 last) const {
  if (offset < 0) return Fail(QStringLiteral("%1: offset %2 is negative").arg(operation).arg(offset));
  if (offset > last)
    return Fail(QStringLiteral("%1: offset %2 lies past the end of the data (%3 bytes)").arg(operation).arg(offset).arg(Size()));
  return true;
}

bool QuindleWidgetPrivate::CheckRange(const char* operation, qint64 offset, qint64 length) const {
  if (!CheckOffset(operation, offset, Size())) return false;
  if (length < 0) return Fail(QStringLiteral("%1: length %2 is negative").arg(operation).arg(length));
  if (length > Size() - offset)
    return Fail(QStringLiteral("%1: %2 bytes from offset %3 run past the end of the data (%4 bytes)")
                    .arg(operation).arg(length).arg(offset).arg(Size()));
  return true;
}

bool QuindleWidgetPrivate::CheckNewSize(const char* operation, qint64 size) const {
  if (size > MaxDataSize)
    return Fail(QStringLiteral("%1: the data cannot grow to %2 bytes: at most %3 bytes fit").arg(operation).arg(size).arg(MaxDataSize));
  if (size < 1 && !Control->GetAllowEmpty()) return Fail(QStringLiteral("%1: the data cannot lose every byte").arg(operation));
  return true;
}

bool QuindleWidgetPrivate::CheckWritable(const char* operation) const {
  if ((Control->GetOptions() & OptionBit(hoEditing)) != 0) return true;
  return Fail(QStringLiteral("%1: the data is read-only").arg(operation));
}

bool QuindleWidgetPrivate::CheckBookmark(const char* operation, int index) const {
  if (index >= 0 && index <= 9) return true;
  return Fail(QStringLiteral("%1: bookmark %2 does not exist: they are numbered 0 to 9").arg(operation).arg(index));
}

void QuindleWidgetPrivate::OpenBracket() {
  if (BracketOpen) return;
  Control->BeginUpdate();
  BracketOpen = true;
  QMetaObject::invokeMethod(&Widget, [this] { CloseBracket(); }, Qt::QueuedConnection);
}

void QuindleWidgetPrivate::CloseBracket() {
  if (!BracketOpen) return;
  BracketOpen = false;
  Control->EndUpdate();
}

TQtBackend& QuindleQtBackend() {
  if (auto* installed = dynamic_cast<TQtBackend*>(&Backend())) return *installed;
  auto* holder = new TBackendHolder(QCoreApplication::instance());
  return *holder->Backend;
}

QuindleWidget::QuindleWidget(QWidget* parent) : QWidget(parent), d(std::make_unique<QuindleWidgetPrivate>(*this)) {
  TQtBackend& backend = QuindleQtBackend();
  QuindleAccessible::InstallFactory();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  setFocusPolicy(Qt::StrongFocus);

  d->Control = std::make_unique<TWidgetQuindle>(*this, &QuindleWidget::reportChanges);
  TQuindle& control = *d->Control;
  // The editing rules users of other editors expect; the control's own are each a switch away.
  control.SetAllowEmpty(true);
  control.SetAppendAtEnd(true);
  control.SetExclusiveSelection(true);
  control.SetPasteOverwrites(true);
  control.SetDoubleClickSelects(true);
  control.SetArrowsStepBytes(true);
  backend.SetHostWidget(control, this);
  // A control made in code gets the default font and cell the way one read from a form does.
  static_cast<TComponent&>(control).Loaded();
  applyPalette();
  control.SetOnChange([this](TObject*) {
    const TCustomQuindle::TChangeSpan span = d->Control->TakeChangeSpan();
    if (span.Length > 0 || span.Resized)
      emit dataChanged(span.Offset, span.Length);
    else
      emit dataChanged(0, d->Size());
    QuindleAccessible::DataChanged(this);
    reportInsideChange();
  });
  control.SetOnSelectionChange([this](TObject*) { reportInsideChange(); });
  control.SetOnCaretMove([this](TObject*) { reportInsideChange(); });
  control.HandleNeeded();
  control.TakeChangeSpan();
  d->CursorPosition = control.GetOffset();
  d->ReadOnly = (control.GetOptions() & OptionBit(hoEditing)) == 0;
  d->AccessibleValue = QuindleAccessible::ValueKey(control);
  d->CleanPosition = d->LastPosition = control.HistoryPosition();
}

QuindleWidget::~QuindleWidget() {
  d->BracketOpen = false;
  // The window goes with the control, before Qt deletes the children.
  if (auto* backend = dynamic_cast<TQtBackend*>(&Backend())) backend->SetHostWidget(*d->Control, nullptr);
  d->Control.reset();
}

TQuindle* QuindleWidget::control() const { return d->Control.get(); }

void QuindleWidget::reportInsideChange() {
  const bool outer = d->InsideChange;
  d->InsideChange = true;
  reportChanges();
  d->InsideChange = outer;
}

void QuindleWidget::reportChanges() {
  if (!d || !d->Control) return;  // a message while the control is made or goes
  TQuindle& c = *d->Control;
  // Undo and redo that bring the history back to the clean state make the data unmodified; an
  // unmodified data is the clean state, however it became so (a load, a save, the host).
  // A report from inside a change (its notification) leaves that to the report after it: undo
  // and redo set the modified flag once their change is done.
  const quint64 position = c.HistoryPosition();
  if (!d->InsideChange && position != d->LastPosition) {
    d->LastPosition = position;
    if (d->CleanKnown && position == d->CleanPosition) c.SetModified(false);
  }
  if (!d->InsideChange && !c.GetModified()) {
    d->CleanPosition = position;
    d->CleanKnown = true;
  }
  const qint64 cursor = c.GetOffset();
  const qint64 length = c.GetSelLength();
  const qint64 start = length > 0 ? c.GetSelStart() : -1;
  const bool modified = c.GetModified();
  const bool canUndo = c.CanUndo();
  const bool canRedo = c.CanRedo();
  const bool readOnly = (c.GetOptions() & OptionBit(hoEditing)) == 0;
  const bool overwrite = !c.GetInsertMode();
  std::array<qint64, 10> bookmarks;
  for (int i = 0; i < 10; ++i) bookmarks[static_cast<size_t>(i)] = c.BookmarkOffset(i);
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
  if (overwrite != d->Overwrite) {
    d->Overwrite = overwrite;
    emit overwriteModeChanged(overwrite);
  }
  if (bookmarks != d->Bookmarks) {
    d->Bookmarks = bookmarks;
    emit bookmarksChanged();
  }
  if (c.GetBytesPerRow() != d->BytesPerLine) {
    d->BytesPerLine = c.GetBytesPerRow();
    emit bytesPerLineChanged(d->BytesPerLine);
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
  // Only a font set on this widget itself: one it inherits (the application's proportional
  // interface font) leaves the control's font alone.
  if (event->type() == QEvent::FontChange && testAttribute(Qt::WA_SetFont) && !d->SettingFont) takeWidgetFont();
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
  c.TakeChangeSpan();
  emit dataChanged(0, d->Size());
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
  if (!d->Coalesced([&] { c.InsertData(static_cast<int32_t>(offset), bytes.constData(), static_cast<int32_t>(bytes.size()), true); }))
    return false;
  QuindleAccessible::TextChanged(this, offset, {}, bytes);
  return true;
}

bool QuindleWidget::remove(qint64 offset, qint64 length) {
  if (!d->CheckRange("remove", offset, length) || !d->CheckNewSize("remove", dataSize() - length)) return false;
  if (length == 0) return d->Succeed();
  const QByteArray removed = QuindleAccessible::Active() ? dataAt(offset, length) : QByteArray();
  TQuindle& c = *d->Control;
  if (!d->Coalesced([&] { c.DeleteData(static_cast<int32_t>(offset), static_cast<int32_t>(length), true); })) return false;
  QuindleAccessible::TextChanged(this, offset, removed, {});
  return true;
}

bool QuindleWidget::replace(qint64 offset, const QByteArray& bytes) {
  if (!d->CheckRange("replace", offset, bytes.size())) return false;
  // The same bytes again are no change.
  const QByteArray before = dataAt(offset, bytes.size());
  if (before == bytes) return d->Succeed();
  TQuindle& c = *d->Control;
  if (!d->Coalesced([&] { c.ModifyData(static_cast<int32_t>(offset), bytes.constData(), static_cast<int32_t>(bytes.size()), true); }))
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
  if (!d->Coalesced([&] {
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
  const qint64 last = d->Control->GetAppendAtEnd() ? dataSize() : dataSize() - 1;
  if (!d->CheckOffset("setCursorPosition", position, last)) return false;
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
  // A data marked modified has no clean state until it is saved or marked unmodified again.
  if (modified) d->CleanKnown = false;
  reportChanges();
}

bool QuindleWidget::overwriteMode() const { return !d->Control->GetInsertMode(); }

void QuindleWidget::setOverwriteMode(bool overwrite) {
  d->Control->SetInsertMode(!overwrite);
  reportChanges();
}

bool QuindleWidget::canUndo() const { return d->Control->CanUndo(); }
bool QuindleWidget::canRedo() const { return d->Control->CanRedo(); }

void QuindleWidget::undo() {
  if (d->Coalesced([&] { d->Control->Undo(); })) reportChanges();
}

void QuindleWidget::redo() {
  if (d->Coalesced([&] { d->Control->Redo(); })) reportChanges();
}

void QuindleWidget::cut() {
  if (d->Guard([&] { d->Control->CutToClipboard(); })) reportChanges();
}

void QuindleWidget::copy() { d->Guard([&] { d->Control->CopyToClipboard(); }); }

void QuindleWidget::paste() {
  if (d->Guard([&] { d->Control->PasteFromClipboard(); })) reportChanges();
}

void QuindleWidget::selectAll() {
  d->Control->SelectAll();
  reportChanges();
}

