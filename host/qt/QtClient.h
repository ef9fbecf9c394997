// SPDX-License-Identifier: MIT
// The client area of a Qt backend window: shows the window's backing image with the caret over
// it, and takes mouse and wheel input.
#pragma once

#include "host/qt/QtBackendImpl.h"

#include <QImage>
#include <QWidget>

class QMouseEvent;
class QWheelEvent;

namespace quindle::host {

class TQtClient : public QWidget {
 public:
  TQtClient(TQtBackend::Impl& impl, HWND handle, QWidget* parent);

  QImage Image;

  // Gives the image the client's size, keeping what was drawn and filling the rest with the
  // window's colour until the paint cycle that the growth makes due.
  void EnsureImage(const QSize& size);

  // A wheel turn over the client or one of the window's bars, for window h.
  static void Wheel(TQtBackend::Impl& impl, HWND h, QWheelEvent* e);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  static bool ButtonOf(Qt::MouseButton b, TMouseButton& out);
  void Press(QMouseEvent* e, bool doubleClick);

  TQtBackend::Impl& FImpl;
  HWND FHandle;
};

}  // namespace quindle::host
