// SPDX-License-Identifier: MIT
// What the Qt benchmarks share: a count of the paint events a widget receives, the wait for the
// next one, which ends a lap when the change has reached the screen, and the process's peak
// memory measured from a chosen moment on.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstdio>
#include <cstring>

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

// A size field of /proc/self/status ("VmRSS", "VmHWM") in KiB, or -1.
inline long StatusKiB(const char* field) {
  long kib = -1;
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  const size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::strncmp(line, field, length) == 0 && line[length] == ':' && std::sscanf(line + length + 1, "%ld", &kib) == 1)
      break;
  std::fclose(status);
  return kib;
}

// Sets the process's peak resident size back to its present size, so that the peak read later
// is the peak of what ran in between; false where the system does not offer it.
inline bool ResetPeakMemory() {
  std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
  if (refs == nullptr) return false;
  const bool written = std::fputs("5", refs) >= 0;
  return std::fclose(refs) == 0 && written;
}

}  // namespace QuindleBench
