// SPDX-License-Identifier: MIT
// The caret on the Qt backend: drawn by the client area over its image, blinking at the
// system's rate (or shown steadily with blinking off).
#include "host/qt/QtBackendImpl.h"

#include "host/qt/QtClient.h"
#include "host/qt/QtWindow.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace quindle::host {

void TQtBackend::Impl::UpdateCaretArea() {
  if (TQtWindow* w = WidgetOf(Caret.Window)) UpdateCaretOn(w);
}

void TQtBackend::Impl::UpdateCaretOn(TQtWindow* w) {
  w->Client->update(QRect(Caret.X, Caret.Y, Caret.Width, Caret.Height));
}

void TQtBackend::Impl::RestartBlink() {
  BlinkPhase = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (Blinking && Caret.Visible() && flash > 0)
    Blink.start(flash / 2);
  else
    Blink.stop();
}

void TQtBackend::CaretChanged(const TCaretState& caret) {
  FImpl->UpdateCaretArea();
  FImpl->Caret = caret;
  FImpl->RestartBlink();
  FImpl->UpdateCaretArea();
}

void TQtBackend::SetCaretBlinking(bool blinking) {
  FImpl->Blinking = blinking;
  FImpl->RestartBlink();
  FImpl->UpdateCaretArea();
}

bool TQtBackend::CaretShownNow() const { return FImpl->Caret.Visible() && (FImpl->BlinkPhase || !FImpl->Blinking); }

int TQtBackend::CaretBlinkInterval() const { return FImpl->Blink.isActive() ? FImpl->Blink.interval() : 0; }

}  // namespace quindle::host
