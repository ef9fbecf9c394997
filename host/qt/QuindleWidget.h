// QuindleWidget: a Qt widget that owns a TQuindle on the Qt backend, so that a Qt program puts
// the hex-editor control into a layout like any other widget and hears of its changes as Qt
// signals.
#pragma once

#include "Quindle/Quindle.h"

#include <QWidget>

#include <memory>

class TQtBackend;

// The Qt backend of the process: the one installed, or one made and installed now (it lives as
// long as the QApplication). Needs a QApplication.
TQtBackend& QuindleQtBackend();

class QuindleWidget : public QWidget {
  Q_OBJECT
 public:
  explicit QuindleWidget(QWidget* parent = nullptr);
  ~QuindleWidget() override;

  // The control itself: its whole programming interface (data, caret, selection, clipboard,
  // search, export, properties). Its window lives inside this widget.
  TQuindle* control() const { return FControl.get(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void changed();           // OnChange: the bytes changed
  void selectionChanged();  // OnSelectionChange
  void caretMoved();        // OnCaretMove

 protected:
  void childEvent(QChildEvent* event) override;

 private:
  std::unique_ptr<TQuindle> FControl;
};
