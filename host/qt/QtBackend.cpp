// SPDX-License-Identifier: MIT
// The Qt 6 backend itself: each control window as a window widget (frame, bars, client area),
// created inside its parent's client area or a host widget, placed, shown and destroyed; focus,
// capture, pointer and the Qt side's view of the windows. Drawing, fonts, code pages, the caret,
// the clipboard, keys and the delivery of input are in the other QtBackend files here.
#include "host/qt/QtBackendImpl.h"

#include "host/qt/QtClient.h"
#include "host/qt/QtWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QScrollBar>

#include <algorithm>

namespace quindle::host {

TQtWindow* TQtBackend::Impl::WidgetOf(HWND window) const {
  const Window* w = Find(window);
  return w ? w->Widget.data() : nullptr;
}

TQtClient* TQtBackend::Impl::ClientOf(HWND window) const {
  TQtWindow* w = WidgetOf(window);
  return w ? w->Client : nullptr;
}

QImage* TQtBackend::Impl::ImageOf(HWND window) const {
  TQtClient* c = ClientOf(window);
  return c ? &c->Image : nullptr;
}

TQtBackend::TQtBackend() : FImpl(std::make_unique<Impl>(*this)) {
  FImpl->PreviousFontDialog = SetFontDialogRunner(
      [this](const TFontDialog& dialog, TFont& chosen) { return qtbackend::RunQtFontDialog(*this, dialog, chosen); });
  QObject::connect(&FImpl->Blink, &QTimer::timeout, [impl = FImpl.get()] {
    impl->BlinkPhase = !impl->BlinkPhase;
    impl->UpdateCaretArea();
  });
}

TQtBackend::~TQtBackend() {
  SetFontDialogRunner(std::move(FImpl->PreviousFontDialog));
  for (auto& [handle, w] : FImpl->Windows)
    if (w->Widget) delete w->Widget.data();
  // Their events reach this backend: none may outlive it.
  for (const QPointer<TQtWindow>& widget : FImpl->Dying)
    if (widget) delete widget.data();
}

HWND TQtBackend::CreateWindow(TWinControl& control, const TCreateParams& params) {
  const HWND handle = FImpl->NextHandle++;
  QWidget* parent = nullptr;
  if (params.WndParent) parent = FImpl->ClientOf(params.WndParent);
  QWidget* host = nullptr;
  if (!parent)
    if (auto it = FImpl->Hosts.find(&control); it != FImpl->Hosts.end() && it->second) parent = host = it->second.data();

  auto record = std::make_unique<Impl::Window>();
  record->Handle = handle;
  record->Control = &control;
  record->Params = params;
  Impl::Window& w = *record;
  FImpl->Windows.emplace(handle, std::move(record));

  auto* widget = new TQtWindow(*FImpl, handle, params, parent);
  w.Widget = widget;
  if (!parent) widget->setWindowTitle(QString::fromStdString(control.Name().empty() ? control.ClassName() : control.Name()));
  FImpl->ApplyingBounds = true;
  widget->setGeometry(params.X, params.Y, std::max(0, params.Width), std::max(0, params.Height));
  FImpl->ApplyingBounds = false;
  widget->Relayout();
  if (host && host->layout()) host->layout()->addWidget(widget);
  return handle;
}

void TQtBackend::DestroyWindow(HWND window) {
  auto it = FImpl->Windows.find(window);
  if (it == FImpl->Windows.end()) return;
  QPointer<TQtWindow> widget = it->second->Widget;
  // Forgotten first, so that the focus and hide events of its going reach no control.
  FImpl->Windows.erase(it);
  if (FImpl->Focus == window) FImpl->Focus = 0;
  if (FImpl->Capture == window) FImpl->Capture = 0;
  if (FImpl->Caret.Window == window) FImpl->Blink.stop();
  if (!widget) return;
  widget->hide();
  // Its own event handler may be what destroys it.
  widget->deleteLater();
  std::erase_if(FImpl->Dying, [](const QPointer<TQtWindow>& p) { return p.isNull(); });
  FImpl->Dying.push_back(widget);
}

void TQtBackend::SetWindowBounds(HWND window, int x, int y, int width, int height) {
  TQtWindow* w = FImpl->WidgetOf(window);
  if (!w) return;
  FImpl->ApplyingBounds = true;
  w->setGeometry(x, y, std::max(0, width), std::max(0, height));
  FImpl->ApplyingBounds = false;
  w->Relayout();
}

void TQtBackend::SetWindowVisible(HWND window, bool visible) {
  if (TQtWindow* w = FImpl->WidgetOf(window)) w->setVisible(visible);
}

TSize TQtBackend::ClientSize(HWND window) {
  TQtWindow* w = FImpl->WidgetOf(window);
  if (!w) return {};
  return TSize{w->Client->width(), w->Client->height()};
}

TPoint TQtBackend::ClientOrigin(HWND window) {
  TQtWindow* w = FImpl->WidgetOf(window);
  if (!w) return {};
  const QPoint p = w->Client->mapToGlobal(QPoint(0, 0));
  return TPoint{p.x(), p.y()};
}

void TQtBackend::InvalidateWindow(HWND window) {
  Impl::Window* w = FImpl->Find(window);
  if (!w) return;
  w->PaintDue = true;
  if (TQtClient* c = FImpl->ClientOf(window)) c->update();
}

void TQtBackend::UpdateWindow(HWND window) {
  Impl::Window* w = FImpl->Find(window);
  if (!w || !w->PaintDue) return;
  FImpl->RunPaintCycle(*w);
}

void TQtBackend::ScrollBarChanged(HWND window, int bar, const TScrollBarState& state) {
  TQtWindow* w = FImpl->WidgetOf(window);
  if (!w || bar < 0 || bar > 1) return;
  QScrollBar* sb = w->Bars[bar];
  {
    const QSignalBlocker block(sb);
    sb->setRange(state.Min, std::max(state.Min, state.LastReachable()));
    sb->setPageStep(std::max(state.Page, 0));
    sb->setSingleStep(1);
    sb->setValue(state.Pos);
    sb->setEnabled(state.Enabled);
  }
  w->SetBarShown(bar, state.Shown);
}

// The layer delivers the focus messages of its own SetFocus; the focus events Qt sends for this
// change find the focus already moved and deliver nothing more.
void TQtBackend::SetFocus(HWND window) {
  const HWND old = FImpl->Focus;
  FImpl->Focus = window;
  if (window == 0) {
    if (TQtWindow* w = FImpl->WidgetOf(old); w && w->hasFocus()) w->clearFocus();
    return;
  }
  TQtWindow* w = FImpl->WidgetOf(window);
  if (!w) return;
  // Qt keeps the focus of a window that is not active until it becomes active; activating it
  // here would echo back later as a focus change nobody made.
  w->setFocus(Qt::OtherFocusReason);
}

HWND TQtBackend::GetFocus() { return FImpl->Focus; }
void TQtBackend::SetCapture(HWND window) { FImpl->Capture = window; }
void TQtBackend::ReleaseCapture() { FImpl->Capture = 0; }
HWND TQtBackend::GetCapture() { return FImpl->Capture; }

TPoint TQtBackend::CursorPos() {
  const QPoint p = QCursor::pos();
  return TPoint{p.x(), p.y()};
}

bool TQtBackend::ButtonDown(int vkButton) {
  const Qt::MouseButtons b = QGuiApplication::mouseButtons();
  switch (vkButton) {
    case VK_LBUTTON: return (b & Qt::LeftButton) != 0;
    case VK_RBUTTON: return (b & Qt::RightButton) != 0;
    case VK_MBUTTON: return (b & Qt::MiddleButton) != 0;
    default: return false;
  }
}

QWidget* TQtBackend::Widget(HWND window) const { return FImpl->WidgetOf(window); }
QWidget* TQtBackend::ClientWidget(HWND window) const { return FImpl->ClientOf(window); }
const QImage* TQtBackend::Surface(HWND window) const { return FImpl->ImageOf(window); }

QScrollBar* TQtBackend::ScrollBar(HWND window, int bar) const {
  TQtWindow* w = FImpl->WidgetOf(window);
  return w && bar >= 0 && bar <= 1 ? w->Bars[bar] : nullptr;
}

HWND TQtBackend::WindowOfWidget(const QWidget* widget) const {
  for (const QWidget* p = widget; p; p = p->parentWidget())
    for (const auto& [handle, w] : FImpl->Windows)
      if (w->Widget.data() == p) return handle;
  return 0;
}

void TQtBackend::SetHostWidget(TWinControl& control, QWidget* host) {
  if (host)
    FImpl->Hosts[&control] = host;
  else
    FImpl->Hosts.erase(&control);
}

int TQtBackend::PaintCycles(HWND window) const {
  const Impl::Window* w = FImpl->Find(window);
  return w ? w->Cycles : 0;
}

}  // namespace quindle::host
