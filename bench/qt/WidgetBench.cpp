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
#include "host/qt/QtBackend.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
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

void Summary() {
  if (Bench->Seconds.count("widget") && Bench->Seconds.count("control"))
    SetFigure("widget replaces / repainting each", Bench->Seconds["widget"] / Bench->Seconds["control"]);
  for (const auto& [name, seconds] : Bench->Seconds) SetFigure("replaces " + name, seconds * 1e3);
  AddGoal("10 000 widget replace() to the screen / each repainting at once", "widget replaces / repainting each",
          TGoalKind::AtMost, 0.05);
  AddGoal("  10 000 widget replace(), milliseconds", "replaces widget", TGoalKind::Info, 0);
  PrintSummary();
}

}  // namespace

int main(int argc, char** argv) {
  TBench* bench = nullptr;
  return RunQtBenchmarks(
      argc, argv, "quindle-widget-bench", QUINDLE_VERSION,
      [&] {
        bench = new TBench;
        Bench = bench;
        bench->Widget = std::make_unique<QuindleWidget>();
        bench->Widget->resize(bench->Widget->sizeHint());
        bench->Widget->setData(QByteArray(64 * 1024, '\0'));
        bench->Widget->show();
        Client()->installEventFilter(&bench->Counter);
        QCoreApplication::processEvents();
        benchmark::RegisterBenchmark("Widget/Replace/10000", BenchWidgetReplaces)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Widget/ControlModify/10000", BenchControlReplaces)->UseManualTime()->Unit(benchmark::kMillisecond);
      },
      Summary,
      [&] {
        Client()->removeEventFilter(&bench->Counter);
        delete bench;
      });
}
