// SPDX-License-Identifier: MIT
// What the Qt benchmarks share: a count of the paint events a widget receives, and the wait for
// the next one, which ends a lap when the change has reached the screen.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace QuindleBench {

// Counts the paint events of the widgets it is installed on.
class TPaintCounter : public QObject {
 public:
  int Paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    return QObject::eventFilter(watched, event);
  }
};

// Runs the event loop until the counter has seen one more paint; the paint and the flush of the
// backing store happen in the same pass, which this returns after.
inline void UntilPainted(const TPaintCounter& counter) {
  const int before = counter.Paints;
  for (int pass = 0; pass < 1000 && counter.Paints == before; ++pass) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace QuindleBench
