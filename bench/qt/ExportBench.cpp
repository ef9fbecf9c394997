// SPDX-License-Identifier: MIT
// The hex dump of a large document written to a file through QuindleWidget::exportTo, against
// xxd writing its dump of the same file to a file, and the peak memory the export takes above
// the loaded document. The document is 1 GiB, or 256 MiB on a machine with less than 8 GiB free.
#include "QuindleQt/QuindleWidget.h"
#include "bench/BenchSupport.h"
#include "bench/qt/QtBenchSupport.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace QuindleBench;

namespace {

// Two benchmarks dump the same document to the same output path, one by running xxd on the file
// and one by exporting from the widget that main has already loaded with it. They share paths,
// widget and peak through the global Bench, set before the run. Each leaves its median time as a
// figure, and main forms the ratio after both have finished. A peak of -1 means that no lap could
// measure memory.
struct TBench {
  std::unique_ptr<QuindleWidget> Widget;
  std::string Document, Output;
  double PeakGrowthMiB = -1;
};
TBench* Bench = nullptr;

// The dump file of the last lap goes before the next lap starts, outside its time.
void RemoveOutput() { std::remove(Bench->Output.c_str()); }

void BenchXxd(benchmark::State& state) {
  const std::string xxd = FindProgram("xxd");
  // Without xxd no figure is stored, so main leaves out the ratio while the export is still
  // measured.
  if (xxd.empty()) {
    state.SkipWithError("not installed: xxd");
    return;
  }
  TLapTimer timer(state);
  for (auto _ : state) {
    RemoveOutput();
    timer.Start();
    // The lap includes starting the process and reading the document from its file.
    const int status = RunProgram({xxd, Bench->Document, Bench->Output});
    timer.Stop();
    if (status != 0) {
      state.SkipWithError("xxd failed");
      break;
    }
  }
  RemoveOutput();
  if (!state.error_occurred()) SetFigure("xxd to a file", timer.Median());
}

void BenchExportTo(benchmark::State& state) {
  TLapTimer timer(state);
  for (auto _ : state) {
    RemoveOutput();
    QFile file(QString::fromStdString(Bench->Output));
    const bool reset = ResetPeakMemory();
    const long before = StatusKiB("VmRSS");
    timer.Start();
    // Opening the file is part of the lap, and if it fails exportTo is not called.
    const bool written = file.open(QIODevice::WriteOnly) && Bench->Widget->exportTo(&file, QuindleWidget::ExportFormat::HexDump);
    // Closing inside the lap counts the flush of what QFile still buffers.
    file.close();
    timer.Stop();
    if (!written) {
      state.SkipWithError(("the export failed: " + Bench->Widget->errorString().toStdString()).c_str());
      break;
    }
    // Keeps the largest growth of the laps, converted from KiB to MiB.
    if (reset && before >= 0) Bench->PeakGrowthMiB = std::max(Bench->PeakGrowthMiB, (StatusKiB("VmHWM") - before) / 1024.0);
  }
  RemoveOutput();
  if (state.error_occurred()) return;
  SetFigure("exportTo to a file", timer.Median());
  if (Bench->PeakGrowthMiB >= 0) state.counters["peak_MiB"] = Bench->PeakGrowthMiB;
}

// Compares in KiB, where 8 GiB is 8388608: with 6291456 KiB (6 GiB) available the document is 256
// MiB. If the figure cannot be read, freeKiB stays -1 and the size is 1 GiB.
int64_t DocumentSize() {
  long freeKiB = -1;
  if (std::FILE* info = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, info) != nullptr)
      if (std::sscanf(line, "MemAvailable: %ld kB", &freeKiB) == 1) break;
    std::fclose(info);
  }
  return freeKiB >= 0 && freeKiB < 8 * 1024 * 1024 ? 256 * kMiB : kGiB;
}

}  // namespace

int main(int argc, char** argv) {
  // --help is Google Benchmark's own list of options.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("quindle-export-bench %s\n", QUINDLE_VERSION);
    return 0;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TBench bench;
  Bench = &bench;
  const int64_t size = DocumentSize();
  bench.Document = WorkDirectory() + "/document.bin";
  bench.Output = WorkDirectory() + "/dump.txt";
  // Written before the widget loads it, and needed on disk until the run ends because each xxd lap
  // reads it again.
  WriteFile(bench.Document, size, 0xD0C5EEDu);
  bench.Widget = std::make_unique<QuindleWidget>();
  if (!bench.Widget->loadFile(QString::fromStdString(bench.Document))) {
    std::fprintf(stderr, "quindle-export-bench: cannot load %s\n", bench.Document.c_str());
    return 1;
  }

  const std::string suffix = SizeSuffix(size);
  // With manual time the removal of the old dump between laps does not count in the reported time.
  benchmark::RegisterBenchmark(("Export/xxd to a file" + suffix).c_str(), BenchXxd)
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark(("Export/exportTo hex dump to a file" + suffix).c_str(), BenchExportTo)
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::fflush(stdout);
  // Zero stands for a benchmark that left no figure, because it failed, was skipped or was
  // filtered out on the command line.
  const double xxd = FigureOr("xxd to a file", 0), ours = FigureOr("exportTo to a file", 0);
  // Times are inverted into a speed ratio: 6 s for xxd against 2 s for the export gives 3, which
  // just meets the goal.
  if (xxd > 0 && ours > 0) SetFigure("exportTo / xxd", xxd / ours);
  if (bench.PeakGrowthMiB >= 0) SetFigure("exportTo peak growth", bench.PeakGrowthMiB);
  AddGoal("exportTo hex dump of " + SizeName(size) + " to a file, speed / xxd", "exportTo / xxd", TGoalKind::AtLeast, 3);
  AddGoal("exportTo hex dump peak memory above the document, MiB", "exportTo peak growth", TGoalKind::AtMost, 64);
  PrintSummary();
  benchmark::Shutdown();
  bench.Widget.reset();
  return 0;
}
