// SPDX-License-Identifier: MIT
// The whole window of a Qt backend window: its border, its scroll bars and the client area; it
// takes the keyboard focus and turns keys, focus changes, resizes and bar actions into the
// layer's messages.
#pragma once

#include "host/qt/QtBackendImpl.h"

#include <QWidget>

class QScrollBar;

namespace quindle::host {

class TQtClient;

class TQtWindow : public QWidget {
 public:
  TQtWindow(TQtBackend::Impl& impl, HWND handle, const TCreateParams& params, QWidget* parent);

  TQtClient* Client = nullptr;
  QScrollBar* Bars[2] = {nullptr, nullptr};
  QWidget* Corner = nullptr;
  bool BarShown[2] = {false, false};

  // The layer's geometry rule: a border takes 1 pixel a side, a client edge 2, a bar ScrollBarSize.
  int FrameWidth() const { return ((FStyle & WS_BORDER) ? 1 : 0) + ((FExStyle & WS_EX_CLIENTEDGE) ? 2 : 0); }

  // Places the client area and the bars inside the border, synchronously, so that the client
  // size is right at once, also while the window is hidden.
  void Relayout();
  void SetBarShown(int bar, bool shown);
  void DeliverResizeOfWindow();

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  bool WantsTab();
  void DeliverBar(int bar, int code, int track);
  void BarAction(int bar, int action);
  void ThumbReleased(int bar);

  TQtBackend::Impl& FImpl;
  HWND FHandle;
  uint32_t FStyle;
  uint32_t FExStyle;
};

}  // namespace quindle::host
