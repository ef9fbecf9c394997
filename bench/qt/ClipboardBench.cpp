// SPDX-License-Identifier: MIT
// A copy of a 256 MiB selection onto the Qt clipboard (offscreen): the time of the copy and the
// peak memory it takes above what the process held before, with the clipboard emptied between
// laps so that each copy starts from the same state.
#include "QuindleQt/QuindleWidget.h"
#include "bench/BenchSupport.h"
#include "bench/qt/QtBenchSupport.h"
#include "host/CodePage.h"

#include <QApplication>
#include <QClipboard>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace QuindleBench;

namespace {

// One widget is filled and selected once in main, and each of the three laps copies that same
// selection, reaching the widget through the global Bench, which must be set before the benchmarks
// run. The laps store their results as named figures; the goals in main refer to them by exactly
// the same names, and PrintSummary follows the run.
constexpr qsizetype kSelection = qsizetype{256} << 20;

struct TBench {
  std::unique_ptr<QuindleWidget> Widget;
  // Stays -1 when no lap could measure memory, and the memory counter and figures are then left
  // out.
  double PeakGrowthMiB = -1;
};
TBench* Bench = nullptr;

void BenchCopy(benchmark::State& state) {
  TLapTimer timer(state);
  for (auto _ : state) {
    QGuiApplication::clipboard()->clear();
    QCoreApplication::processEvents();
    const bool reset = ResetPeakMemory();
    // Read after the peak is reset and before the copy, so that the later difference covers this
    // lap alone.
    const long before = StatusKiB("VmRSS");
    timer.Start();
    Bench->Widget->copy();
    timer.Stop();
    if (!Bench->Widget->errorString().isEmpty()) {
      state.SkipWithError(("the copy failed: " + Bench->Widget->errorString().toStdString()).c_str());
      break;
    }
    if (reset && before >= 0) Bench->PeakGrowthMiB = std::max(Bench->PeakGrowthMiB, (StatusKiB("VmHWM") - before) / 1024.0);
  }
  if (state.error_occurred()) return;
  SetFigure("copy time", timer.Median() * 1e3);
  if (Bench->PeakGrowthMiB >= 0) {
    state.counters["peak_MiB"] = Bench->PeakGrowthMiB;
    // 64 MiB of growth is allowed for free: a peak of 320 MiB gives (320 - 64) / 256 = 1, just
    // within the goal.
    SetFigure("copy peak growth above 64MiB / selection", (Bench->PeakGrowthMiB - 64) / static_cast<double>(kSelection >> 20));
    SetFigure("copy peak growth", Bench->PeakGrowthMiB);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // --help is Google Benchmark's own list of options.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("quindle-clipboard-bench %s\n", QUINDLE_VERSION);
    return 0;
  }
  // Qt picks its platform when the application object is constructed, so this comes first; a value
  // already set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  quindle::host::SetSystemCodePage(quindle::host::CP_WINDOWS_1252);
  TBench bench;
  Bench = &bench;
  bench.Widget = std::make_unique<QuindleWidget>();
  {
    QByteArray bytes(kSelection, '\0');
    // The product is 64 bits wide and stays below 2^60, so it cannot overflow; the cast keeps the
    // low byte after the shift, 187 for i = 1.
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    bench.Widget->setData(bytes);
  }
  bench.Widget->setSelection(0, kSelection);

  benchmark::RegisterBenchmark("Clipboard/copy of a selection/256MiB", BenchCopy)
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::fflush(stdout);
  AddGoal("copy of a 256MiB selection on the Qt clipboard, milliseconds", "copy time", TGoalKind::Info, 0);
  AddGoal("copy of a 256MiB selection, peak memory growth, MiB", "copy peak growth", TGoalKind::Info, 0);
  AddGoal("copy of a 256MiB selection, peak memory growth above 64MiB / the selection",
          "copy peak growth above 64MiB / selection", TGoalKind::AtMost, 1);
  PrintSummary();
  benchmark::Shutdown();
  QGuiApplication::clipboard()->clear();
  // The widget has to go while the QApplication still exists.
  bench.Widget.reset();
  return 0;
}
