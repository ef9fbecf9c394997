// SPDX-License-Identifier: MIT
// libFuzzer harness for the operation model: the input decodes into a sequence of calls and input
// events on one control, checked after every step against the reference; at the end the whole
// history is undone and redone.
#include "fuzz/OperationModel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace quindle;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::TModelOptions options;
  options.TraceLength = 0;  // the whole sequence, to read the finding from
  fuzz::TOperationModel model(options);
  fuzz::TInputSource in(data, size);
  // A step costs at least one input byte, so that every input ends.
  for (size_t steps = 0; !in.Exhausted() && steps < size; ++steps) {
    if (!model.Step(in)) break;
  }
  if (model.Divergence().empty()) model.CheckHistoryRoundTrip();
  if (model.Divergence().empty()) return 0;
  std::fprintf(stderr, "%s\n", model.Divergence().c_str());
  std::abort();
}
