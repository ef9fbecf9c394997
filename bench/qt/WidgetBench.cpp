// SPDX-License-Identifier: MIT
// Edits through QuindleWidget's programming interface, timed through to the screen: 10 000
// one-byte replacements from a host, each lap ending when the window has painted them. The
// widget's edits share one update bracket that the event loop closes, so they repaint once; the
// reference makes the same changes through the control directly, each repainting at once, as the
// widget's edits did before. The goal goes into the shared table of the benchmark run.
#include "Quindle/Quindle.h"
#include "QuindleQt/QuindleWidget.h"
#include "bench/BenchSupport.h"
#include "bench/qt/QtBenchSupport.h"
#include "host/CodePage.h"
#include "host/qt/QtBackend.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

using namespace quindle;
using namespace QuindleBench;

namespace {

constexpr int Edits = 10000;

struct TBench {
  std::unique_ptr<QuindleWidget> Widget;
  TPaintCounter Counter;
  std::map<std::string, double> Seconds;
};
TBench* Bench = nullptr;

QWidget* Client() { return QuindleQtBackend().ClientWidget(Bench->Widget->control()->Handle()); }

template <typename Edit>
void Laps(benchmark::State& state, const char* name, Edit edit) {
  double total = 0;
  char value = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < Edits; ++i) edit((i * 37) % (64 * 1024), ++value);
    UntilPainted(Bench->Counter);
    const double lap = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.SetIterationTime(lap);
    total += lap;
  }
  Bench->Seconds[name] = total / static_cast<double>(state.iterations());
  state.counters["ms"] = Bench->Seconds[name] * 1e3;
}

void BenchWidgetReplaces(benchmark::State& state) {
  Laps(state, "widget", [](int offset, char value) { Bench->Widget->replace(offset, QByteArray(1, value)); });
}

void BenchControlReplaces(benchmark::State& state) {
  TQuindle& c = *Bench->Widget->control();
  Laps(state, "control", [&c](int offset, char value) { c.ModifyData(offset, &value, 1, true); });
}

}  // namespace

int main(int argc, char** argv) {
  // --help is Google Benchmark's own list of options.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("quindle-widget-bench %s\n", QUINDLE_VERSION);
    return 0;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  SetSystemCodePage(CP_WINDOWS_1252);
  TBench bench;
  Bench = &bench;
  bench.Widget = std::make_unique<QuindleWidget>();
  bench.Widget->resize(bench.Widget->sizeHint());
  bench.Widget->setData(QByteArray(64 * 1024, '\0'));
  bench.Widget->show();
  Client()->installEventFilter(&bench.Counter);
  QCoreApplication::processEvents();

  benchmark::RegisterBenchmark("Widget/Replace/10000", BenchWidgetReplaces)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Widget/ControlModify/10000", BenchControlReplaces)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::fflush(stdout);
  if (bench.Seconds.count("widget") && bench.Seconds.count("control"))
    SetFigure("widget replaces / repainting each", bench.Seconds["widget"] / bench.Seconds["control"]);
  for (const auto& [name, seconds] : bench.Seconds) SetFigure("replaces " + name, seconds * 1e3);
  AddGoal("10 000 widget replace() to the screen / each repainting at once", "widget replaces / repainting each",
          TGoalKind::AtMost, 0.05);
  AddGoal("  10 000 widget replace(), milliseconds", "replaces widget", TGoalKind::Info, 0);
  PrintSummary();
  benchmark::Shutdown();

  Client()->removeEventFilter(&bench.Counter);
  bench.Widget.reset();
  return 0;
}
