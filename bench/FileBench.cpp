// Loading and saving a 1 GiB file that sits in the page cache, against cat and cp on the same
// file, and the peak memory of a process that loads it.
#include "bench/BenchSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

using namespace quindle;

namespace QuindleBench {

namespace {

constexpr int64_t kFileSize = kGiB;

// Writes the file's dirty pages out, untimed, so that their writeback does not slow what follows.
void Flush(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void FlushAndRemove(const std::string& path) {
  Flush(path);
  std::remove(path.c_str());
}

const std::string& SourceFile() {
  static const std::string path = [] {
    const std::string p = WorkDirectory() + "/load.bin";
    WriteFile(p, kFileSize, 0xF11E);
    Flush(p);
    RunProgram({FindProgram("cat"), p});  // into the page cache
    return p;
  }();
  return path;
}

std::string TargetFile() { return WorkDirectory() + "/save.bin"; }

double Seconds(const TLapTimer& timer) { return timer.PerIteration(); }

// The time as a multiple of the tool's time in this run, when the tool ran.
void RelateTo(benchmark::State& state, const std::string& tool, double seconds, const std::string& counter,
              const std::string& figure) {
  const double reference = FigureOr(tool, 0);
  if (reference <= 0) return;
  state.counters[counter] = seconds / reference;
  SetFigure(figure, seconds / reference);
}

void BenchTool(benchmark::State& state, const std::string& figure, const std::vector<std::vector<std::string>>& steps) {
  const std::string source = SourceFile();
  TLapTimer timer(state);
  for (auto _ : state) {
    timer.Start();
    bool ran = true;
    for (const auto& step : steps) ran = ran && RunProgram(step) == 0;
    timer.Stop();
    FlushAndRemove(TargetFile());
    if (!ran) {
      state.SkipWithError((figure + " failed").c_str());
      break;
    }
  }
  if (state.error_occurred()) return;
  state.counters["s"] = Seconds(timer);
  SetFigure(figure, Seconds(timer));
}

void BenchLoad(benchmark::State& state) {
  const std::string source = SourceFile();
  TCustomQuindle& q = Control();
  TLapTimer timer(state);
  for (auto _ : state) {
    ReleaseContent();  // untimed: the old content is not part of the load
    timer.Start();
    q.LoadFromFile(source);
    timer.Stop();
    if (q.GetDataSize() != kFileSize) {
      state.SkipWithError("the load has the wrong size");
      break;
    }
  }
  if (state.error_occurred()) return;
  const double seconds = Seconds(timer);
  state.counters["s"] = seconds;
  RelateTo(state, "cat", seconds, "x_cat", "LoadFromFile / cat");
}

// The peak memory of a fresh process that loads the file, and of one that loads a single byte:
// the goal takes the whole peak, the difference is what the load itself holds.
void BenchLoadPeak(benchmark::State& state) {
  const std::string source = SourceFile();
  const std::string tiny = WorkDirectory() + "/one.bin";
  WriteFile(tiny, 1, 1);
  ReleaseContent();
  const std::string report = WorkDirectory() + "/peak.txt";
  long rssKiB = 0, baselineKiB = 0;
  TLapTimer timer(state);
  for (auto _ : state) {
    timer.Start();
    const int status = RunProgram({SelfPath(), "--load-peak", source, report});
    timer.Stop();
    rssKiB = ReadPeakReport(report);
    const int tinyStatus = RunProgram({SelfPath(), "--load-peak", tiny, report});
    baselineKiB = ReadPeakReport(report);
    if (status != 0 || tinyStatus != 0 || rssKiB < 0 || baselineKiB < 0) {
      state.SkipWithError("the loading process failed");
      break;
    }
  }
  if (state.error_occurred()) return;
  const double fileMiB = static_cast<double>(kFileSize) / static_cast<double>(kMiB);
  const double peakMiB = static_cast<double>(rssKiB) / 1024.0;
  const double baselineMiB = static_cast<double>(baselineKiB) / 1024.0;
  state.counters["peak_MiB"] = peakMiB;
  state.counters["over_file_MiB"] = peakMiB - fileMiB;
  state.counters["baseline_MiB"] = baselineMiB;
  SetFigure("load peak over file size MiB", peakMiB - fileMiB);
  SetFigure("load peak over file size and baseline MiB", peakMiB - fileMiB - baselineMiB);
}

void BenchSave(benchmark::State& state) {
  const std::string source = SourceFile();
  TCustomQuindle& q = Control();
  if (q.GetDataSize() != kFileSize) {
    ReleaseContent();
    q.LoadFromFile(source);
  }
  TLapTimer timer(state);
  for (auto _ : state) {
    timer.Start();
    q.SaveToFile(TargetFile());
    timer.Stop();
    FlushAndRemove(TargetFile());
  }
  const double seconds = Seconds(timer);
  state.counters["s"] = seconds;
  RelateTo(state, "cp", seconds, "x_cp", "SaveToFile / cp");
  RelateTo(state, "cp+sync", seconds, "x_cp_sync", "SaveToFile / cp+sync");
  ReleaseContent();
}

}  // namespace

void RegisterFileBenchmarks() {
  const std::string size = SizeSuffix(kFileSize);
  Register("cat" + size, [](benchmark::State& s) { BenchTool(s, "cat", {{FindProgram("cat"), SourceFile()}}); });
  Register("LoadFromFile" + size, BenchLoad);
  Register("LoadFromFile peak memory" + size, BenchLoadPeak)->Iterations(1);
  Register("cp" + size, [](benchmark::State& s) {
    BenchTool(s, "cp", {{FindProgram("cp"), SourceFile(), TargetFile()}});
  });
  // cp leaves the copy to be written back later; SaveToFile waits until it is on the disk.
  Register("cp+sync" + size, [](benchmark::State& s) {
    BenchTool(s, "cp+sync", {{FindProgram("cp"), SourceFile(), TargetFile()}, {FindProgram("sync"), TargetFile()}});
  });
  Register("SaveToFile" + size, BenchSave);
  AddGoal("LoadFromFile time / cat, 1GiB", "LoadFromFile / cat", TGoalKind::AtMost, 1.2);
  AddGoal("LoadFromFile peak memory over the file size, MiB", "load peak over file size MiB", TGoalKind::AtMost, 32);
  AddGoal("  the same less a process that loads one byte, MiB", "load peak over file size and baseline MiB",
          TGoalKind::Info, 0);
  AddGoal("SaveToFile time / cp, 1GiB", "SaveToFile / cp", TGoalKind::AtMost, 1.2);
  AddGoal("SaveToFile time / (cp + sync), 1GiB", "SaveToFile / cp+sync", TGoalKind::Info, 0);
}

}  // namespace QuindleBench
