// SPDX-License-Identifier: MIT
// The analysis engines' speed: the byte histogram of 1 GiB in memory in GB/s, and quindle-dump's
// --hash sha256, --hash xxh64 and --strings on one file against sha256sum, xxhsum and strings -a,
// each as the tool's time over ours (above 1: ours is faster).
#include "bench/BenchSupport.h"

#include "analysis/ByteStats.h"

#include <string>
#include <vector>

namespace QuindleBench {

namespace {

constexpr int64_t kHistogramSize = kGiB;
constexpr int64_t kToolFileSize = 256 * kMiB;

const std::string& ToolFile() {
  static const std::string path = [] {
    const std::string p = WorkDirectory() + "/analysis.bin";
    WriteFile(p, kToolFileSize, 0xA11A);
    return p;
  }();
  return path;
}

void BenchHistogram(benchmark::State& state) {
  LoadRandom(kHistogramSize, 0x4157);
  const uint8_t* bytes = ContentBytes();
  TLapTimer timer(state);
  uint64_t total = 0;
  for (auto _ : state) {
    quindle::analysis::TByteStats stats;
    timer.Start();
    stats.Update(bytes, static_cast<size_t>(kHistogramSize));
    const quindle::analysis::TByteStatsResult result = stats.Final();
    timer.Stop();
    total = result.Total;
    benchmark::DoNotOptimize(result.Histogram.data());
  }
  ReleaseContent();
  if (total != static_cast<uint64_t>(kHistogramSize)) {
    state.SkipWithError("the histogram missed bytes");
    return;
  }
  const double gbPerSecond = static_cast<double>(kHistogramSize) / timer.Median() / 1e9;
  state.counters["GB/s"] = gbPerSecond;
  SetFigure("histogram GB/s", gbPerSecond);
}

// The median seconds of one run of the program on the file, or 0 when it is missing or failed.
double TimeProgram(benchmark::State& state, std::vector<std::string> argv) {
  if (argv[0].empty()) {
    state.SkipWithError("not installed");
    return 0;
  }
  argv.push_back(ToolFile());
  RunProgram(argv);  // untimed: the file into the page cache
  TLapTimer timer(state);
  for (auto _ : state) {
    timer.Start();
    const int status = RunProgram(argv);
    timer.Stop();
    if (status != 0) {
      state.SkipWithError((argv[0] + " failed").c_str());
      return 0;
    }
  }
  return timer.Median();
}

// Times the reference tool, then quindle-dump with the given options, and sets the ratio.
void BenchAgainst(benchmark::State& state, const std::string& figure, const std::vector<std::string>& argv) {
  const double seconds = TimeProgram(state, argv);
  if (seconds <= 0) return;
  state.counters["MB/s"] = static_cast<double>(kToolFileSize) / seconds / 1e6;
  SetFigure(figure, seconds);
  const std::string tool = figure.substr(0, figure.find(' '));
  if (tool == "quindle-dump") {
    const std::string reference = figure.substr(figure.find(" vs ") + 4);
    const double theirs = FigureOr(reference, 0);
    if (theirs > 0) SetFigure(figure + " ratio", theirs / seconds);
  }
}

}  // namespace

void RegisterAnalysisBenchmarks() {
  Register("histogram" + SizeSuffix(kHistogramSize), BenchHistogram)->Iterations(5);
  AddGoal("byte histogram of 1GiB in memory, GB/s", "histogram GB/s", TGoalKind::AtLeast, 1);

  const std::string size = SizeSuffix(kToolFileSize);
  struct TPair {
    const char* name;
    std::string tool;
    std::vector<std::string> toolArgs;
    std::vector<std::string> ourArgs;
  };
  const std::vector<TPair> pairs = {
      {"sha256sum", FindProgram("sha256sum"), {}, {"--hash", "sha256"}},
      {"xxhsum", FindProgram("xxhsum"), {"-H64"}, {"--hash", "xxh64"}},
      {"strings", FindProgram("strings"), {"-a"}, {"--strings"}},
  };
  for (const TPair& p : pairs) {
    std::vector<std::string> toolArgv = {p.tool};
    toolArgv.insert(toolArgv.end(), p.toolArgs.begin(), p.toolArgs.end());
    const std::string name = p.name;
    Register(name + size, [toolArgv, name](benchmark::State& s) { BenchAgainst(s, name, toolArgv); })->Iterations(3);
#ifdef QUINDLE_DUMP_EXE
    std::vector<std::string> ourArgv = {QUINDLE_DUMP_EXE};
    ourArgv.insert(ourArgv.end(), p.ourArgs.begin(), p.ourArgs.end());
    std::string ours = "quindle-dump";
    for (const std::string& a : p.ourArgs) ours += " " + a;
    ours += " vs " + name;
    Register(ours + size, [ourArgv, ours](benchmark::State& s) { BenchAgainst(s, ours, ourArgv); })->Iterations(3);
    AddGoal(ours + " (" + std::string(p.name) + " time / ours), 256MiB", ours + " ratio", TGoalKind::Info, 0);
#endif
  }
}

}  // namespace QuindleBench
