// SPDX-License-Identifier: MIT
// The shared pieces of the benchmark program: the control and its content, timing, the figures of
// the run, the goal summary, files and child programs.
#include "bench/BenchSupport.h"

#include "host/Classes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>

using namespace quindle;

// Holds one control, one table of figures and one list of goals for the whole run, each a static
// made on first use. Benchmarks load content through LoadRandom or LoadZeros, time laps with
// TLapTimer and store results with SetFigure. PrintSummary matches goals to figures by name, so it
// has to come after the benchmarks. Measurements made in another process come back as a number in
// a report file, written and read by the functions at the end.
extern char** environ;

namespace QuindleBench {

namespace {

// xorshift64*: fast enough that making a gigabyte of content takes a fraction of a second.
class TRandom {
 public:
  // Setting the low bit keeps the state from being zero, which xorshift could never leave. Seeds 4
  // and 5 therefore give the same sequence.
  explicit TRandom(uint64_t seed) : FState(seed | 1) {}
  uint64_t Next() {
    FState ^= FState >> 12;
    FState ^= FState << 25;
    FState ^= FState >> 27;
    return FState * 0x2545F4914F6CDD1DULL;
  }

 private:
  uint64_t FState;
};

// Random bytes with every value but kAbsentByte: a byte of 0xFF is drawn again from the next bits.
void FillRandom(uint8_t* out, int64_t size, TRandom& random) {
  int64_t i = 0;
  while (i < size) {
    uint64_t word = random.Next();
    for (int k = 0; k < 8 && i < size; ++k, word >>= 8) {
      const uint8_t b = static_cast<uint8_t>(word);
      // The index moves only when a byte is kept, so a skipped one leaves no gap in the output.
      if (b != kAbsentByte) out[i++] = b;
    }
  }
}

// A read-only stream that makes its bytes as they are read, so loading it builds the content in
// the control's own buffer without a second copy.
class TMadeStream : public TReadOnlyStream {
 public:
  TMadeStream(int64_t size, bool random, uint64_t seed) : TReadOnlyStream(size), FRandomBytes(random), FRandom(seed) {}

 protected:
  // The position is ignored: the bytes follow from the generator's state alone. The same seed
  // gives the same content only when the stream is read in the same pieces, since each call drops
  // what is left of its last word.
  void ReadAt(void* buffer, int64_t, int64_t count) override {
    if (FRandomBytes)
      FillRandom(static_cast<uint8_t*>(buffer), count, FRandom);
    else
      std::memset(buffer, 0, static_cast<size_t>(count));
  }

