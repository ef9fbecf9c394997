// SPDX-License-Identifier: MIT
// The process-wide set of armed platform failures.
#include "host/Faults.h"

namespace quindle::host {

THostFaults& HostFaults() {
  static THostFaults faults;
  return faults;
}

}  // namespace quindle::host
