// SPDX-License-Identifier: MIT
// How many processors this process may run on, which sizes the helper threads of loads, saves
// and exports.
#pragma once

namespace quindle::host {

// The processors of the process's CPU affinity mask (as `taskset` or a container's CPU set
// narrows it), or, where the mask cannot be read, those the standard library reports; at least 1.
// A count armed in HostFaults().Processors is answered instead, so that tests reach the one- and
// many-processor paths on any machine.
unsigned UsableProcessors();

}  // namespace quindle::host