 private:
  bool FRandomBytes;
  TRandom FRandom;
};

std::unique_ptr<TQuindle>& ControlHolder() {
  // Stays empty until Control() fills it, so ReleaseContent can test for a control without making
  // one.
  static std::unique_ptr<TQuindle> control;
  return control;
}

uint64_t& Generation() {
  static uint64_t generation = 0;
  return generation;
}

std::map<std::string, double>& Figures() {
  static std::map<std::string, double> figures;
  return figures;
}

struct TGoal {
  std::string Label;
  std::string Figure;
  TGoalKind Kind;
  double Limit;
  bool OneProcessor = false;
};

std::vector<TGoal>& Goals() {
  static std::vector<TGoal> goals;
  return goals;
}

void LoadMade(int64_t size, bool random, uint64_t seed) {
  // Puts a single byte in place of the old content first, so that two large contents need not be
  // held at once.
  ReleaseContent();
  TMadeStream stream(size, random, seed);
  Control().LoadFromStream(stream);
  // With a control already present the count rises by two, once in ReleaseContent and once here.
  // Compare generations for equality, not by their distance.
  ++Generation();
}

}  // namespace

std::string SizeName(int64_t bytes) {
  // Uses the largest unit that divides the size evenly, so no name is rounded: one and a half MiB
  // becomes 1536KiB, and 1000 stays 1000B.
  if (bytes >= kGiB && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + "GiB";
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + "MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + "KiB";
  return std::to_string(bytes) + "B";
}

std::string SizeSuffix(int64_t bytes) {
  std::string suffix(1, '/');
  suffix += SizeName(bytes);
  return suffix;
}

TCustomQuindle& Control() {
  std::unique_ptr<TQuindle>& control = ControlHolder();
  // After DestroyControl the next call builds a new control, so a reference kept from before must
  // not be used.
  if (control) return *control;
  control = std::make_unique<TQuindle>(nullptr);
  control->SetClientSize(640, 400);
  control->HandleNeeded();
  control->SetVisible(true);
  // Loaded is how a form reader finishes a control: the default font and the measured cell.
  static_cast<TComponent*>(control.get())->Loaded();
  return *control;
}

void LoadRandom(int64_t size, uint64_t seed) { LoadMade(size, true, seed); }
void LoadZeros(int64_t size) { LoadMade(size, false, 0); }

void ReleaseContent() {
  // Without this test, Control() below would build a control just to empty it.
  if (!ControlHolder()) return;
  const uint8_t one = 0;
  Control().LoadFromBuffer(&one, 1);
  ++Generation();
}

uint64_t ContentGeneration() { return Generation(); }

void DestroyControl() { ControlHolder().reset(); }

// Ask again after each load or release, as the pointer belongs to the content held at the time of
// the call.
uint8_t* ContentBytes() { return static_cast<uint8_t*>(Control().GetDataAddr()); }

void WarmMemory(int64_t bytes) {
  if (bytes <= 0) return;
  const size_t size = static_cast<size_t>(bytes);
  void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // Warming is optional, so a failed mapping is passed over in silence.
  if (block == MAP_FAILED) return;
  // Volatile keeps the compiler from dropping writes that nothing reads.
  volatile uint8_t* bytesOf = static_cast<uint8_t*>(block);
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  // The kernel backs an anonymous page at its first write, so one byte a page is enough: 1 MiB in
  // 4 KiB pages takes 256 writes.
  for (size_t at = 0; at < size; at += page) bytesOf[at] = 1;
  ::munmap(block, size);
}

void TLapTimer::Stop() {
  // The clock is read before any bookkeeping, so growing FLaps does not count in the lap.
  const double lap = std::chrono::duration<double>(std::chrono::steady_clock::now() - FBegin).count();
  FTotal += lap;
  FLast = lap;
  FLaps.push_back(lap);
  // Register turns on manual time, so the library knows only the times handed over here.
  FState.SetIterationTime(lap);
}

// Takes the laps by value because nth_element reorders them.
double TLapTimer::MedianOf(std::vector<double> laps) {
  if (laps.empty()) return 0;
  const size_t middle = laps.size() / 2;
  std::nth_element(laps.begin(), laps.begin() + static_cast<std::ptrdiff_t>(middle), laps.end());
  if (laps.size() % 2 == 1) return laps[middle];
  // For an even count the lower middle is the largest of the front part. Laps 4, 1, 3, 2 put 3 at
  // index 2 with 1 and 2 before it, giving 2.5.
  return (laps[middle] + *std::max_element(laps.begin(), laps.begin() + static_cast<std::ptrdiff_t>(middle))) / 2;
}

double TLapTimer::PerIteration() const {
  // Divides by the state's iterations, not by the number of laps, so several laps in one iteration
  // add up.
  return FState.iterations() == 0 ? 0 : FTotal / static_cast<double>(FState.iterations());
}

void SetFigure(const std::string& name, double value) { Figures()[name] = value; }

double Figure(const std::string& name, const std::function<double()>& measure) {
  auto it = Figures().find(name);
  if (it != Figures().end()) return it->second;
  // Runs only when no figure has this name yet; if measure throws, nothing is stored and a later
  // call measures again.
  const double value = measure();
  Figures()[name] = value;
  return value;
}

bool HasFigure(const std::string& name) { return Figures().count(name) != 0; }

double FigureOr(const std::string& name, double fallback) {
  auto it = Figures().find(name);
  return it == Figures().end() ? fallback : it->second;
}

void AddGoal(const std::string& label, const std::string& figure, TGoalKind kind, double limit) {
  Goals().push_back({label, figure, kind, limit});
}

void AddOneProcessorGoal(const std::string& label, const std::string& figure, TGoalKind kind, double limit) {
  Goals().push_back({label + ", one processor", figure, kind, limit, true});
}

bool OneProcessorRun() {
  // A variable that is set but empty counts as not set.
  const char* pinned = std::getenv("QUINDLE_BENCH_ONE_PROCESSOR");
  return pinned != nullptr && *pinned != '\0';
}

bool PrintSummary() {
  std::FILE* table = nullptr;
  // Appending lets several runs collect their rows in one file. If it cannot be opened, table
  // stays null and the rows are only printed.
  if (const char* path = std::getenv("QUINDLE_BENCH_GOALS"); path != nullptr && *path != '\0')
    table = std::fopen(path, "a");
  auto row = [&](const std::string& label, const std::string& figure, const std::string& limit,
                 const std::string& result) {
    std::printf("%-62s %10s %9s  %s\n", label.c_str(), figure.c_str(), limit.c_str(), result.c_str());
    if (table != nullptr)
      std::fprintf(table, "%s\t%s\t%s\t%s\n", label.c_str(), figure.c_str(), limit.c_str(), result.c_str());
  };
  auto number = [](double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return std::string(text);
  };
  // Only a measured goal that misses its limit clears this; goals not run and info rows leave it
  // true.
  bool allMet = true;
  std::printf("\n%-62s %10s %9s  %s\n", "goal", "measured", "limit", "result");
  for (const TGoal& goal : Goals()) {
    // A run shows only the goals of its own kind, pinned or not.
    if (goal.OneProcessor != OneProcessorRun()) continue;
    const std::string op = goal.Kind == TGoalKind::AtLeast ? ">= " : "<= ";
    if (goal.Kind == TGoalKind::Info) {
      if (HasFigure(goal.Figure)) row(goal.Label, number(FigureOr(goal.Figure, 0)), "", "info");
      continue;
    }
    if (!HasFigure(goal.Figure)) {
      row(goal.Label, "-", op + number(goal.Limit), "not run");
      continue;
    }
    const double value = FigureOr(goal.Figure, 0);
    const bool met = goal.Kind == TGoalKind::AtLeast ? value >= goal.Limit : value <= goal.Limit;
    allMet = allMet && met;
    row(goal.Label, number(value), op + number(goal.Limit), met ? "met" : "not met");
  }
  if (table != nullptr) std::fclose(table);
  return allMet;
}

double MeasureMemchr(const uint8_t* data, int64_t size) {
  double best = 0;
  // Keeps the fastest of five passes, as interruptions can only slow a pass down.
  for (int pass = 0; pass < 5; ++pass) {
    const auto begin = std::chrono::steady_clock::now();
    // Content from FillRandom never holds kAbsentByte, so memchr has to scan it to the end.
    // DoNotOptimize keeps the otherwise unused call.
    benchmark::DoNotOptimize(std::memchr(data, kAbsentByte, static_cast<size_t>(size)));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    best = std::max(best, static_cast<double>(size) / seconds / 1e9);
  }
  return best;
}

const std::string& WorkDirectory() {
  static const std::string directory = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "quindle-bench-XXXXXX").string();
    // mkdtemp writes the final name over the X's in pattern. If it throws, the static stays unset
    // and the next call tries again.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a directory for the bench files");
    return pattern;
  }();
  // Deletes the directory at normal exit. The error code keeps a failed removal from throwing out
  // of a destructor.
  static const struct TRemover {
    std::string Path;
    ~TRemover() {
      std::error_code ec;
      std::filesystem::remove_all(Path, ec);
    }
  } remover{directory};
  return directory;
}

