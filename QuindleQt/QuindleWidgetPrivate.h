// SPDX-License-Identifier: MIT
// The inside of QuindleWidget, shared by the files that implement it: the control it owns (a
// TQuindle that tells the widget after every message it handled), what the widget last
// signalled, the checks of the values the programming interface takes, the update bracket that
// coalesces the repaints of many edits, and the conversions between Qt's types and the control's.
#pragma once

#include "Quindle/Quindle.h"
#include "QuindleQt/QuindleWidget.h"

#include <QColor>
#include <QString>

#include <array>
#include <exception>
#include <limits>
#include <memory>

namespace quindle::widget {

/// The most bytes the control holds.
constexpr qint64 MaxDataSize = std::numeric_limits<int32_t>::max();

/// A Qt colour as the control's.
TColor TColorOf(const QColor& color);
/// The control's colour as Qt's.
QColor QColorOf(TColor color);

/// The control as the widget owns it: after every message it handled (a key, a click, the wheel,
/// a scroll, the focus) the widget compares its state with what it last signalled, since the
/// control itself reports only some caret moves; the Insert key switches between overwriting and
/// inserting.
class TWidgetQuindle : public TQuindle {
 public:
  TWidgetQuindle(QuindleWidget& widget, void (QuindleWidget::*report)()) : TQuindle(nullptr), FWidget(widget), FReport(report) {}
  void WndProc(TMessage& message) override;

 protected:
  void KeyDown(WORD& key, TShiftState shift) override;
  // A new size may fit another number of bytes on a row.
  void Resize() override;

 private:
  QuindleWidget& FWidget;
  void (QuindleWidget::*FReport)();
  int FDepth = 0;
};

}  // namespace quindle::widget

// What the widget last signalled, so that a signal goes out only when its value changed, the
// state it calls clean, and the reason of the last refusal.
class QuindleWidgetPrivate {
 public:
  explicit QuindleWidgetPrivate(QuindleWidget& widget) : Widget(widget) {}
  QuindleWidget& Widget;
  std::unique_ptr<quindle::widget::TWidgetQuindle> Control;
  mutable QString ErrorString;
  qint64 CursorPosition = 0;
  qint64 SelectionStart = -1;
  qint64 SelectionLength = 0;
  bool Modified = false;
  bool CanUndo = false;
  bool CanRedo = false;
  bool ReadOnly = false;
  bool Overwrite = true;
  int BytesPerLine = 16;
  std::array<qint64, 10> Bookmarks{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  quint64 AccessibleValue = 0;  // offset and byte last announced to assistive technology
  // The history position of the bytes as last loaded, saved or marked unmodified: undo and redo
  // that come back to it make the data unmodified again.
  quint64 CleanPosition = 0;
  bool CleanKnown = true;
  quint64 LastPosition = 0;  // the history position last reported
  bool InsideChange = false;  // reporting from a notification of the control
  // The update bracket that the next pass of the event loop closes.
  bool BracketOpen = false;
  // Set while the widget itself changes the control's font, so that its own font change
  // notification is not taken for a host's QWidget::setFont.
  bool SettingFont = false;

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
  bool CheckOffset(const char* operation, qint64 offset, qint64 last) const;
  // length bytes from offset, all inside the data.
  bool CheckRange(const char* operation, qint64 offset, qint64 length) const;
  // The size a change leaves: at least one byte, at most what 32-bit offsets reach.
  bool CheckNewSize(const char* operation, qint64 size) const;
  // Refuses a change of the bytes while the user may not make one.
  bool CheckWritable(const char* operation) const;
  // A bookmark number, 0 to 9.
  bool CheckBookmark(const char* operation, int index) const;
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
  // Runs an edit inside the update bracket that the next pass of the event loop closes, so that
  // many edits in a row repaint once.
  template <typename Edit>
  bool Coalesced(Edit&& edit) {
    OpenBracket();
    return Guard(edit);
  }
  void OpenBracket();
  void CloseBracket();
};
