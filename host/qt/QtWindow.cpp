// SPDX-License-Identifier: MIT
// The whole window of a Qt backend window: frame and bars laid out around the client area, the
// sunken edge painted, and keys, focus changes, resizes and bar actions delivered to the layer.
#include "host/qt/QtWindow.h"

#include "host/qt/QtClient.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace quindle::host {

TQtWindow::TQtWindow(TQtBackend::Impl& impl, HWND handle, const TCreateParams& params, QWidget* parent)
    : QWidget(parent), FImpl(impl), FHandle(handle), FStyle(params.Style), FExStyle(params.ExStyle) {
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  Client = new TQtClient(impl, handle, this);
  for (int bar = 0; bar < 2; ++bar) {
    Bars[bar] = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, this);
    Bars[bar]->setFocusPolicy(Qt::NoFocus);
    Bars[bar]->setRange(0, 0);
    Bars[bar]->installEventFilter(this);
    QObject::connect(Bars[bar], &QAbstractSlider::actionTriggered, this, [this, bar](int action) { BarAction(bar, action); });
    QObject::connect(Bars[bar], &QAbstractSlider::sliderReleased, this, [this, bar] { ThumbReleased(bar); });
  }
  Corner = new QWidget(this);
  Corner->setAutoFillBackground(true);
  Corner->setBackgroundRole(QPalette::Button);
  BarShown[SB_HORZ] = (params.Style & WS_HSCROLL) != 0;
  BarShown[SB_VERT] = (params.Style & WS_VSCROLL) != 0;
}

void TQtWindow::Relayout() {
  const int f = FrameWidth();
  const QRect inner = rect().adjusted(f, f, -f, -f);
  const int ext = ScrollBarSize;
  const bool v = BarShown[SB_VERT], h = BarShown[SB_HORZ];
  const int cw = std::max(0, inner.width() - (v ? ext : 0));
  const int ch = std::max(0, inner.height() - (h ? ext : 0));
  Client->setGeometry(inner.x(), inner.y(), cw, ch);
  Bars[SB_VERT]->setGeometry(inner.x() + cw, inner.y(), ext, ch);
  Bars[SB_VERT]->setVisible(v);
  Bars[SB_HORZ]->setGeometry(inner.x(), inner.y() + ch, cw, ext);
  Bars[SB_HORZ]->setVisible(h);
  Corner->setGeometry(inner.x() + cw, inner.y() + ch, ext, ext);
  Corner->setVisible(v && h);
  Client->EnsureImage(QSize(cw, ch));
}

void TQtWindow::SetBarShown(int bar, bool shown) {
  if (BarShown[bar] == shown) return;
  BarShown[bar] = shown;
  const QSize before = Client->size();
  Relayout();
  // A bar that comes or goes changes the client size as a resize of the window would.
  if (Client->size() != before) DeliverResizeOfWindow();
}

void TQtWindow::DeliverResizeOfWindow() {
  const HWND h = FHandle;
  FImpl.Post(h, false, [h] {
    if (TWinControl* c = FindControl(h)) DeliverResize(*c);
  });
}

bool TQtWindow::event(QEvent* e) {
  // The application's new palette reaches a child window as a palette change of its own.
  if (e->type() == QEvent::ApplicationPaletteChange || e->type() == QEvent::PaletteChange) FImpl.SystemColorsValid = false;
  // Tab and Shift+Tab reach the control instead of moving the focus when it asks for them.
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        WantsTab()) {
      keyPressEvent(k);
      return true;
    }
  }
  return QWidget::event(e);
}

bool TQtWindow::eventFilter(QObject* watched, QEvent* e) {
  for (int bar = 0; bar < 2; ++bar) {
    if (watched != Bars[bar]) continue;
    if (e->type() == QEvent::Wheel) {
      TQtClient::Wheel(FImpl, FHandle, static_cast<QWheelEvent*>(e));
      return true;
    }
    // The end of a click on an arrow or the trough; a thumb drag ends through sliderReleased.
    if (e->type() == QEvent::MouseButtonRelease && !Bars[bar]->isSliderDown()) DeliverBar(bar, SB_ENDSCROLL, 0);
  }
  return QWidget::eventFilter(watched, e);
}

void TQtWindow::keyPressEvent(QKeyEvent* e) {
  const WORD vk = VirtualKeyOfQtKey(e->key(), e->modifiers(), e->nativeScanCode());
  const TShiftState shift = ShiftStateOf(e->modifiers(), QGuiApplication::mouseButtons());
  const std::string chars = CharactersOfKeyEvent(*e);
  const HWND h = FHandle;
  if (vk != 0)
    FImpl.Post(h, false, [h, vk, shift] {
      if (TWinControl* c = FindControl(h)) DeliverKeyDown(*c, vk, shift);
    });
  for (char ch : chars)
    FImpl.Post(h, false, [h, ch] {
      if (TWinControl* c = FindControl(h)) DeliverChar(*c, ch);
    });
  e->accept();
}