void WriteFile(const std::string& path, int64_t size, uint64_t seed) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot create " + path);
  TRandom random(seed);
  std::vector<uint8_t> chunk(static_cast<size_t>(4 * kMiB));
  for (int64_t left = size; left > 0;) {
    const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(chunk.size()));
    for (int64_t k = 0; k < n; k += 8) {
      const uint64_t word = random.Next();
      // The last copy is cut to what is left: with 13 bytes, the second word gives only 5. Unlike
      // FillRandom this keeps all byte values, kAbsentByte included.
      std::memcpy(chunk.data() + k, &word, static_cast<size_t>(std::min<int64_t>(8, n - k)));
    }
    if (std::fwrite(chunk.data(), 1, static_cast<size_t>(n), file) != static_cast<size_t>(n)) {
      std::fclose(file);
      throw std::runtime_error("cannot write " + path);
    }
    left -= n;
  }
  // Closing flushes the buffer, so a full disk may show up only here.
  if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + path);
}

int RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // posix_spawn wants writable strings. All copies exist before their addresses are taken, so the
  // pointers in args stay valid.
  std::vector<std::string> copies = argv;
  for (std::string& a : copies) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Discards the child's standard output; its error output still reaches ours.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // Does not search PATH, so argv[0] must be a path such as FindProgram returns.
  const int started = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal gives -1, the same as one that could not start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  std::string dirs = path;
  // For "/usr/bin:/bin" begin goes 0, 9, 14 and stops, being past the length of 13.
  for (size_t begin = 0; begin <= dirs.size();) {
    size_t end = dirs.find(':', begin);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(begin, end - begin) + "/" + name;
    // An empty PATH entry is skipped, not taken as the current directory.
    if (end > begin && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    begin = end + 1;
  }
  return "";
}

