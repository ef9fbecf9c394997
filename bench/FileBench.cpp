// Loading and saving a 1 GiB file that sits in the page cache, against cat and cp on the same
// file, and the peak memory of a process that loads it.
#include "bench/BenchSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace QuindleBench {

namespace {

constexpr int64_t kFileSize = kGiB;

const std::string& SourceFile() {
  static const std::string path = [] {
    const std::string p = WorkDirectory() + "/load.bin";
    WriteFile(p, kFileSize, 0xF11E);
    RunProgram({FindProgram("cat"), p});  // into the page cache
    return p;
  }();
  return path;
}

std::string TargetFile() { return WorkDirectory() + "/save.bin"; }

// Writes the target's dirty pages out, untimed, so that one run's writeback does not slow the next.
void FlushAndRemove(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  std::remove(path.c_str());
}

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
    for (const auto& step : steps) {
      if (RunProgram(step) != 0) {
        timer.Stop();
        state.SkipWithError((figure + " failed").c_str());
        return;
      }
    }
    timer.Stop();
    FlushAndRemove(TargetFile());
  }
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
      return;
    }
  }
  const double seconds = Seconds(timer);
  state.counters["s"] = seconds;
  RelateTo(state, "cat", seconds, "x_cat", "LoadFromFile / cat");
}

void BenchLoadPeak(benchmark::State& state) {
  const std::string source = SourceFile();
  ReleaseContent();  // the child process is measured, not this one, but memory is shared
  long rssKiB = 0;
  TLapTimer timer(state);
  for (auto _ : state) {
    timer.Start();
    const int status = RunProgram({SelfPath(), "--load-peak", source}, &rssKiB);
    timer.Stop();
    if (status != 0) {
      state.SkipWithError("the loading process failed");
      return;
    }
  }
  const double peakMiB = static_cast<double>(rssKiB) / 1024.0;
  const double overMiB = peakMiB - static_cast<double>(kFileSize) / static_cast<double>(kMiB);
  state.counters["peak_MiB"] = peakMiB;
  state.counters["over_file_MiB"] = overMiB;
  SetFigure("load peak over file size MiB", overMiB);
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
  AddGoal("SaveToFile time / cp, 1GiB", "SaveToFile / cp", TGoalKind::AtMost, 1.2);
  AddGoal("SaveToFile time / (cp + sync), 1GiB", "SaveToFile / cp+sync", TGoalKind::Info, 0);
}

}  // namespace QuindleBench
