// SPDX-License-Identifier: MIT
// Reading a long range of a file ahead of the one who scans it: helper threads read the next
// chunks into a ring of buffers while the caller scans the chunk before them, so that a scan goes
// at the pace of the scanning and not at that of the copies out of the system's page cache.
#pragma once

#include "host/FileSource.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quindle {

class TQuindleReadAhead {
 public:
  // The helper threads a read-ahead may use on this machine: 0 when it has a single processor.
  static int Readers();

  // Starts reading [pos, pos + count) of the file in chunks of chunkSize bytes on up to `readers`
  // threads (at least one must start, else the system's error passes on). The pages of pageSize
  // bytes listed in skip (sorted indexes) are left out: their place in a chunk stays unread. pos
  // and chunkSize are whole pages.
  TQuindleReadAhead(const host::TFileSource& source, uint64_t pos, uint64_t count, size_t chunkSize, int readers,
                    size_t pageSize, std::vector<uint64_t> skip);
  // Stops the readers, waiting for any read under way.
  ~TQuindleReadAhead();
  TQuindleReadAhead(const TQuindleReadAhead&) = delete;
  TQuindleReadAhead& operator=(const TQuindleReadAhead&) = delete;

  // The bytes of the next chunk, valid until the next call, and their number; nullptr after the
  // last chunk. Raises what reading the chunk raised.
  const uint8_t* Next(size_t& length);

 private:
  struct TSlot {
    std::unique_ptr<uint8_t[]> Data;
    uint64_t Chunk = UINT64_MAX;  // the chunk the slot holds once it is read
    std::exception_ptr Error;
  };

  void Read();
  void ReadChunk(uint64_t start, uint8_t* data, size_t length) const;
  void Stop();

  const host::TFileSource& FSource;
  const uint64_t FPos, FEnd;
  const size_t FChunkSize;
  const uint64_t FChunks;
  const size_t FPageSize;
  const std::vector<uint64_t> FSkip;
  std::vector<TSlot> FSlots;
  std::mutex FMutex;
  std::condition_variable FChanged;
  uint64_t FNextToRead = 0;  // the next chunk a reader takes
  uint64_t FConsumed = 0;    // the chunks handed out and done with
  bool FStopped = false;
  std::vector<std::thread> FReaders;
};

}  // namespace quindle