std::string SelfPath() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

benchmark::internal::Benchmark* Register(const std::string& name, std::function<void(benchmark::State&)> body) {
  // The returned benchmark lets callers chain settings such as Iterations.
  return benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) { body(state); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

int LoadOnceAndExit(const std::string& path, const std::string& report) {
  try {
    // Meant for a process of its own: the peak read below covers the whole life of the process, so
    // earlier loads would count too.
    Control().LoadFromFile(path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "load failed: %s\n", e.what());
    return 1;
  }
  long peakKiB = -1;
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr)
      if (std::sscanf(line, "VmHWM: %ld kB", &peakKiB) == 1) break;
    std::fclose(status);
  }
  std::FILE* out = std::fopen(report.c_str(), "w");
  if (out == nullptr || peakKiB < 0) {
    if (out != nullptr) std::fclose(out);
    return 1;
  }
  std::fprintf(out, "%ld\n", peakKiB);
  return std::fclose(out) == 0 ? 0 : 1;
}

bool WriteNumberReport(const std::string& report, double value) {
  std::FILE* out = std::fopen(report.c_str(), "w");
  if (out == nullptr) return false;
  std::fprintf(out, "%.9g\n", value);
  return std::fclose(out) == 0;
}

double ReadNumberReport(const std::string& report) {
  // -1 stands for a missing or unreadable report, so callers can tell it from a measured value
  // only if that is never negative.
  double value = -1;
  if (std::FILE* in = std::fopen(report.c_str(), "r")) {
    if (std::fscanf(in, "%lf", &value) != 1) value = -1;
    std::fclose(in);
  }
  return value;
}

long ReadPeakReport(const std::string& report) {
  // An empty report, as LoadOnceAndExit leaves when it finds no peak, also reads as -1.
  long peakKiB = -1;
  if (std::FILE* in = std::fopen(report.c_str(), "r")) {
    if (std::fscanf(in, "%ld", &peakKiB) != 1) peakKiB = -1;
    std::fclose(in);
  }
  return peakKiB;
}

}  // namespace QuindleBench
