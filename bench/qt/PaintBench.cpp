// SPDX-License-Identifier: MIT
// Painting on the Qt backend, all in one run and timed through to the screen: each lap runs the
// drawing and then the event loop until the client widget has painted the change and its backing
// store has been flushed (the blit a user waits for). A full repaint of a 60-row window is set
// against drawing the same 60 rows as 60 whole-line texts in one colour with a QPainter on the
// same backing image (shown the same way), and a caret move against the full repaint. The goals
// go into the shared table of the benchmark run.
#include "Quindle/Quindle.h"
#include "bench/BenchSupport.h"
#include "bench/qt/QtBenchSupport.h"
#include "host/CodePage.h"
#include "host/qt/QtBackend.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>

using namespace quindle;
using namespace QuindleBench;

namespace {

constexpr int Rows = 60;

struct TBench {
  TQtBackend Backend;
  std::unique_ptr<TQuindle> Control;
  TPaintCounter Counter;
  std::map<std::string, double> Seconds;  // mean seconds of one lap, by benchmark
};
TBench* Bench = nullptr;

QWidget* Client() { return Bench->Backend.ClientWidget(Bench->Control->Handle()); }

// A control whose client area holds exactly 60 rows and a whole row, on 64 KiB of random bytes.
void MakeControl() {
  auto control = std::make_unique<TQuindle>(nullptr);
  static_cast<TComponent&>(*control).Loaded();
  control->SetScrollBars(ssVertical);
  control->HandleNeeded();
  const int cellHeight = control->Canvas()->TextHeight("H");
  control->SetClientSize(control->GetRowTotalWidth(), Rows * cellHeight);
  std::string bytes(64 * 1024, '\0');
  std::mt19937 random(0x5EED);
  for (char& b : bytes) b = static_cast<char>(random());
  control->LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  control->SetVisible(true);
  control->SetFocus();
  control->Update();
  Bench->Control = std::move(control);
  Client()->installEventFilter(&Bench->Counter);
  QCoreApplication::processEvents();
}

template <typename Body>
void Laps(benchmark::State& state, const char* name, Body body) {
  double total = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    body();
    UntilPainted(Bench->Counter);
    const double lap = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.SetIterationTime(lap);
    total += lap;
  }
  Bench->Seconds[name] = total / static_cast<double>(state.iterations());
  state.counters["us"] = Bench->Seconds[name] * 1e6;
}

// The reference: each visible row as one text in one colour, drawn with a QPainter in the
// control's font onto the control's backing image, then shown like the control's own drawing.
void BenchWholeLines(benchmark::State& state) {
  TQuindle& q = *Bench->Control;
  QImage* image = const_cast<QImage*>(Bench->Backend.Surface(q.Handle()));
  const QFont font = Bench->Backend.QtFont(FontSpecOf(*q.GetFont()));
  const int cellHeight = q.Canvas()->TextHeight("H");
  const int ascent = QFontMetrics(font).ascent();
  QString lines[Rows];
  for (int r = 0; r < Rows; ++r) {
    std::string chars = q.GetChrAreaStr(r);
    for (char& c : chars)
      if (IsNonPrintable(static_cast<uint8_t>(c))) c = '.';
    lines[r] = QString::fromLatin1(IntToHex(static_cast<uint32_t>(r) * 16, 8) + ": " + q.GetHexAreaStr(r) + " " + chars);
  }
  Laps(state, "lines", [&] {
    {
      QPainter p(image);
      p.setFont(font);
      p.setPen(Qt::black);
      for (int r = 0; r < Rows; ++r) p.drawText(QPointF(q.GetAddrAreaLeft(), r * cellHeight + ascent), lines[r]);
    }
    Client()->update();
  });
}

// The control's paint cycle: the client filled with Color, then every row in its colours.
void BenchFullRepaint(benchmark::State& state) {
  TQuindle& q = *Bench->Control;
  q.SetSelection(100, 300, false);  // a few rows in the selection colours
  Laps(state, "repaint", [&] {
    q.Invalidate();
    q.Update();
  });
  q.CancelSelection(false);
  if (Bench->Seconds.count("lines")) state.counters["x_lines"] = Bench->Seconds["repaint"] / Bench->Seconds["lines"];
}

// One step of the caret to the right and back, by the arrow keys as a user gives them.
void BenchCaretMove(benchmark::State& state) {
  TQuindle& q = *Bench->Control;
  q.SetOffset(200);
  bool right = true;
  Laps(state, "caret", [&] {
    DeliverKeyDown(q, right ? VK_RIGHT : VK_LEFT, 0);
    right = !right;
  });
  if (Bench->Seconds.count("repaint")) state.counters["x_repaint"] = Bench->Seconds["caret"] / Bench->Seconds["repaint"];
}

void Summary() {
  for (const auto& [name, seconds] : Bench->Seconds) SetFigure("paint " + name, seconds * 1e6);
  if (Bench->Seconds.count("repaint") && Bench->Seconds.count("lines"))
    SetFigure("repaint / lines", Bench->Seconds["repaint"] / Bench->Seconds["lines"]);
  if (Bench->Seconds.count("caret") && Bench->Seconds.count("repaint"))
    SetFigure("caret / repaint", Bench->Seconds["caret"] / Bench->Seconds["repaint"]);
  AddGoal("full repaint to the screen / 60 whole-line texts, 60 rows", "repaint / lines", TGoalKind::AtMost, 3);
  AddGoal("caret move to the screen / full repaint", "caret / repaint", TGoalKind::AtMost, 0.1);
  AddGoal("  full repaint to the screen, microseconds", "paint repaint", TGoalKind::Info, 0);
  AddGoal("  caret move to the screen, microseconds", "paint caret", TGoalKind::Info, 0);
  PrintSummary();
}

}  // namespace

int main(int argc, char** argv) {
  // --help is Google Benchmark's own list of options.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("quindle-qt-bench %s\n", QUINDLE_VERSION);
    return 0;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  SetSystemCodePage(CP_WINDOWS_1252);
  TBench bench;
  Bench = &bench;
  SetBackend(&bench.Backend);
  MakeControl();

  benchmark::RegisterBenchmark("Paint/WholeLineTexts/60rows", BenchWholeLines)->UseManualTime()->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Paint/FullRepaint/60rows", BenchFullRepaint)->UseManualTime()->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Paint/CaretMove", BenchCaretMove)->UseManualTime()->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::fflush(stdout);
  Summary();
  benchmark::Shutdown();

  Client()->removeEventFilter(&bench.Counter);
  bench.Control.reset();
  SetBackend(nullptr);
  return 0;
}
