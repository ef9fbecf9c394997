// SPDX-License-Identifier: MIT
// What the benchmark groups share: a control on a headless window, content made without a second
// copy of it, manual timing, references measured in the same run and the goals checked at the end.
#pragma once

#include "Quindle/Quindle.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QuindleBench {

constexpr int64_t kKiB = 1024;
constexpr int64_t kMiB = 1024 * kKiB;
constexpr int64_t kGiB = 1024 * kMiB;

// Random content never holds this byte, so memchr of it scans the whole buffer.
constexpr uint8_t kAbsentByte = 0xFF;

std::string SizeName(int64_t bytes);  // "1KiB", "64MiB", "1GiB"
std::string SizeSuffix(int64_t bytes);  // "/1KiB", ...

// The one control of the run, created on first use on a measured headless window.
quindle::TCustomQuindle& Control();
// Replaces the content: `size` random bytes (every value but kAbsentByte) or zeros. Each call
// releases the old content first, so a group holds one buffer at a time.
void LoadRandom(int64_t size, uint64_t seed);
void LoadZeros(int64_t size);
// Releases the content down to one byte.
void ReleaseContent();
// Destroys the control while the platform layer is still there (before exit).
void DestroyControl();
uint8_t* ContentBytes();
// Counts the loads and releases above; a group that keeps content between its benchmarks checks
// that no other group replaced it in between. Other groups release before they load.
uint64_t ContentGeneration();

// Touches a fresh block of `bytes` page by page and gives it back to the system, just before a
// timing. On a virtual machine memory that stayed free for a few seconds is slow to take again;
// warmed this way, the memory a timed step then takes is memory the machine has just had in use.
// Every timing of a comparison, ours and the reference's, is warmed with the same size: the fresh
// memory the costlier side takes (a step that takes none, such as a search, needs no warming).
void WarmMemory(int64_t bytes);

// Times what runs between Start and Stop, and hands each lap to the state (the benchmarks run with
// UseManualTime), keeping the sum for the figures computed at the end.
class TLapTimer {
 public:
  explicit TLapTimer(benchmark::State& state) : FState(state) {}
  void Start() { FBegin = std::chrono::steady_clock::now(); }
  void Stop();
  double Seconds() const { return FTotal; }
  double LastLap() const { return FLast; }
  // The mean seconds of one iteration, or 0 before the first.
  double PerIteration() const;
  // The median lap, or 0 before the first: a figure that a lap or two stalled by the system
  // (a disk that stops to write its own cache) does not move.
  double Median() const { return MedianOf(FLaps); }
  static double MedianOf(std::vector<double> laps);

 private:
  benchmark::State& FState;
  std::chrono::steady_clock::time_point FBegin;
  double FTotal = 0;
  double FLast = 0;
  std::vector<double> FLaps;
};

// Figures measured in this run, by name: references (memchr speed, the time of a tool) and results.
void SetFigure(const std::string& name, double value);
// The figure, or, when its benchmark did not run (a filter), the value `measure` gives now.
double Figure(const std::string& name, const std::function<double()>& measure);
bool HasFigure(const std::string& name);
double FigureOr(const std::string& name, double fallback);

// A line of the summary: the figure `name` compared with `limit`, or only shown (Info).
enum class TGoalKind { AtLeast, AtMost, Info };
void AddGoal(const std::string& label, const std::string& figure, TGoalKind kind, double limit);
// A goal for a run pinned to one processor (scripts/bench.sh runs the file and export groups so,
// with QUINDLE_BENCH_ONE_PROCESSOR set): the summary of such a run shows these goals only, the
// summary of any other run all but these. The label gets ", one processor".
void AddOneProcessorGoal(const std::string& label, const std::string& figure, TGoalKind kind, double limit);
bool OneProcessorRun();
// Prints every goal with its measured figure and "met" or "not met"; true when all that were
// measured are met. With QUINDLE_BENCH_GOALS naming a file, each line is also appended to it as
// tab-separated fields (label, figure, limit, result), so that a script can print the goals of
// several programs as one table.
bool PrintSummary();

// memchr of kAbsentByte over the bytes, in GB/s, the best of a few passes (used when the memchr
// benchmark of the group was filtered out).
double MeasureMemchr(const uint8_t* data, int64_t size);

// A directory of its own for the files of the run, removed at exit.
const std::string& WorkDirectory();
// Writes `size` random bytes into the file.
void WriteFile(const std::string& path, int64_t size, uint64_t seed);

// Runs the program with its standard output going to /dev/null and waits for it. The exit
// status, or -1 when it could not be started or was killed.
int RunProgram(const std::vector<std::string>& argv);
// The path of a program on PATH, or "" when there is none.
std::string FindProgram(const std::string& name);
// The path of this benchmark program.
std::string SelfPath();

// Registers a benchmark with the common settings: manual time in milliseconds.
benchmark::internal::Benchmark* Register(const std::string& name, std::function<void(benchmark::State&)> body);

// The groups, registered in the order they run.
void RegisterSearchBenchmarks();
void RegisterDumpBenchmarks();
void RegisterFileBenchmarks();
void RegisterEditBenchmarks();
void RegisterBatchBenchmarks();
void RegisterAnalysisBenchmarks();
void RegisterStoreBenchmarks();

// The child mode that measures the peak memory of one load: loads the file into a fresh control
// and writes the process's peak resident size in KiB into `report`. The process measures itself:
// the figures the parent gets from wait4 start from the parent's own size, which a spawned child
// shares until it runs its program.
int LoadOnceAndExit(const std::string& path, const std::string& report);
// What the child wrote: its peak in KiB, or -1.
long ReadPeakReport(const std::string& report);

// A number a child process hands back through a file, and reading it (-1 when there is none).
bool WriteNumberReport(const std::string& report, double value);
double ReadNumberReport(const std::string& report);

// The child mode that times the first export of a fresh process: loads the file, warms the memory
// the lines will take and writes the seconds of one GetEditorText into `report`.
int ExportOnceAndExit(const std::string& path, const std::string& report);

}  // namespace QuindleBench
