// SPDX-License-Identifier: MIT
// The accessible interface of QuindleWidget and the events it sends. The role is editable text:
// a screen reader reads and moves through text by character, word and line, which here are a
// hex digit, a byte and a row of sixteen bytes, and it announces the caret and the selection of
// a text as they change. A table would need an interface for each of up to two thousand million
// cells and says nothing about a caret.
#include "QuindleQt/QuindleAccessible.h"

#include "Quindle/Quindle.h"
#include "QuindleQt/QuindleWidget.h"
#include "host/qt/QtBackend.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>

#include <algorithm>
#include <limits>
#include <mutex>

using namespace quindle;

namespace {

constexpr int CharsPerByte = 3;  // two digits and the blank after them
constexpr char HexDigits[] = "0123456789ABCDEF";

// The accessible text's length: three characters a byte but no blank after the last, as far as
// the interface's int offsets reach.
int CharacterCount(const TCustomQuindle& c) {
  const qint64 count = CharsPerByte * static_cast<qint64>(c.GetDataSize()) - 1;
  return static_cast<int>(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max()));
}

// The bytes first to last (both inside the data), read without touching the widget's error string.
QByteArray BytesOf(const TCustomQuindle& c, qint64 first, qint64 last) {
  if (first < 0 || last < first || last >= c.GetDataSize()) return {};
  return QByteArray(static_cast<const char*>(c.GetDataAddr()) + first, last - first + 1);
}

// The caret's character: the digit it is on in the hex area, the first digit in the other.
int CursorCharacter(const TCustomQuindle& c) {
  const int32_t offset = c.GetOffset();
  const int lowDigit = c.GetDLen() - c.OffsetToDLen(offset) == 1 ? 1 : 0;
  return static_cast<int>(std::min<qint64>(QuindleAccessible::CharacterOf(offset) + lowDigit, std::numeric_limits<int>::max()));
}

