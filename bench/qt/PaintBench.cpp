// Painting on the Qt backend, all in one run: a full repaint of a 60-row window against drawing
// the same 60 rows as 60 whole-line texts in one colour with a QPainter on the same backing
// image, and a caret move against the full repaint. Only the drawing is timed; the event loop
// turns between laps, untimed. The ratios against their goals are printed at the end.
#include "Quindle/Quindle.h"
#include "host/CodePage.h"
#include "host/qt/QtBackend.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

using namespace quindle;

namespace {

constexpr int Rows = 60;

struct TBench {
  TQtBackend Backend;
  std::unique_ptr<TQuindle> Control;
  std::map<std::string, double> Seconds;  // mean seconds of one lap, by benchmark
};
TBench* Bench = nullptr;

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
  control->SetFocus();
  control->Update();
  QCoreApplication::processEvents();
  Bench->Control = std::move(control);
}

template <typename Body>
void Laps(benchmark::State& state, const char* name, Body body) {
  double total = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    body();
    const double lap = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.SetIterationTime(lap);
    total += lap;
    QCoreApplication::processEvents();
  }
  Bench->Seconds[name] = total / static_cast<double>(state.iterations());
  state.counters["us"] = Bench->Seconds[name] * 1e6;
}

// The reference: each visible row as one text in one colour, drawn with a QPainter in the
// control's font onto the control's backing image.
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
    QPainter p(image);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int r = 0; r < Rows; ++r) p.drawText(QPointF(q.GetAddrAreaLeft(), r * cellHeight + ascent), lines[r]);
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
  auto ratio = [](const char* a, const char* b) {
    return Bench->Seconds.count(a) && Bench->Seconds.count(b) ? Bench->Seconds[a] / Bench->Seconds[b] : -1.0;
  };
  const struct {
    const char* label;
    double value, limit;
  } goals[] = {
      {"full repaint / 60 whole-line texts", ratio("repaint", "lines"), 3.0},
      {"caret move / full repaint", ratio("caret", "repaint"), 0.1},
  };
  std::printf("\n%-40s %10s %8s %s\n", "ratio", "measured", "goal", "");
  for (const auto& g : goals) {
    if (g.value < 0) continue;
    std::printf("%-40s %10.3f %8s %s\n", g.label, g.value, (g.limit == 3.0 ? "<= 3" : "< 0.1"),
                g.value <= g.limit ? "met" : "MISSED");
  }
}

}  // namespace

int main(int argc, char** argv) {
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

  bench.Control.reset();
  SetBackend(nullptr);
  return 0;
}
