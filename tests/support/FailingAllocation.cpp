// SPDX-License-Identifier: MIT
// The replaced global allocation functions behind FailingAllocation.h. They are linked only into
// a program that uses the countdown; unarmed they allocate as the library's own do.
#include "tests/support/FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace failing_allocation {

namespace {

// Routes every replaced operator new through Allocate, which asks Trip whether this request must
// fail before it goes to malloc. FailAllocation arms the state that Trip counts down, and the two
// readers report the outcome. Disarming also clears that outcome, so read it first.
std::atomic<int> gCountdown{0};
std::atomic<int> gCounted{0};
std::atomic<bool> gFailed{false};

// Armed with 3, successive calls take 3, 2 and 1; the one that takes 1 fails and leaves 0, so
// later ones pass. Every call is counted, even while disarmed.
bool Trip() {
  gCounted.fetch_add(1, std::memory_order_relaxed);
  int n = gCountdown.load(std::memory_order_relaxed);
  while (n > 0) {
    // A failed exchange reloads n, so threads allocating together each take a different number.
    if (gCountdown.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
      if (n != 1) return false;
      gFailed.store(true, std::memory_order_relaxed);
      return true;
    }
  }
  return false;
}

void* Allocate(std::size_t size) {
  if (Trip()) throw std::bad_alloc();
  // malloc(0) may return null, which would look like exhausted memory here.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

// Reuses the throwing path, so nothrow requests advance the same countdown.
void* AllocateOrNull(std::size_t size) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void FailAllocation(int n) {
  gFailed.store(false, std::memory_order_relaxed);
  gCounted.store(0, std::memory_order_relaxed);
  gCountdown.store(n, std::memory_order_relaxed);
}

bool AllocationFailed() { return gFailed.load(std::memory_order_relaxed); }

int AllocationsSince() { return gCounted.load(std::memory_order_relaxed); }

}  // namespace failing_allocation

void* operator new(std::size_t size) { return failing_allocation::Allocate(size); }
void* operator new[](std::size_t size) { return failing_allocation::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return failing_allocation::AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return failing_allocation::AllocateOrNull(size);
}
// Blocks come from malloc, so every delete form must hand them to free.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
