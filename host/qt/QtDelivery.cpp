// SPDX-License-Identifier: MIT
// How Qt's input reaches the layer: one delivery at a time with its exceptions kept from Qt's
// dispatch, input held back while a control sleeps on the event loop and delivered after, and
// the paint cycles of the windows.
#include "host/qt/QtBackendImpl.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <thread>

namespace quindle::host {

void TQtBackend::Impl::Run(const std::function<void()>& action) {
  ++DeliveryDepth;
  try {
    action();
  } catch (const std::exception& e) {
    ReportException(e);
  }
  --DeliveryDepth;
  if (DeliveryDepth == 0) FlushPending();
}

void TQtBackend::Impl::Post(HWND window, bool move, std::function<void()> action) {
  if (SleepDepth == 0) {
    Run(action);
    return;
  }
  // Moves that pile up while the thread sleeps stand for the last one alone.
  if (move && !Pending.empty() && Pending.back().Move && Pending.back().Window == window)
    Pending.back().Action = std::move(action);
  else
    Pending.push_back({window, move, std::move(action)});
}

void TQtBackend::Impl::FlushPending() {
  if (Flushing) return;
  Flushing = true;
  while (!Pending.empty() && SleepDepth == 0 && DeliveryDepth == 0) {
    Deferred d = std::move(Pending.front());
    Pending.pop_front();
    Run(d.Action);
  }
  Flushing = false;
}

void TQtBackend::Impl::ReportException(const std::exception& e) {
  if (Owner.OnException) {
    try {
      Owner.OnException(e);
      return;
    } catch (...) {
    }
  }
  qWarning("quindle: %s", e.what());
}

void TQtBackend::Impl::RunPaintCycle(Window& w) {
  w.PaintDue = false;
  ++w.Cycles;
  const HWND handle = w.Handle;
  Run([handle] {
    if (TWinControl* c = FindControl(handle)) c->PaintCycle();
  });
}

void TQtBackend::Sleep(uint32_t milliseconds) {
  if (!QCoreApplication::instance()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  // The window stays alive while the thread waits: paint, expose, blinking and the input that
  // tells the sleeper when to stop (the button state) are handled; input for controls waits.
  ++FImpl->SleepDepth;
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.elapsed() < static_cast<qint64>(milliseconds)) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(milliseconds - elapsed.elapsed()), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
  }
  --FImpl->SleepDepth;
  if (FImpl->SleepDepth == 0 && FImpl->DeliveryDepth == 0 && !FImpl->Pending.empty())
    QMetaObject::invokeMethod(&FImpl->Blink, [impl = FImpl.get()] { impl->FlushPending(); }, Qt::QueuedConnection);
}

uint32_t TQtBackend::TickCount() { return static_cast<uint32_t>(FImpl->Clock.elapsed()); }

bool TQtBackend::Delivering() const { return FImpl->DeliveryDepth > 0 || FImpl->SleepDepth > 0; }

}  // namespace quindle::host
