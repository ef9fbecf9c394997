// SPDX-License-Identifier: MIT
// What the Qt benchmarks share: a count of the paint events a widget receives, the wait for the
// next one, which ends a lap when the change has reached the screen, the process's peak memory
// measured from a chosen moment on, and the frame of a program's main around its own benchmarks.
#pragma once

#include "host/CodePage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>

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

// A program's main: --version, the offscreen platform unless one is chosen, the application and
// the code page; then setUp (which makes what the benchmarks need and registers them), the run,
// summary (the goals) and tearDown. --help is Google Benchmark's own list of options.
inline int RunQtBenchmarks(int argc, char** argv, const char* program, const char* version, const std::function<void()>& setUp,
                           const std::function<void()>& summary, const std::function<void()>& tearDown) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", program, version);
    return 0;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  quindle::host::SetSystemCodePage(quindle::host::CP_WINDOWS_1252);
  setUp();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::fflush(stdout);
  summary();
  benchmark::Shutdown();
  tearDown();
  return 0;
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
