// SPDX-License-Identifier: MIT
// Hex-dump speed in lines per second on one 64 MiB file: the control's text export, first in a
// fresh process and then repeated into the same list, and the quindle-dump program, against xxd,
// all writing 16 bytes per line; and the repeated export of rows of 32 bytes, in bytes per second
// against that of 16.
#include "bench/BenchSupport.h"

#include "host/Classes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace quindle;

namespace QuindleBench {

namespace {

constexpr int64_t kDumpSize = 64 * kMiB;
constexpr double kDumpLines = static_cast<double>(kDumpSize / 16);
// The fresh memory a first export takes: per line the string and its block of text. Every timing
// of the group is warmed with it, the tools' as well as the export's.
constexpr int64_t kExportMemory = (kDumpSize / 16) * (static_cast<int64_t>(sizeof(AnsiString)) + 96);
// Fresh processes that time a first export; the median is the figure.
constexpr int kFirstExportRuns = 3;

const std::string& DumpFile() {
  static const std::string path = [] {
    const std::string p = WorkDirectory() + "/dump.bin";
    WriteFile(p, kDumpSize, 0xD0D0);
    return p;
  }();
  return path;
}

void ReportLines(benchmark::State& state, double seconds, const std::string& figure) {
  const double linesPerSecond = kDumpLines / seconds;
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
    WarmMemory(kExportMemory);
    timer.Start();
    const int status = RunProgram(argv);
    timer.Stop();
    if (status != 0) {
      state.SkipWithError((figure + " failed").c_str());
      break;
    }
  }
  if (state.error_occurred()) return;
  ReportLines(state, timer.PerIteration(), figure);
}

// Each lap a fresh process, so that the export grows its heap and makes the pages of its lines
// as the first export of a program does.
void BenchFirstExport(benchmark::State& state) {
  const std::string report = WorkDirectory() + "/export.txt";
  std::vector<double> laps;
  for (auto _ : state) {
    const int status = RunProgram({SelfPath(), "--export-once", DumpFile(), report});
    const double seconds = ReadNumberReport(report);
    if (status != 0 || seconds <= 0) {
      state.SkipWithError("the exporting process failed");
      break;
    }
    state.SetIterationTime(seconds);
    laps.push_back(seconds);
  }
  if (state.error_occurred() || laps.empty()) return;
  std::sort(laps.begin(), laps.end());
  ReportLines(state, laps[laps.size() / 2], "GetEditorText first export");
}

// Exports into a list that holds the lines of an earlier export of the same file, which the
// export writes over: no fresh memory, so no warming.
void BenchRepeatedExport(benchmark::State& state) {
  ReleaseContent();
  TCustomQuindle& q = Control();
  q.LoadFromFile(DumpFile());
  TLapTimer timer(state);
  {
    TStringList lines;
    q.GetEditorText(&lines, true, false);  // untimed: the list's first fill
    for (auto _ : state) {
      timer.Start();
      q.GetEditorText(&lines, true, false);
      timer.Stop();
      if (lines.Count() != static_cast<int>(kDumpLines)) {
        state.SkipWithError("the export has the wrong number of lines");
        break;
      }
    }
  }
  ReleaseContent();
  if (state.error_occurred()) return;
  ReportLines(state, timer.PerIteration(), "GetEditorText repeated");
}

// The same with 32 bytes a row, which the export writes byte by byte: its bytes per second
// against those of the 16-byte rows.
void BenchRepeatedWideExport(benchmark::State& state) {
  constexpr int32_t perRow = 32;
  ReleaseContent();
  TCustomQuindle& q = Control();
  q.LoadFromFile(DumpFile());
  q.SetBytesPerRow(perRow);
  TLapTimer timer(state);
  {
    TStringList lines;
    q.GetEditorText(&lines, true, false);
    for (auto _ : state) {
      timer.Start();
      q.GetEditorText(&lines, true, false);
      timer.Stop();
      if (lines.Count() != static_cast<int>(kDumpSize / perRow)) {
        state.SkipWithError("the export has the wrong number of lines");
        break;
      }
    }
  }
  q.SetBytesPerRow(16);
  ReleaseContent();
  if (state.error_occurred()) return;
  const double bytesPerSecond = static_cast<double>(kDumpSize) / timer.PerIteration();
  state.counters["bytes/s"] = bytesPerSecond;
  const double narrow = FigureOr("GetEditorText repeated", 0) * 16;
  if (narrow > 0) SetFigure("GetEditorText repeated 32/16 bytes per row", bytesPerSecond / narrow);
}

}  // namespace

int ExportOnceAndExit(const std::string& path, const std::string& report) {
  try {
    TCustomQuindle& q = Control();
    q.LoadFromFile(path);
    TStringList lines;
    WarmMemory(kExportMemory);
    const auto begin = std::chrono::steady_clock::now();
    q.GetEditorText(&lines, true, false);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (lines.Count() != static_cast<int>(kDumpLines)) return 1;
    return WriteNumberReport(report, seconds) ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "export failed: %s\n", e.what());
    return 1;
  }
}

void RegisterDumpBenchmarks() {
  const std::string size = SizeSuffix(kDumpSize);
  Register("xxd" + size, [](benchmark::State& s) { BenchProgram(s, "xxd", {FindProgram("xxd")}); })->Iterations(3);
#ifdef QUINDLE_DUMP_EXE
  Register("quindle-dump" + size, [](benchmark::State& s) { BenchProgram(s, "quindle-dump", {QUINDLE_DUMP_EXE}); })
      ->Iterations(5);
  AddGoal("quindle-dump lines/s / xxd", "quindle-dump / xxd", TGoalKind::AtLeast, 8);
#endif
  Register("GetEditorText first export" + size, BenchFirstExport)->Iterations(kFirstExportRuns);
  AddOneProcessorGoal("GetEditorText of 64MiB, first export in a fresh process, lines/s / xxd",
                      "GetEditorText first export / xxd", TGoalKind::AtLeast, 2);
  Register("GetEditorText repeated" + size, BenchRepeatedExport)->MinTime(1);
  AddGoal("GetEditorText of 64MiB, first export in a fresh process, lines/s / xxd", "GetEditorText first export / xxd",
          TGoalKind::AtLeast, 3);
  AddGoal("GetEditorText of 64MiB, repeated export, lines/s / xxd", "GetEditorText repeated / xxd", TGoalKind::AtLeast,
          6);
  Register("GetEditorText repeated, 32 bytes per row" + size, BenchRepeatedWideExport)->MinTime(1);
  AddGoal("GetEditorText repeated, 32 bytes per row, bytes/s / 16 bytes per row",
          "GetEditorText repeated 32/16 bytes per row", TGoalKind::Info, 0);
  AddGoal("xxd lines/s (millions)", "xxd Mlines/s", TGoalKind::Info, 0);
}

}  // namespace QuindleBench
