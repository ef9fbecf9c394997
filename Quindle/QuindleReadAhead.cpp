// SPDX-License-Identifier: MIT
// The ring of chunk buffers that helper threads fill ahead of a scan.
#include "Quindle/QuindleReadAhead.h"

#include <algorithm>
#include <utility>
#include <system_error>

namespace quindle {

namespace {

// Copying out of the system's page cache is slower than scanning: three readers keep one scan fed.
constexpr int kMostReaders = 3;
// Slots per reader: enough that a reader finds a free slot while the scan is one chunk behind.
constexpr size_t kSlotsPerReader = 4;

}  // namespace

int TQuindleReadAhead::Readers() {
  const unsigned processors = std::thread::hardware_concurrency();
  if (processors <= 1) return 0;
  return static_cast<int>(std::min<unsigned>(kMostReaders, processors - 1));
}

TQuindleReadAhead::TQuindleReadAhead(const host::TFileSource& source, uint64_t pos, uint64_t count, size_t chunkSize,
                                     int readers, size_t pageSize, std::vector<uint64_t> skip)
    : FSource(source),
      FPos(pos),
      FEnd(pos + count),
      FChunkSize(chunkSize),
      FChunks((count + chunkSize - 1) / chunkSize),
      FPageSize(pageSize),
      FSkip(std::move(skip)),
      FSlots(static_cast<size_t>(std::max(readers, 1)) * kSlotsPerReader) {
  for (TSlot& slot : FSlots) slot.Data = std::make_unique<uint8_t[]>(chunkSize);
  FReaders.reserve(FSlots.size() / kSlotsPerReader);
  for (int r = 0; r < readers; ++r) {
    try {
      FReaders.emplace_back([this] { Read(); });
    } catch (const std::system_error&) {
      if (!FReaders.empty()) break;  // fewer readers do
      throw;
    }
  }
}

TQuindleReadAhead::~TQuindleReadAhead() { Stop(); }

void TQuindleReadAhead::Stop() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FStopped = true;
  }
  FChanged.notify_all();
  for (std::thread& reader : FReaders) reader.join();
  FReaders.clear();
}

// Takes the next chunk, waits until its slot is done with, and reads it there outside the lock: the
// slot is the reader's alone until it marks it read.
void TQuindleReadAhead::Read() {
  std::unique_lock<std::mutex> lock(FMutex);
  for (;;) {
    if (FStopped || FNextToRead >= FChunks) return;
    const uint64_t chunk = FNextToRead++;
    // The slot's last chunk must be done with: older than the one handed out last, which is in use.
    FChanged.wait(lock, [&] { return FStopped || chunk + 1 < FConsumed + FSlots.size(); });
    if (FStopped) return;
    TSlot& slot = FSlots[chunk % FSlots.size()];
    lock.unlock();
    const uint64_t start = FPos + chunk * FChunkSize;
    std::exception_ptr error;
    try {
      ReadChunk(start, slot.Data.get(), static_cast<size_t>(std::min<uint64_t>(FChunkSize, FEnd - start)));
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    slot.Error = error;
    slot.Chunk = chunk;
    FChanged.notify_all();
  }
}

// Reads the runs of pages of the chunk that are not skipped, each with one read.
void TQuindleReadAhead::ReadChunk(uint64_t start, uint8_t* data, size_t length) const {
  const uint64_t end = start + length;
  auto skipped = std::lower_bound(FSkip.begin(), FSkip.end(), start / FPageSize);
  for (uint64_t at = start; at < end;) {
    if (skipped != FSkip.end() && *skipped == at / FPageSize) {
      at += FPageSize;
      ++skipped;
      continue;
    }
    const uint64_t runEnd = skipped == FSkip.end() ? end : std::min<uint64_t>(end, *skipped * FPageSize);
    FSource.ReadAt(at, data + (at - start), static_cast<size_t>(runEnd - at));
    at = runEnd;
  }
}

const uint8_t* TQuindleReadAhead::Next(size_t& length) {
  std::unique_lock<std::mutex> lock(FMutex);
  if (FConsumed >= FChunks) return nullptr;
  const uint64_t chunk = FConsumed;
  TSlot& slot = FSlots[chunk % FSlots.size()];
  FChanged.wait(lock, [&] { return slot.Chunk == chunk; });
  if (slot.Error) {
    const std::exception_ptr error = slot.Error;
    lock.unlock();
    Stop();
    std::rethrow_exception(error);
  }
  ++FConsumed;
  FChanged.notify_all();  // the slot handed out before this one is free again
  const uint64_t start = FPos + chunk * FChunkSize;
  length = static_cast<size_t>(std::min<uint64_t>(FChunkSize, FEnd - start));
  return slot.Data.get();
}

}  // namespace quindle
