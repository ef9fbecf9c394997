// SPDX-License-Identifier: MIT
// The processor count of the CPU affinity mask.
#include "host/Processors.h"

#include "host/Faults.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace quindle::host {

unsigned UsableProcessors() {
  if (HostFaults().Processors > 0) return HostFaults().Processors;
#ifdef __linux__
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (::sched_getaffinity(0, sizeof mask, &mask) == 0) {
    const int count = CPU_COUNT(&mask);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace quindle::host
