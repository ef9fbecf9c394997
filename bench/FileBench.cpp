// SPDX-License-Identifier: MIT
// Loading and saving a 1 GiB file that sits in the page cache, against a reference load (fresh
// memory, its pages taken at once, one read), cat, and cp on the same file; the peak memory of a
// process that loads it, and its time from start to loaded; and quindle-edit opening it
// offscreen, timed to its first painted window.
// Every timing runs on memory warmed for the size it takes just before it.
#include "bench/BenchSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace quindle;

extern char** environ;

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

// The time as a multiple of the reference's time in this run, when the reference ran.
void RelateTo(benchmark::State& state, const std::string& reference, double seconds, const std::string& counter,
              const std::string& figure) {
  const double base = FigureOr(reference, 0);
  if (base <= 0) return;
  state.counters[counter] = seconds / base;
  SetFigure(figure, seconds / base);
}

void BenchTool(benchmark::State& state, const std::string& figure, const std::vector<std::vector<std::string>>& steps) {
  const std::string source = SourceFile();
  TLapTimer timer(state);
  for (auto _ : state) {
    WarmMemory(kFileSize);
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

// What a load of a file cannot do without: fresh private memory of the file's size, its pages
// taken at once, and the bytes read into it. The block, or nullptr on failure; the caller frees
// it, untimed, as the control's old content is released untimed before each load.
uint8_t* ReferenceLoad(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(kFileSize)));
  bool ok = block != nullptr;
  if (ok) {
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + static_cast<uintptr_t>(kFileSize)) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
    int64_t done = 0;
    while (ok && done < kFileSize) {
      const ssize_t n = ::read(fd, block + done, static_cast<size_t>(kFileSize - done));
      ok = n > 0;
      done += ok ? n : 0;
    }
  }
  ::close(fd);
  if (ok) return block;
  std::free(block);
  return nullptr;
}

void BenchReferenceLoad(benchmark::State& state) {
  const std::string source = SourceFile();
  ReleaseContent();
  TLapTimer timer(state);
  for (auto _ : state) {
    WarmMemory(kFileSize);
    timer.Start();
    uint8_t* block = ReferenceLoad(source);
    timer.Stop();
    if (block == nullptr) {
      state.SkipWithError("the reference load failed");
      break;
    }
    benchmark::DoNotOptimize(block[kFileSize - 1]);
    std::free(block);
  }
  if (state.error_occurred()) return;
  state.counters["s"] = Seconds(timer);
  SetFigure("reference load", Seconds(timer));
}

