// SPDX-License-Identifier: MIT
// The operation model driven by a seeded generator: runs a number of steps (10^6 unless told),
// undoing and redoing the whole history every thousand steps, and prints the steps, the
// divergences and the time. After a divergence the run goes on with a fresh model.
#include "fuzz/OperationModel.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace quindle;

namespace {

void Usage(FILE* out) {
  std::fprintf(out,
               "Usage: quindle-model-run [--steps N] [--seed S] [--show K] [--layouts] [--rules]\n"
               "Runs N random operations (default 1000000) from seed S (default 1) on a control and a\n"
               "reference, checking after every step; prints the first K divergences (default 3).\n"
               "--layouts: changes of the row layout are among the operations.\n"
               "--rules: the editing rules for selections, arrow steps, double clicks and pastes are\n"
               "switched now and then.\n");
}

// The whole text must be a decimal number: the end pointer catches an empty string and trailing
// characters such as "10k". strtoull itself accepts a minus sign and wraps, so "-1" would become a
// huge count without the test of the first character.
bool ParseNumber(const char* text, uint64_t& value) {
  char* end = nullptr;
  value = std::strtoull(text, &end, 10);
  return end != text && *end == '\0' && text[0] != '-';
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t steps = 1000000, seed = 1, show = 3;
  fuzz::TModelOptions options;
  for (int i = 1; i < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--layouts" || arg == "--rules") {
      (arg == "--layouts" ? options.Layouts : options.EditRules) = true;
      // The loop advances by two, an option and its value; stepping back one makes a flag take up
      // a single argument.
      --i;  // a flag without a value
      continue;
    }
    if (arg == "--help") {
      Usage(stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("quindle-model-run %s\n", QUINDLE_VERSION_TEXT);
      return 0;
    }
    uint64_t* target = arg == "--steps" ? &steps : arg == "--seed" ? &seed : arg == "--show" ? &show : nullptr;
    if (target == nullptr || i + 1 >= argc || !ParseNumber(argv[i + 1], *target)) {
      std::fprintf(stderr, "quindle-model-run: bad argument \"%s\" (see --help)\n", arg.c_str());
      return 2;
    }
  }

  const auto start = std::chrono::steady_clock::now();
  uint64_t done = 0, divergences = 0;
  // The seed is cut to 32 bits, so seeds that differ by a multiple of 2^32 give the same run.
  fuzz::TRandomSource source(static_cast<uint32_t>(seed));
  auto model = std::make_unique<fuzz::TOperationModel>(options);
  while (done < steps) {
    ++done;
    bool ok = model->Step(source);
    // done counts steps over the whole run, so after a divergence the round trip may meet a model
    // with a shorter history than a thousand steps.
    if (ok && done % 1000 == 0) ok = model->CheckHistoryRoundTrip();
    if (ok) continue;
    // Divergences past the first K are still counted, for the summary and the exit code. The
    // increment happens before the number is printed, so the first one is shown as 1.
    if (divergences++ < show) std::printf("divergence %llu at step %llu: %s\n", static_cast<unsigned long long>(divergences),
                                          static_cast<unsigned long long>(done), model->Divergence().c_str());
    // The source is not reseeded: the fresh model goes on with the next random choices instead of
    // repeating those that led here.
    model = std::make_unique<fuzz::TOperationModel>(options);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("steps %llu, divergences %llu, time %.1f s\n", static_cast<unsigned long long>(done),
              static_cast<unsigned long long>(divergences), seconds);
  // The exit code is 0 for a run without divergence, 1 for one with divergences, and 2 for a bad
  // argument.
  return divergences == 0 ? 0 : 1;
}