QString Hex(qint64 value, int digits) {
  return QLatin1String("0x") + QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// The interface of a QuindleWidget, and of the control's window and client widget inside it,
// which take the widget's focus: a screen reader asks the focused widget what it is.
class TQuindleAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  TQuindleAccessible(QWidget* object, QuindleWidget* owner)
      : QAccessibleWidget(object, QAccessible::EditableText), FOwner(owner) {}

  QuindleWidget* Widget() const { return FOwner; }
  TCustomQuindle& Control() const { return *Widget()->control(); }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return Widget()->accessibleName().isEmpty() ? QWidget::tr("Hex editor") : Widget()->accessibleName();
      case QAccessible::Description:
        if (!Widget()->accessibleDescription().isEmpty()) return Widget()->accessibleDescription();
        return Widget()->dataSize() == 1 ? QWidget::tr("1 byte") : QWidget::tr("%1 bytes").arg(Widget()->dataSize());
      case QAccessible::Value: {
        const qint64 offset = Widget()->cursorPosition();
        const QByteArray at = BytesOf(Control(), offset, offset);
        const int byte = at.isEmpty() ? 0 : static_cast<uint8_t>(at.front());
        return QWidget::tr("Offset %1 (%2), byte %3 (%4)").arg(offset).arg(Hex(offset, 1)).arg(Hex(byte, 2)).arg(byte);
      }
      default: return QAccessibleWidget::text(t);
    }
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = !Widget()->isReadOnly();
    s.readOnly = Widget()->isReadOnly();
    s.multiLine = true;
    s.selectableText = true;
    s.focusable = true;
    const QWidget* focus = QApplication::focusWidget();
    s.focused = focus != nullptr && (focus == Widget() || Widget()->isAncestorOf(focus));
    return s;
  }

  // ---- selection: one range at most, from the first digit of its first byte to the last digit
  // of its last.
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || Widget()->selectionLength() == 0) return;
    const qint64 first = Widget()->selectionStart();
    *startOffset = QuindleAccessible::CharacterOf(first);
    *endOffset = QuindleAccessible::CharacterOf(first + Widget()->selectionLength()) - 1;
    *endOffset = std::min(*endOffset, CharacterCount(Control()));
  }
  int selectionCount() const override { return Widget()->selectionLength() > 0 ? 1 : 0; }
  void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
  void removeSelection(int selectionIndex) override {
    if (selectionIndex == 0) Control().CancelSelection(true);
  }
  // Every byte with a character in startOffset..endOffset - 1. The control is asked directly, so
  // that assistive technology leaves the widget's error string to the program.
  void setSelection(int selectionIndex, int startOffset, int endOffset) override {
    if (selectionIndex != 0 || endOffset <= startOffset || startOffset < 0) return;
    const qint64 first = startOffset / CharsPerByte;
    const qint64 last = std::min<qint64>((endOffset - 1) / CharsPerByte, Widget()->dataSize() - 1);
    Control().SetSelection(static_cast<int32_t>(first), static_cast<int32_t>(last), true);
  }

  int cursorPosition() const override { return CursorCharacter(Control()); }
  void setCursorPosition(int position) override {
    if (position >= 0) Control().SetOffset(position / CharsPerByte);
  }

  // ---- text
  QString text(int startOffset, int endOffset) const override {
    startOffset = std::max(startOffset, 0);
    endOffset = std::min(endOffset, CharacterCount(Control()));
    if (endOffset <= startOffset) return {};
    const qint64 first = startOffset / CharsPerByte;
    // The byte after the last one too, for the blank in front of it.
    const qint64 last = std::min<qint64>(endOffset / CharsPerByte, Widget()->dataSize() - 1);
    const QString hex = QuindleAccessible::HexText(BytesOf(Control(), first, last));
    return hex.mid(startOffset - QuindleAccessible::CharacterOf(first), endOffset - startOffset);
  }
  // The unit of the boundary around offset: a digit, a byte with its blank, a row, everything.
  void Unit(QAccessible::TextBoundaryType boundary, int offset, int* startOffset, int* endOffset) const {
    const int count = CharacterCount(Control());
    int size = count;
    switch (boundary) {
      case QAccessible::CharBoundary: size = 1; break;
      case QAccessible::WordBoundary: size = CharsPerByte; break;
      case QAccessible::SentenceBoundary:
      case QAccessible::ParagraphBoundary:
      case QAccessible::LineBoundary: size = CharsPerByte * Control().GetBytesPerRow(); break;
      case QAccessible::NoBoundary: break;
    }
    if (size <= 0 || offset < 0 || offset >= count) {
      *startOffset = *endOffset = -1;
      return;
    }
    *startOffset = offset - offset % size;
    *endOffset = static_cast<int>(std::min<qint64>(static_cast<qint64>(*startOffset) + size, count));
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset, int* endOffset) const override {
    Unit(boundary, offset, startOffset, endOffset);
    return *startOffset < 0 ? QString() : text(*startOffset, *endOffset);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset, int* endOffset) const override {
    Unit(boundary, offset, startOffset, endOffset);
    if (*startOffset <= 0) {
      *startOffset = *endOffset = -1;
      return {};
    }
    return textAtOffset(*startOffset - 1, boundary, startOffset, endOffset);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset, int* endOffset) const override {
    Unit(boundary, offset, startOffset, endOffset);
    if (*startOffset < 0) return {};
    return textAtOffset(*endOffset, boundary, startOffset, endOffset);
  }
  int characterCount() const override { return CharacterCount(Control()); }

  // ---- geometry: the cells of the hex area in the control's client widget
  QWidget* Client() const { return QuindleQtBackend().ClientWidget(Control().Handle()); }
  QRect characterRect(int offset) const override {
    QWidget* client = Client();
    if (client == nullptr || offset < 0 || offset >= CharacterCount(Control())) return {};
    TCustomQuindle& c = Control();
    const int cellWidth = c.Canvas()->TextWidth("H"), cellHeight = c.Canvas()->TextHeight("H");
    const qint64 byte = offset / CharsPerByte;
    const int rowBytes = c.GetBytesPerRow();
    const int screenRow = static_cast<int>(byte / rowBytes) - c.GetTopRow();
    const int x = c.GetHexAreaLeft() + (CharsPerByte * static_cast<int>(byte % rowBytes) + offset % CharsPerByte) * cellWidth;
    return QRect(client->mapToGlobal(QPoint(x, screenRow * cellHeight)), QSize(cellWidth, cellHeight));
  }
  int offsetAtPoint(const QPoint& point) const override {
    QWidget* client = Client();
    if (client == nullptr) return -1;
    const QPoint local = client->mapFromGlobal(point);
    int32_t row = 0, col = 0;
    bool inHexArea = false, high = false;
    TCustomQuindle& c = Control();
    if (!c.XYToRowCol(row, col, inHexArea, high, local.x(), local.y())) return -1;
    const int32_t offset = c.GetOffset(c.GetTopRow() + row, col);
    if (offset < 0 || offset >= c.GetDataSize()) return -1;
    return QuindleAccessible::CharacterOf(offset) + (inHexArea && !high ? 1 : 0);
  }
  // Brings the row of the first character into view; the caret stays.
  void scrollToSubstring(int startIndex, int) override {
    TCustomQuindle& c = Control();
    if (startIndex < 0 || startIndex >= CharacterCount(c)) return;
    const int32_t row = startIndex / CharsPerByte / c.GetBytesPerRow();
    if (!c.CheckCaretInWindow() || row < c.GetTopRow() || row >= c.GetTopRow() + c.ClientHeight() / std::max(1, c.Canvas()->TextHeight("H")))
      c.SetTopRow(row);
  }
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    // One look for the whole text.
    *startOffset = offset < 0 ? -1 : 0;
    *endOffset = offset < 0 ? -1 : CharacterCount(Control());
    return {};
  }

 private:
  QuindleWidget* FOwner;
};