void BenchLoad(benchmark::State& state) {
  const std::string source = SourceFile();
  TCustomQuindle& q = Control();
  TLapTimer timer(state);
  for (auto _ : state) {
    ReleaseContent();  // untimed: the old content is not part of the load
    WarmMemory(kFileSize);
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
  SetFigure("LoadFromFile", seconds);
  SetFigure("LoadFromFile median", timer.Median());
  RelateTo(state, "reference load", seconds, "x_reference", "LoadFromFile / reference load");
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
    WarmMemory(kFileSize);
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

// Every lap of the save is followed by a lap of cp of the same file to the same target, on
// memory warmed the same way: the disk's writeback state drifts during a run, and laps taken side
// by side see the same. The ratio to cp compares the medians of the two sets of laps, since now
// and then the disk stalls a lap of either for a second or more; the one to cp+sync takes that
// benchmark's figure.
void BenchSave(benchmark::State& state) {
  const std::string source = SourceFile();
  TCustomQuindle& q = Control();
  if (q.GetDataSize() != kFileSize) {
    ReleaseContent();
    q.LoadFromFile(source);
  }
  TLapTimer timer(state);
  std::vector<double> cpLaps;
  bool copied = true;
  for (auto _ : state) {
    WarmMemory(kFileSize);  // the new file's page cache
    timer.Start();
    q.SaveToFile(TargetFile());
    timer.Stop();
    FlushAndRemove(TargetFile());
    WarmMemory(kFileSize);
    const auto begin = std::chrono::steady_clock::now();
    copied = copied && RunProgram({FindProgram("cp"), source, TargetFile()}) == 0;
    cpLaps.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    FlushAndRemove(TargetFile());
  }
  if (!copied) {
    state.SkipWithError("cp failed");
    return;
  }
  const double seconds = timer.Median();
  const double cp = TLapTimer::MedianOf(cpLaps);
  state.counters["median_s"] = seconds;
  state.counters["cp_median_s"] = cp;
  state.counters["x_cp"] = seconds / cp;
  SetFigure("SaveToFile / cp", seconds / cp);
  RelateTo(state, "cp+sync", Seconds(timer), "x_cp_sync", "SaveToFile / cp+sync");
  ReleaseContent();
}

// One run of a program that writes a file in the work directory once it has done what is timed:
// the seconds until that file was created and until it was written, until the program ended, and
// the program's peak resident size up to then. The peak is read from the running program's own status: the figure
// that wait4 gives a spawned child starts from its parent's peak.
struct TWatchedRun {
  bool Ok = false;
  double CreatedSeconds = 0;
  double WrittenSeconds = 0;
  double ExitSeconds = 0;
  long PeakKiB = 0;
};

// The peak resident size of a running process, in KiB, or 0 once it has ended.
long PeakOf(pid_t pid) {
  long peakKiB = 0;
  if (std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr)
      if (std::sscanf(line, "VmHWM: %ld kB", &peakKiB) == 1) break;
    std::fclose(status);
  }
  return peakKiB;
}

// Runs argv, its output discarded, and watches for `written` (a name in the work directory) to be
// closed after writing; Ok when that happened and the program ended with status 0.
TWatchedRun RunUntilWritten(std::vector<std::string> argv, const std::string& written) {
  TWatchedRun run;
  std::remove((WorkDirectory() + "/" + written).c_str());
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0 || ::inotify_add_watch(watch, WorkDirectory().c_str(), IN_CREATE | IN_CLOSE_WRITE) < 0) {
    if (watch >= 0) ::close(watch);
    return run;
  }
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto begin = std::chrono::steady_clock::now();
  auto since = [&begin] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(); };
  pid_t pid = 0;
  const int started = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) {
    ::close(watch);
    return run;
  }
  int status = 0;
  bool ended = false;
  while (run.WrittenSeconds == 0 && !ended) {
    pollfd ready{watch, POLLIN, 0};
    if (::poll(&ready, 1, 2) > 0) {
      alignas(inotify_event) char events[4096];
      const ssize_t n = ::read(watch, events, sizeof events);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0 && written == event->name) {
          if ((event->mask & IN_CREATE) != 0 && run.CreatedSeconds == 0) run.CreatedSeconds = since();
          if ((event->mask & IN_CLOSE_WRITE) != 0) run.WrittenSeconds = since();
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    run.PeakKiB = std::max(run.PeakKiB, PeakOf(pid));
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!ended) ::waitpid(pid, &status, 0);
  run.ExitSeconds = since();
  ::close(watch);
  run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.WrittenSeconds > 0;
  return run;
}

// A fresh process that loads the file, timed from its start to its report after the load: the
// like of the editor's open, which pays for a new process and its first memory too.
void BenchFreshLoad(benchmark::State& state) {
  const std::string source = SourceFile();
  ReleaseContent();
  const std::string reportName = "fresh.txt";
  TLapTimer timer(state);
  double loadedSeconds = 0;
  for (auto _ : state) {
    WarmMemory(kFileSize);
    timer.Start();
    const TWatchedRun run = RunUntilWritten({SelfPath(), "--load-peak", source, WorkDirectory() + "/" + reportName}, reportName);
    timer.Stop();
    if (!run.Ok) {
      state.SkipWithError("the loading process failed");
      break;
    }
    loadedSeconds += run.WrittenSeconds;
  }
  if (state.error_occurred()) return;
  const double seconds = loadedSeconds / static_cast<double>(state.iterations());
  state.counters["loaded_s"] = seconds;
  SetFigure("fresh process LoadFromFile", seconds);
}

#ifdef QUINDLE_EDIT_EXE
// One run of the editor on the file, offscreen, writing its first painted window as a picture.
// The editor creates the picture's file once the window is painted and taken from the screen, so
// that is the moment the window was painted; a BMP is cheap to write after that.
TWatchedRun RunEditor(const std::string& file) {
  const std::string shotName = "shot.bmp";
  return RunUntilWritten({QUINDLE_EDIT_EXE, "--screenshot", WorkDirectory() + "/" + shotName, file}, shotName);
}

