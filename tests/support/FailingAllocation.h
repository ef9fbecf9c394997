// SPDX-License-Identifier: MIT
// A countdown on the allocations of the test program that links it: armed with n, the n-th
// allocation from then on raises std::bad_alloc (the nothrow forms answer nullptr), once.
#pragma once

namespace failing_allocation {

// Arms the countdown (0 disarms it).
void FailAllocation(int n);
// True once the armed allocation has failed; arming again clears it.
bool AllocationFailed();
// The allocations counted since the last arming, the failed one included.
int AllocationsSince();

}  // namespace failing_allocation
