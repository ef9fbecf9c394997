// The process-wide set of armed platform failures.
#include "host/Faults.h"

THostFaults& HostFaults() {
  static THostFaults faults;
  return faults;
}