void BenchEditorOpen(benchmark::State& state) {
  const std::string source = SourceFile();
  ReleaseContent();
  TLapTimer timer(state);
  std::vector<double> painted, written, ended;
  long peakKiB = 0;
  for (auto _ : state) {
    WarmMemory(kFileSize);
    timer.Start();
    const TWatchedRun run = RunEditor(source);
    timer.Stop();
    if (!run.Ok) {
      state.SkipWithError("quindle-edit failed to show the file");
      break;
    }
    // The lap is the run to its end; the figure is the time to the painted window.
    painted.push_back(run.CreatedSeconds);
    written.push_back(run.WrittenSeconds);
    ended.push_back(run.ExitSeconds);
    peakKiB = std::max(peakKiB, run.PeakKiB);
  }
  if (state.error_occurred()) return;
  // Medians on both sides: now and then the system stalls a lap for a good part of a second,
  // which would move the mean of a handful of laps far more than the open itself.
  const double paintedMedian = TLapTimer::MedianOf(painted);
  state.counters["painted_s"] = paintedMedian;
  SetFigure("editor open seconds", paintedMedian);
  state.counters["exit_s"] = TLapTimer::MedianOf(ended);
  RelateTo(state, "LoadFromFile median", paintedMedian, "x_load", "editor open / LoadFromFile");
  RelateTo(state, "LoadFromFile median", TLapTimer::MedianOf(written), "x_load_written",
           "editor picture written / LoadFromFile");
  RelateTo(state, "LoadFromFile median", TLapTimer::MedianOf(ended), "x_load_exit", "editor run to its end / LoadFromFile");
  RelateTo(state, "fresh process LoadFromFile", paintedMedian, "x_fresh_load", "editor open / fresh process LoadFromFile");
  const double overFileMiB = static_cast<double>(peakKiB) / 1024.0 - static_cast<double>(kFileSize) / kMiB;
  state.counters["peak_over_file_MiB"] = overFileMiB;
  SetFigure("editor peak over file size MiB", overFileMiB);
}
#endif

}  // namespace

void RegisterFileBenchmarks() {
  const std::string size = SizeSuffix(kFileSize);
  // A lap of a second or less varies by a tenth from one to the next; a few seconds of laps give
  // a mean that the ratios can rest on.
  constexpr double kSeconds = 3;
  Register("cat" + size, [](benchmark::State& s) {
    BenchTool(s, "cat", {{FindProgram("cat"), SourceFile()}});
  })->MinTime(kSeconds);
  Register("reference load" + size, BenchReferenceLoad)->MinTime(kSeconds);
  Register("LoadFromFile" + size, BenchLoad)->MinTime(kSeconds);
  Register("LoadFromFile peak memory" + size, BenchLoadPeak)->Iterations(1);
  // cp leaves the copy to be written back later; SaveToFile waits until it is on the disk.
  Register("cp+sync" + size, [](benchmark::State& s) {
    BenchTool(s, "cp+sync", {{FindProgram("cp"), SourceFile(), TargetFile()}, {FindProgram("sync"), TargetFile()}});
  })->MinTime(kSeconds);
  Register("SaveToFile" + size, BenchSave)->Iterations(9);
  Register("LoadFromFile in a fresh process" + size, BenchFreshLoad)->Iterations(3);
#ifdef QUINDLE_EDIT_EXE
  Register("quindle-edit open" + size, BenchEditorOpen)->Iterations(7);
#endif
  AddGoal("LoadFromFile time / reference load, 1GiB", "LoadFromFile / reference load", TGoalKind::AtMost, 1.1);
  AddGoal("LoadFromFile time / cat, 1GiB", "LoadFromFile / cat", TGoalKind::Info, 0);
  AddGoal("LoadFromFile peak memory over the file size, MiB", "load peak over file size MiB", TGoalKind::AtMost, 32);
  AddGoal("  the same less a process that loads one byte, MiB", "load peak over file size and baseline MiB",
          TGoalKind::Info, 0);
  AddGoal("SaveToFile time / cp, 1GiB", "SaveToFile / cp", TGoalKind::AtMost, 1.2);
  AddGoal("SaveToFile time / (cp + sync), 1GiB", "SaveToFile / cp+sync", TGoalKind::Info, 0);
  AddOneProcessorGoal("LoadFromFile time / reference load, 1GiB", "LoadFromFile / reference load", TGoalKind::AtMost,
                      1.1);
  AddOneProcessorGoal("SaveToFile time / cp, 1GiB", "SaveToFile / cp", TGoalKind::AtMost, 1.2);
  AddGoal("quindle-edit start to painted window / LoadFromFile, 1GiB", "editor open / LoadFromFile",
          TGoalKind::AtMost, 1.3);
  AddGoal("  the same to the picture written", "editor picture written / LoadFromFile", TGoalKind::Info, 0);
  AddGoal("  the same to the program's end", "editor run to its end / LoadFromFile", TGoalKind::Info, 0);
  AddGoal("  the same / LoadFromFile in a fresh process, start to loaded", "editor open / fresh process LoadFromFile",
          TGoalKind::Info, 0);
  AddGoal("  quindle-edit start to painted window, seconds", "editor open seconds", TGoalKind::Info, 0);
  AddGoal("quindle-edit peak memory over the file size, MiB", "editor peak over file size MiB", TGoalKind::AtMost, 64);
}

}  // namespace QuindleBench
