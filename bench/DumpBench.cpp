// Hex-dump speed in lines per second on one 64 MiB file: the control's text export and the
// quindle-dump program against xxd and hexdump -C, all writing 16 bytes per line.
#include "bench/BenchSupport.h"

#include "host/Classes.h"

using namespace quindle;

namespace QuindleBench {

namespace {

constexpr int64_t kDumpSize = 64 * kMiB;
constexpr double kDumpLines = static_cast<double>(kDumpSize / 16);

const std::string& DumpFile() {
  static const std::string path = [] {
    const std::string p = WorkDirectory() + "/dump.bin";
    WriteFile(p, kDumpSize, 0xD0D0);
    return p;
  }();
  return path;
}

void ReportLines(benchmark::State& state, const TLapTimer& timer, const std::string& figure) {
  const double linesPerSecond = kDumpLines * static_cast<double>(state.iterations()) / timer.Seconds();
  state.counters["lines/s"] = linesPerSecond;
  SetFigure(figure, linesPerSecond);
  if (figure == "xxd") {
    SetFigure("xxd Mlines/s", linesPerSecond / 1e6);
    return;
  }
  const double xxd = FigureOr("xxd", 0);
  if (xxd > 0) {
    state.counters["x_xxd"] = linesPerSecond / xxd;
    SetFigure(figure + " / xxd", linesPerSecond / xxd);
  }
}

void BenchProgram(benchmark::State& state, const std::string& figure, std::vector<std::string> argv) {
  if (argv[0].empty()) {
    state.SkipWithError(("not installed: " + figure).c_str());
    return;
  }
  argv.push_back(DumpFile());
  TLapTimer timer(state);
  for (auto _ : state) {
    timer.Start();
    const int status = RunProgram(argv);
    timer.Stop();
    if (status != 0) {
      state.SkipWithError((figure + " failed").c_str());
      break;
    }
  }
  if (state.error_occurred()) return;
  ReportLines(state, timer, figure);
}

void BenchGetEditorText(benchmark::State& state) {
  ReleaseContent();
  TCustomQuindle& q = Control();
  q.LoadFromFile(DumpFile());
  TLapTimer timer(state);
  {
    TStringList lines;
    for (auto _ : state) {
      timer.Start();
      q.GetEditorText(&lines, true, false);
      timer.Stop();
      // The process's first export also pays for growing the heap by some 400 MB of lines.
      static bool first = true;
      if (first && FigureOr("xxd", 0) > 0)
        SetFigure("GetEditorText first export / xxd", kDumpLines / timer.LastLap() / FigureOr("xxd", 0));
      first = false;
      if (lines.Count() != static_cast<int>(kDumpLines)) {
        state.SkipWithError("the export has the wrong number of lines");
        break;
      }
    }
  }
  ReleaseContent();
  if (state.error_occurred()) return;
  ReportLines(state, timer, "GetEditorText");
}

}  // namespace

void RegisterDumpBenchmarks() {
  const std::string size = SizeSuffix(kDumpSize);
  Register("xxd" + size, [](benchmark::State& s) { BenchProgram(s, "xxd", {FindProgram("xxd")}); });
  Register("hexdump -C" + size,
           [](benchmark::State& s) { BenchProgram(s, "hexdump -C", {FindProgram("hexdump"), "-C"}); });
#ifdef QUINDLE_DUMP_EXE
  Register("quindle-dump" + size, [](benchmark::State& s) { BenchProgram(s, "quindle-dump", {QUINDLE_DUMP_EXE}); });
  AddGoal("quindle-dump lines/s / xxd", "quindle-dump / xxd", TGoalKind::AtLeast, 8);
#endif
  // Several exports into one list, each clearing it first: the mean is the cost of an export once
  // the heap has the room for the lines.
  Register("GetEditorText" + size, BenchGetEditorText)->MinTime(3);
  AddGoal("GetEditorText lines/s / xxd", "GetEditorText / xxd", TGoalKind::AtLeast, 3);
  AddGoal("GetEditorText first export lines/s / xxd", "GetEditorText first export / xxd", TGoalKind::Info, 0);
  AddGoal("hexdump -C lines/s / xxd", "hexdump -C / xxd", TGoalKind::Info, 0);
  AddGoal("xxd lines/s (millions)", "xxd Mlines/s", TGoalKind::Info, 0);
}

}  // namespace QuindleBench
