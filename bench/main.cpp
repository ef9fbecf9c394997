// SPDX-License-Identifier: MIT
// The benchmark program: every group in one run, so that each ratio compares figures measured
// together, then the table of goals. Started with --load-peak FILE REPORT it only loads the file
// and reports its peak memory, and with --export-once FILE REPORT it only times one export of
// the file: the figures of a fresh process.
#include "bench/BenchSupport.h"

#include <cstdio>
#include <cstring>
#include <exception>

using namespace quindle;

int main(int argc, char** argv) {
  // --help is Google Benchmark's own list of options.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("quindle-bench %s\n", QUINDLE_VERSION);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--load-peak") == 0) {
    const int status = QuindleBench::LoadOnceAndExit(argv[2], argv[3]);
    QuindleBench::DestroyControl();
    return status;
  }
  if (argc == 4 && std::strcmp(argv[1], "--export-once") == 0) {
    const int status = QuindleBench::ExportOnceAndExit(argv[2], argv[3]);
    QuindleBench::DestroyControl();
    return status;
  }
  try {
    QuindleBench::RegisterSearchBenchmarks();
    QuindleBench::RegisterDumpBenchmarks();
    QuindleBench::RegisterFileBenchmarks();
    QuindleBench::RegisterEditBenchmarks();
    QuindleBench::RegisterBatchBenchmarks();
#ifdef QUINDLE_BENCH_ANALYSIS
    QuindleBench::RegisterAnalysisBenchmarks();
#endif
    QuindleBench::RegisterStoreBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    std::fflush(stdout);
    QuindleBench::PrintSummary();
    QuindleBench::DestroyControl();
    benchmark::Shutdown();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quindle-bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