// The QuindleWidget whose control's window or client widget this is, or null.
QuindleWidget* OwnerOf(QWidget* widget) {
  for (QObject* p = widget->parent(); p != nullptr; p = p->parent()) {
    auto* owner = qobject_cast<QuindleWidget*>(p);
    if (owner == nullptr) continue;
    const HWND window = owner->control()->Handle();
    TQtBackend& backend = QuindleQtBackend();
    return widget == backend.Widget(window) || widget == backend.ClientWidget(window) ? owner : nullptr;
  }
  return nullptr;
}

QAccessibleInterface* Factory(const QString& key, QObject* object) {
  if (auto* widget = qobject_cast<QuindleWidget*>(object))
    return key == QLatin1String("QuindleWidget") ? new TQuindleAccessible(widget, widget) : nullptr;
  // The control's widgets are plain QWidgets.
  if (key != QLatin1String("QWidget") || !object->isWidgetType()) return nullptr;
  QuindleWidget* owner = OwnerOf(static_cast<QWidget*>(object));
  return owner ? new TQuindleAccessible(static_cast<QWidget*>(object), owner) : nullptr;
}

// The object an event is about: the control's widget that has the focus, which a screen reader
// follows, or else the QuindleWidget.
QObject* Subject(QuindleWidget* widget) {
  QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr && focus != widget && OwnerOf(focus) == widget) return focus;
  return widget;
}

}  // namespace

namespace QuindleAccessible {

void InstallFactory() {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(&Factory); });
}

quint64 ValueKey(const TCustomQuindle& control) {
  const int32_t offset = control.GetOffset();
  const auto* data = static_cast<const uint8_t*>(control.GetDataAddr());
  const quint64 byte = data != nullptr && offset >= 0 && offset < control.GetDataSize() ? data[offset] : 0;
  return (static_cast<quint64>(static_cast<uint32_t>(offset)) << 8) | byte;
}

int CharacterOf(qint64 offset) {
  return static_cast<int>(std::clamp<qint64>(CharsPerByte * offset, 0, std::numeric_limits<int>::max()));
}

QString HexText(const QByteArray& bytes) {
  QString text;
  text.reserve(CharsPerByte * bytes.size());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += QLatin1Char(' ');
    const auto b = static_cast<uint8_t>(bytes[i]);
    text += QLatin1Char(HexDigits[b >> 4]);
    text += QLatin1Char(HexDigits[b & 0xF]);
  }
  return text;
}

namespace {

std::function<void(QAccessibleEvent*)>& Observer() {
  static std::function<void(QAccessibleEvent*)> observer;
  return observer;
}

void Send(QAccessibleEvent& event) {
  if (Observer()) Observer()(&event);
  QAccessible::updateAccessibility(&event);
}

}  // namespace

bool Active() { return QAccessible::isActive() || Observer(); }

void SetEventObserver(std::function<void(QAccessibleEvent*)> observer) { Observer() = std::move(observer); }

void CursorMoved(QuindleWidget* widget) {
  if (!Active()) return;
  QAccessibleTextCursorEvent event(Subject(widget), CursorCharacter(*widget->control()));
  Send(event);
}

void SelectionChanged(QuindleWidget* widget) {
  if (!Active()) return;
  int start = -1, end = -1;
  if (widget->selectionLength() > 0) {
    start = CharacterOf(widget->selectionStart());
    end = CharacterOf(widget->selectionStart() + widget->selectionLength()) - 1;
  }
  QAccessibleTextSelectionEvent event(Subject(widget), start, end);
  event.setCursorPosition(CursorCharacter(*widget->control()));
  Send(event);
}

void ValueChanged(QuindleWidget* widget) {
  if (!Active()) return;
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  if (iface == nullptr) return;
  QAccessibleValueChangeEvent event(Subject(widget), iface->text(QAccessible::Value));
  Send(event);
}

void DataChanged(QuindleWidget* widget) {
  if (!Active()) return;
  QAccessibleEvent event(Subject(widget), QAccessible::DescriptionChanged);
  Send(event);
}

void TextChanged(QuindleWidget* widget, qint64 offset, const QByteArray& removed, const QByteArray& inserted) {
  if (!Active() || (removed.isEmpty() && inserted.isEmpty())) return;
  const int position = CharacterOf(offset);
  if (removed.isEmpty()) {
    QAccessibleTextInsertEvent event(Subject(widget), position, HexText(inserted));
    Send(event);
  } else if (inserted.isEmpty()) {
    QAccessibleTextRemoveEvent event(Subject(widget), position, HexText(removed));
    Send(event);
  } else {
    QAccessibleTextUpdateEvent event(Subject(widget), position, HexText(removed), HexText(inserted));
    Send(event);
  }
}

}  // namespace QuindleAccessible
