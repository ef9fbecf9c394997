// SPDX-License-Identifier: MIT
// The client area of a Qt backend window: its backing image, the caret drawn inverted over it,
// and the mouse and wheel input it turns into the layer's messages.
#include "host/qt/QtClient.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>

namespace quindle::host {

// Input and drawing cross here in opposite directions. A mouse or wheel handler copies what it
// needs out of the Qt event and posts a closure, which runs at once or, while a control sleeps,
// waits in the queue; the closure finds the control again by handle and does nothing if there is
// none. Drawing lands in the image first, and painting copies the exposed part to the screen,
// after running a paint cycle if one is due. A resize replaces the image and, when it grew, makes
// that cycle due.
TQtClient::TQtClient(TQtBackend::Impl& impl, HWND handle, QWidget* parent) : QWidget(parent), FImpl(impl), FHandle(handle) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
}

void TQtClient::EnsureImage(const QSize& size) {
  if (Image.size() == size) return;
  // A negative side becomes 0, so an invalid size of -1 x -1 gives an empty image.
  QImage next(size.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
  TQtBackend::Impl::Window* w = FImpl.Find(FHandle);
  next.fill(w && w->Control ? FImpl.Rgb(w->Control->Color()) : qRgb(255, 255, 255));
  if (!Image.isNull()) {
    const int rows = std::min(Image.height(), next.height());
    // Four bytes per RGB32 pixel over the narrower width: going from 300 to 200 pixels copies 800
    // bytes a row, within both images.
    const int bytes = std::min(Image.width(), next.width()) * 4;
    for (int y = 0; y < rows; ++y) std::memcpy(next.scanLine(y), Image.constScanLine(y), static_cast<size_t>(bytes));
  }
  // Compared before the old image is replaced. Growth in one direction is enough: 300x200 to
  // 250x260 needs a cycle, while a pure shrink already has all its pixels.
  const bool grew = size.width() > Image.width() || size.height() > Image.height();
  Image = std::move(next);
  if (w && grew) {
    w->PaintDue = true;
    update();
  }
}

void TQtClient::paintEvent(QPaintEvent* event) {
  TQtBackend::Impl::Window* w = FImpl.Find(FHandle);
  // The paint cycle runs here when one is due, but never inside a delivery that slept: the
  // control is in the middle of its own work then and has drawn what it wants shown.
  if (w && w->PaintDue && FImpl.SleepDepth == 0 && FImpl.DeliveryDepth == 0) FImpl.RunPaintCycle(*w);
  QPainter p(this);
  const QRect r = event->rect();
  p.drawImage(r.topLeft(), Image, r);
  const TCaretState& caret = FImpl.Caret;
  // With blinking off the caret shows steadily, whatever the phase.
  if (caret.Window == FHandle && caret.Visible() && (FImpl.BlinkPhase || !FImpl.Blinking)) {
    const QRect cell = QRect(caret.X, caret.Y, caret.Width, caret.Height).intersected(Image.rect());
    if (!cell.isEmpty()) {
      // Only a copy is inverted; the backing image never holds the caret, so repainting without it
      // is enough to erase it.
      QImage inverted = Image.copy(cell);
      inverted.invertPixels();
      p.drawImage(cell.topLeft(), inverted);
    }
  }
}

void TQtClient::resizeEvent(QResizeEvent*) { EnsureImage(size()); }

void TQtClient::mousePressEvent(QMouseEvent* e) { Press(e, false); }

void TQtClient::mouseDoubleClickEvent(QMouseEvent* e) {
  TQtBackend::Impl::Window* w = FImpl.Find(FHandle);
  // Qt sends this event in place of the second press, so a window class without CS_DBLCLKS still
  // gets an ordinary press.
  Press(e, w && (w->Params.WindowClassStyle & CS_DBLCLKS) != 0);
}

void TQtClient::mouseReleaseEvent(QMouseEvent* e) {
  TMouseButton button;
  if (!ButtonOf(e->button(), button)) return;
  const TShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
  const QPoint p = e->position().toPoint();
  // The closure holds the handle, not this widget, because it may run after the widget is gone.
  const HWND h = FHandle;
  FImpl.Post(h, false, [h, button, shift, p] {
    if (TWinControl* c = FindControl(h)) DeliverMouseUp(*c, button, shift, p.x(), p.y());
  });
}

void TQtClient::mouseMoveEvent(QMouseEvent* e) {
  const TShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
  const QPoint p = e->position().toPoint();
  const HWND h = FHandle;
  // Marked as a move, so that consecutive ones held for the same window collapse into the last.
  FImpl.Post(h, true, [h, shift, p] {
    if (TWinControl* c = FindControl(h)) DeliverMouseMove(*c, shift, p.x(), p.y());
  });
}

void TQtClient::wheelEvent(QWheelEvent* e) { Wheel(FImpl, FHandle, e); }

void TQtClient::Wheel(TQtBackend::Impl& impl, HWND h, QWheelEvent* e) {
  const int delta = e->angleDelta().y();
  if (delta == 0) return;
  const TShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
  // Screen coordinates, since the event may come from a bar whose own origin is not the client's.
  const QPoint g = e->globalPosition().toPoint();
  impl.Post(h, false, [h, shift, delta, g] {
    if (TWinControl* c = FindControl(h)) DeliverMouseWheel(*c, shift, delta, TPoint{g.x(), g.y()});
  });
  e->accept();
}

bool TQtClient::ButtonOf(Qt::MouseButton b, TMouseButton& out) {
  switch (b) {
    case Qt::LeftButton: out = mbLeft; return true;
    case Qt::RightButton: out = mbRight; return true;
    case Qt::MiddleButton: out = mbMiddle; return true;
    // The output stays unset here, so callers return before reading it.
    default: return false;
  }
}

void TQtClient::Press(QMouseEvent* e, bool doubleClick) {
  TMouseButton button;
  if (!ButtonOf(e->button(), button)) return;
  TShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
  if (doubleClick) shift |= ssDouble;
  const QPoint p = e->position().toPoint();
  const HWND h = FHandle;
  FImpl.Post(h, false, [h, button, shift, p, doubleClick] {
    if (TWinControl* c = FindControl(h)) DeliverMouseDown(*c, button, shift, p.x(), p.y(), doubleClick);
  });
}

}  // namespace quindle::host