void TQtWindow::keyReleaseEvent(QKeyEvent* e) {
  if (e->isAutoRepeat()) return;
  const WORD vk = VirtualKeyOfQtKey(e->key(), e->modifiers(), e->nativeScanCode());
  if (vk == 0) return;
  const TShiftState shift = ShiftStateOf(e->modifiers(), QGuiApplication::mouseButtons());
  const HWND h = FHandle;
  FImpl.Post(h, false, [h, vk, shift] {
    if (TWinControl* c = FindControl(h)) DeliverKeyUp(*c, vk, shift);
  });
}

// Focus changes the layer did not make itself (Tab, another widget, the window's activation)
// reach the controls; a popup menu takes no focus from the window, as a system menu would not.
void TQtWindow::focusInEvent(QFocusEvent* e) {
  if (e->reason() == Qt::PopupFocusReason || FImpl.Focus == FHandle || !FImpl.Find(FHandle)) return;
  const HWND old = FImpl.Focus;
  FImpl.Focus = FHandle;
  const HWND h = FHandle;
  FImpl.Post(h, false, [h, old] { DeliverFocus(h, old); });
}

void TQtWindow::focusOutEvent(QFocusEvent* e) {
  if (e->reason() == Qt::PopupFocusReason || FImpl.Focus != FHandle || !FImpl.Find(FHandle)) return;
  FImpl.Focus = 0;
  const HWND h = FHandle;
  FImpl.Post(h, false, [h] { DeliverFocus(0, h); });
}

void TQtWindow::resizeEvent(QResizeEvent*) {
  const QSize before = Client->size();
  Relayout();
  if (FImpl.ApplyingBounds) return;
  // A size the layer did not set itself (a layout, the user) becomes the control's bounds,
  // which tells the control of the resize.
  const HWND h = FHandle;
  const QRect g = geometry();
  const bool clientChanged = Client->size() != before;
  FImpl.Post(h, false, [h, g, clientChanged] {
    TWinControl* c = FindControl(h);
    if (!c) return;
    if (c->Left() != g.x() || c->Top() != g.y() || c->Width() != g.width() || c->Height() != g.height())
      c->SetBounds(g.x(), g.y(), g.width(), g.height());
    else if (clientChanged)
      DeliverResize(*c);
  });
}

void TQtWindow::paintEvent(QPaintEvent*) {
  if (FrameWidth() == 0) return;
  QPainter p(this);
  QRect r = rect();
  if (FStyle & WS_BORDER) {
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
  }
  if (!(FExStyle & WS_EX_CLIENTEDGE)) return;
  // A sunken edge: shadow above and left, light below and right, two lines deep.
  const QColor shadow = palette().color(QPalette::Mid), dark = palette().color(QPalette::Shadow);
  const QColor light = palette().color(QPalette::Light), mid = palette().color(QPalette::Midlight);
  auto edge = [&](const QRect& e, const QColor& tl, const QColor& br) {
    p.setPen(tl);
    p.drawLine(e.topLeft(), e.topRight());
    p.drawLine(e.topLeft(), e.bottomLeft());
    p.setPen(br);
    p.drawLine(e.bottomLeft(), e.bottomRight());
    p.drawLine(e.topRight(), e.bottomRight());
  };
  edge(r.adjusted(0, 0, -1, -1), shadow, light);
  edge(r.adjusted(1, 1, -2, -2), dark, mid);
}

bool TQtWindow::WantsTab() {
  TWinControl* c = FindControl(FHandle);
  if (!c) return false;
  try {
    return (c->Perform(WM_GETDLGCODE) & DLGC_WANTTAB) != 0;
  } catch (const std::exception& e) {
    FImpl.ReportException(e);
    return false;
  }
}

void TQtWindow::DeliverBar(int bar, int code, int track) {
  const HWND h = FHandle;
  FImpl.Post(h, false, [h, bar, code, track] {
    if (TWinControl* c = FindControl(h)) DeliverScroll(*c, bar, code, track);
  });
}

// A user action on a bar becomes the scroll code of the Windows model; the bar then shows the
// position the control chose, not the one Qt would have stepped to.
void TQtWindow::BarAction(int bar, int action) {
  QScrollBar* sb = Bars[bar];
  int code = -1, track = 0;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove:
      code = SB_THUMBTRACK;
      track = sb->sliderPosition();
      if (TQtBackend::Impl::Window* w = FImpl.Find(FHandle)) w->LastTrack[bar] = track;
      break;
    default: return;
  }
  DeliverBar(bar, code, track);
  sb->setSliderPosition(ScrollBarState(FHandle, bar).Pos);
}

void TQtWindow::ThumbReleased(int bar) {
  TQtBackend::Impl::Window* w = FImpl.Find(FHandle);
  const int track = w ? w->LastTrack[bar] : Bars[bar]->sliderPosition();
  DeliverBar(bar, SB_THUMBPOSITION, track);
  DeliverBar(bar, SB_ENDSCROLL, 0);
  const QSignalBlocker block(Bars[bar]);
  Bars[bar]->setValue(ScrollBarState(FHandle, bar).Pos);
}

}  // namespace quindle::host
