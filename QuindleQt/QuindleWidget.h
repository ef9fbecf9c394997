// QuindleWidget: a Qt widget that owns a TQuindle on the Qt backend, so that a Qt program puts
// the hex-editor control into a layout like any other widget and hears of its changes as Qt
// signals. The control's stored properties appear as Qt properties with the control's defaults
// (each with a reset), so that a form editor keeps only the values that differ.
#pragma once

#include "Quindle/Quindle.h"

#include <QColor>
#include <QFont>
#include <QWidget>

#include <memory>

namespace quindle::host {
class TQtBackend;
}

// The Qt backend of the process: the one installed, or one made and installed now (it lives as
// long as the QApplication). Needs a QApplication.
quindle::host::TQtBackend& QuindleQtBackend();

class QuindleWidget : public QWidget {
  Q_OBJECT
  Q_PROPERTY(BorderStyle borderStyle READ borderStyle WRITE setBorderStyle RESET resetBorderStyle)
  Q_PROPERTY(ScrollBarStyle scrollBars READ scrollBars WRITE setScrollBars RESET resetScrollBars)
  Q_PROPERTY(bool tabStop READ tabStop WRITE setTabStop RESET resetTabStop)
  Q_PROPERTY(QColor color READ color WRITE setColor RESET resetColor)
  Q_PROPERTY(bool ctl3D READ ctl3D WRITE setCtl3D RESET resetCtl3D)
  Q_PROPERTY(QFont controlFont READ controlFont WRITE setControlFont RESET resetControlFont)
  Q_PROPERTY(CharStyle drawCharStyle READ drawCharStyle WRITE setDrawCharStyle RESET resetDrawCharStyle)
  Q_PROPERTY(int undoLimit READ undoLimit WRITE setUndoLimit RESET resetUndoLimit)
  Q_PROPERTY(Options options READ options WRITE setOptions RESET resetOptions)
  Q_PROPERTY(QColor addressBackColor READ addressBackColor WRITE setAddressBackColor RESET resetAddressBackColor)
  Q_PROPERTY(QColor addressForeColor READ addressForeColor WRITE setAddressForeColor RESET resetAddressForeColor)
  Q_PROPERTY(QColor hexBackColor READ hexBackColor WRITE setHexBackColor RESET resetHexBackColor)
  Q_PROPERTY(QColor hexForeColor READ hexForeColor WRITE setHexForeColor RESET resetHexForeColor)
  Q_PROPERTY(QColor charBackColor READ charBackColor WRITE setCharBackColor RESET resetCharBackColor)
  Q_PROPERTY(QColor charForeColor READ charForeColor WRITE setCharForeColor RESET resetCharForeColor)
  Q_PROPERTY(QColor caretBackColor READ caretBackColor WRITE setCaretBackColor RESET resetCaretBackColor)
  Q_PROPERTY(QColor caretForeColor READ caretForeColor WRITE setCaretForeColor RESET resetCaretForeColor)
  Q_PROPERTY(QColor selectionBackColor READ selectionBackColor WRITE setSelectionBackColor RESET resetSelectionBackColor)
  Q_PROPERTY(QColor selectionForeColor READ selectionForeColor WRITE setSelectionForeColor RESET resetSelectionForeColor)

 public:
  enum BorderStyle { NoBorder = quindle::bsNone, SingleBorder = quindle::bsSingle };
  Q_ENUM(BorderStyle)
  enum ScrollBarStyle { NoScrollBars = quindle::ssNone, HorizontalScrollBar = quindle::ssHorizontal, VerticalScrollBar = quindle::ssVertical, BothScrollBars = quindle::ssBoth };
  Q_ENUM(ScrollBarStyle)
  enum CharStyle { GeneralChars = quindle::dcGeneral, DotForSpecialChars = quindle::dcDotForSpec, DoubleByteChars = quindle::dcDblByteChar };
  Q_ENUM(CharStyle)
  enum Option {
    Editing = 1 << quindle::hoEditing,
    ShowCaret = 1 << quindle::hoShowCaret,
    AutoHideSelection = 1 << quindle::hoAutoHideSelection,
    AllowSelect = 1 << quindle::hoAllowSelect,
  };
  Q_DECLARE_FLAGS(Options, Option)
  Q_FLAG(Options)

  explicit QuindleWidget(QWidget* parent = nullptr);
  ~QuindleWidget() override;

  // The control itself: its whole programming interface (data, caret, selection, clipboard,
  // search, export, properties). Its window lives inside this widget.
  quindle::TQuindle* control() const { return FControl.get(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  BorderStyle borderStyle() const;
  void setBorderStyle(BorderStyle style);
  void resetBorderStyle() { setBorderStyle(SingleBorder); }
  ScrollBarStyle scrollBars() const;
  void setScrollBars(ScrollBarStyle bars);
  void resetScrollBars() { setScrollBars(BothScrollBars); }
  bool tabStop() const;
  void setTabStop(bool tabStop);
  void resetTabStop() { setTabStop(true); }
  QColor color() const;
  void setColor(const QColor& color);
  void resetColor();
  bool ctl3D() const;
  void setCtl3D(bool ctl3D);
  void resetCtl3D() { setCtl3D(true); }
  // The control's font: family, pixel height and style. Only fixed-pitch fonts are taken; for
  // any other the font stays as it was and the answer is false.
  QFont controlFont() const;
  bool setControlFont(const QFont& font);
  void resetControlFont();
  CharStyle drawCharStyle() const;
  void setDrawCharStyle(CharStyle style);
  void resetDrawCharStyle() { setDrawCharStyle(DoubleByteChars); }
  int undoLimit() const;
  void setUndoLimit(int limit);
  void resetUndoLimit() { setUndoLimit(10); }
  Options options() const;
  void setOptions(Options options);
  void resetOptions() { setOptions(Options(quindle::AllQuindleOptions)); }

  QColor addressBackColor() const;
  void setAddressBackColor(const QColor& color);
  void resetAddressBackColor();
  QColor addressForeColor() const;
  void setAddressForeColor(const QColor& color);
  void resetAddressForeColor();
  QColor hexBackColor() const;
  void setHexBackColor(const QColor& color);
  void resetHexBackColor();
  QColor hexForeColor() const;
  void setHexForeColor(const QColor& color);
  void resetHexForeColor();
  QColor charBackColor() const;
  void setCharBackColor(const QColor& color);
  void resetCharBackColor();
  QColor charForeColor() const;
  void setCharForeColor(const QColor& color);
  void resetCharForeColor();
  QColor caretBackColor() const;
  void setCaretBackColor(const QColor& color);
  void resetCaretBackColor();
  QColor caretForeColor() const;
  void setCaretForeColor(const QColor& color);
  void resetCaretForeColor();
  QColor selectionBackColor() const;
  void setSelectionBackColor(const QColor& color);
  void resetSelectionBackColor();
  QColor selectionForeColor() const;
  void setSelectionForeColor(const QColor& color);
  void resetSelectionForeColor();

 signals:
  void changed();           // OnChange: the bytes changed
  void selectionChanged();  // OnSelectionChange
  void caretMoved();        // OnCaretMove

 protected:
  void childEvent(QChildEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  std::unique_ptr<quindle::TQuindle> FControl;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(QuindleWidget::Options)
