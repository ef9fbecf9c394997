// SPDX-License-Identifier: MIT
// Streams over memory and files, and string lists.
#include "host/Classes.h"

#include "host/Faults.h"
#include "host/Processors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace quindle::host {

namespace {

std::string SystemReason(int error) { return std::strerror(error); }

// Caps a transfer at what an armed failure still lets through (-1: unarmed) and counts the
// budget down by what moved; a spent budget fails every later transfer, as a full disk would.
int64_t Allowed(int64_t budget, int64_t count) { return budget < 0 ? count : std::min(count, budget); }
void Spend(int64_t& budget, int64_t done) {
  if (budget >= 0) budget = std::max<int64_t>(budget - done, 0);
}

}  // namespace

// ---- TStream ---------------------------------------------------------------------------------

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count <= 0) return;
  if (Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count <= 0) return;
  if (Write(buffer, count) != count) throw EWriteError("Stream write error");
}

int64_t TStream::Size() {
  const int64_t position = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::SetSize(int64_t size) { (void)size; }

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(count, 1), 1 << 16)));
  int64_t left = count;
  while (left > 0) {
    const int64_t chunk = std::min<int64_t>(left, static_cast<int64_t>(buffer.size()));
    source.ReadBuffer(buffer.data(), chunk);
    WriteBuffer(buffer.data(), chunk);
    left -= chunk;
  }
  return count;
}

// ---- TMemoryStream -----------------------------------------------------------------------------

TMemoryStream::~TMemoryStream() { std::free(FMemory); }

// Capacities are whole multiples of 8 KiB; the block is reallocated whenever the rounded
// capacity changes, so it may move on growth and on shrinking. Shrinking never fails: when no
// smaller block can be had, the larger one is kept.
void TMemoryStream::Reserve(int64_t capacity) {
  constexpr int64_t kGranule = 8192;
  if (capacity < 0) throw EOutOfMemory("Out of memory");
  const int64_t rounded = capacity == 0 ? 0 : (capacity + kGranule - 1) / kGranule * kGranule;
  if (rounded == FCapacity) return;
  if (rounded > FCapacity && THostFaults::Trip(HostFaults().FailStreamGrowth)) throw EOutOfMemory("Out of memory");
  if (rounded == 0) {
    std::free(FMemory);
    FMemory = nullptr;
    FCapacity = 0;
    return;
  }
  const bool shrinking = rounded < FCapacity;
  void* block = shrinking && THostFaults::Trip(HostFaults().FailStreamShrink)
                    ? nullptr
                    : std::realloc(FMemory, static_cast<size_t>(rounded));
  if (block == nullptr) {
    // A smaller size always fits the block already held: the bytes stay where they are.
    if (shrinking) return;
    throw EOutOfMemory("Out of memory");
  }
  FMemory = static_cast<uint8_t*>(block);
  FCapacity = rounded;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) size = 0;
  const int64_t old = FSize;
  Reserve(size);
  if (size > old) std::memset(FMemory + old, 0, static_cast<size_t>(size - old));
  FSize = size;
  if (FPosition > FSize) FPosition = FSize;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || FPosition >= FSize) return 0;
  const int64_t n = std::min(count, FSize - FPosition);
  std::memcpy(buffer, FMemory + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t end = FPosition + count;
  // Bytes taken from this stream's own block are found again when growing moves the block.
  const auto* source = static_cast<const uint8_t*>(buffer);
  const std::less<const uint8_t*> before;
  const bool own = FMemory != nullptr && !before(source, FMemory) && before(source, FMemory + FSize);
  const int64_t sourceOffset = own ? source - FMemory : 0;
  if (end > FSize) {
    const int64_t old = FSize;
    Reserve(end);
    if (own) source = FMemory + sourceOffset;
    // A position past the end leaves a gap, which reads as zeros.
    if (FPosition > old) std::memset(FMemory + old, 0, static_cast<size_t>(FPosition - old));
    FSize = end;
  }
  std::memmove(FMemory + FPosition, source, static_cast<size_t>(count));
  FPosition = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == soCurrent) base = FPosition;
  if (origin == soEnd) base = FSize;
  const int64_t target = base + offset;
  if (target < 0) return -1;
  FPosition = target;
  return FPosition;
}

void TMemoryStream::Clear() {
  Reserve(0);
  FSize = 0;
  FPosition = 0;
}

namespace {

[[noreturn]] void RaiseTooLarge(const std::string& size, int64_t limit) {
  throw EReadError("Cannot load " + size + " bytes: at most " + std::to_string(limit) + " bytes fit");
}

// Asks the system for the pages of a fresh block at once, which costs far less than taking them
// one fault at a time while the bytes are copied in. Where the system cannot, the pages come on
// first touch as before.
void PopulateForWriting(void* block, int64_t size) {
#ifdef MADV_POPULATE_WRITE
  constexpr int64_t kWorthIt = 1 << 20;
  if (size < kWorthIt) return;
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<uintptr_t>(block);
  const uintptr_t first = (begin + page - 1) & ~(page - 1);
  const uintptr_t end = (begin + static_cast<uintptr_t>(size)) & ~(page - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)block;
  (void)size;
#endif
}

// Makes the pages of a large block on helper threads, piece by piece from the front, while the
// caller reads into the pieces already made: the two costs overlap instead of adding up. Creating
// pages is the slower of the two, so several threads share it, one fewer than the processors the
// process may use: on a single processor a helper would only take turns with the reads. A thread
// that cannot be started leaves its share to the others; with no helper at all the caller makes
// each piece's pages itself before it reads into it.
class TPagesAhead {
 public:
  // A write to every page makes it, by a fault that locks only this block's mapping, where
  // asking the system to make a range locks the whole address space for a while: a thread that
  // maps memory meanwhile (a window painting) would stall the reads, and be stalled itself.
  static void TouchPages(uint8_t* at, int64_t length) {
    static const int64_t page = ::sysconf(_SC_PAGESIZE);
    volatile uint8_t* bytes = at;
    for (int64_t i = 0; i < length; i += page) bytes[i] = 0;
  }

  static constexpr int64_t kPiece = int64_t{8} << 20;
  static constexpr int64_t kWorthIt = int64_t{64} << 20;

  TPagesAhead(uint8_t* block, int64_t size) : FBlock(block), FSize(size), FReady(static_cast<size_t>(Pieces())) {
    const unsigned threads = std::min(UsableProcessors(), 5u) - 1;
    try {
      FWorkers.reserve(threads);
      for (unsigned t = 0; t < threads; ++t) FWorkers.emplace_back([this] { Work(); });
    } catch (const std::exception&) {
      // fewer helpers, or none: the reads make the rest of the pages themselves
    }
  }
  ~TPagesAhead() {
    FStop = true;
    for (std::thread& w : FWorkers) w.join();
  }
  TPagesAhead(const TPagesAhead&) = delete;
  TPagesAhead& operator=(const TPagesAhead&) = delete;

  int64_t Pieces() const { return (FSize + kPiece - 1) / kPiece; }
  bool Helped() const { return !FWorkers.empty(); }

  // Waits until the pages of piece k are made. Every piece is taken by a helper while the reads
  // go on, and a taken piece is always finished; without helpers nothing is awaited.
  void AwaitPiece(int64_t k) {
    if (FWorkers.empty()) return;
    FReady[static_cast<size_t>(k)].wait(false, std::memory_order_acquire);
  }

 private:
  void Work() {
    for (;;) {
      const int64_t k = FNext.fetch_add(1);
      if (k >= Pieces() || FStop) break;
      const int64_t at = k * kPiece;
      TouchPages(FBlock + at, std::min(kPiece, FSize - at));
      FReady[static_cast<size_t>(k)].store(true, std::memory_order_release);
      FReady[static_cast<size_t>(k)].notify_all();
    }
  }

  uint8_t* FBlock;
  int64_t FSize;
  std::vector<std::atomic<bool>> FReady;
  std::atomic<int64_t> FNext{0};
  std::atomic<bool> FStop{false};
  std::vector<std::thread> FWorkers;
};

}  // namespace

void TMemoryStream::ReadWhole(TStream& source, int64_t size) {
  Reserve(size);
  if (size < TPagesAhead::kWorthIt) {
    PopulateForWriting(FMemory, size);
    if (source.Read(FMemory, size) != size) throw EReadError("Stream read error");
    FSize = size;
    return;
  }
  TPagesAhead pages(FMemory, size);
  for (int64_t k = 0; k < pages.Pieces(); ++k) {
    pages.AwaitPiece(k);
    const int64_t at = k * TPagesAhead::kPiece;
    const int64_t piece = std::min(TPagesAhead::kPiece, size - at);
    if (!pages.Helped()) PopulateForWriting(FMemory + at, piece);
    if (source.Read(FMemory + at, piece) != piece) throw EReadError("Stream read error");
  }
  FSize = size;
}

// Grows by doubling, so that the bytes of a long pipe are moved a few times at most (a large
// block grows in place or by remapping its pages), and never past the first byte beyond the limit.
void TMemoryStream::ReadToEnd(TStream& source, int64_t limit) {
  constexpr int64_t kFirstBlock = 64 * 1024;
  const int64_t ceiling = limit < INT64_MAX ? limit + 1 : limit;
  for (;;) {
    if (FSize == std::min(FCapacity, ceiling)) Reserve(std::min(std::max(2 * FCapacity, kFirstBlock), ceiling));
    const int64_t got = source.Read(FMemory + FSize, std::min(FCapacity, ceiling) - FSize);
    if (got <= 0) return;
    FSize += got;
    if (FSize > limit) RaiseTooLarge(std::to_string(limit + 1) + " or more", limit);
  }
}

// Read into a block of its own first, so that a failing source leaves this stream as it was.
void TMemoryStream::LoadFromStream(TStream& source, int64_t limit) {
  if (HostFaults().LoadLimit >= 0) limit = std::min(limit, HostFaults().LoadLimit);
  source.SetPosition(0);
  const int64_t size = source.Size();
  if (size > limit) RaiseTooLarge(std::to_string(size), limit);
  TMemoryStream loaded;
  if (size > 0)
    loaded.ReadWhole(source, size);
  else
    loaded.ReadToEnd(source, limit);
  TakeOver(loaded);
}

void TMemoryStream::LoadFromStream(TStream& source) { LoadFromStream(source, INT64_MAX); }

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
  LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& target) { target.WriteBuffer(FMemory, FSize); }

void TMemoryStream::SaveToFile(const std::string& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

void TMemoryStream::TakeOver(TMemoryStream& other) {
  if (&other == this) return;
  std::free(FMemory);
  FMemory = other.FMemory;
  FSize = other.FSize;
  FCapacity = other.FCapacity;
  FPosition = 0;
  other.FMemory = nullptr;
  other.FSize = other.FCapacity = other.FPosition = 0;
}

// ---- THandleStream and TFileStream ------------------------------------------------------------

void THandleStream::RaiseRead(int error) const {
  throw EReadError("Cannot read file \"" + FName + "\". " + SystemReason(error));
}

// An armed read failure lets its budget through and then fails as the disk would (EIO).
int64_t THandleStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  int64_t& budget = HostFaults().FailFileReadAfter;
  if (budget == 0) RaiseRead(EIO);
  count = Allowed(budget, count);
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(FHandle, static_cast<uint8_t*>(buffer) + done, static_cast<size_t>(count - done));
    if (n == 0) break;
    if (n > 0) {
      done += n;
      continue;
    }
    if (errno == EINTR) continue;
    // A descriptor shared with a program that made it non-blocking: wait for the bytes.
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{FHandle, POLLIN, 0};
      ::poll(&ready, 1, -1);
      continue;
    }
    if (done > 0) break;  // the bytes so far are delivered; the failure comes again on the next read
    RaiseRead(errno);
  }
  Spend(budget, done);
  return done;
}

int64_t THandleStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  count = Allowed(HostFaults().FailFileWriteAfter, count);
  int64_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::write(FHandle, static_cast<const uint8_t*>(buffer) + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  Spend(HostFaults().FailFileWriteAfter, done);
  return done;
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = SEEK_SET;
  if (origin == soCurrent) whence = SEEK_CUR;
  if (origin == soEnd) whence = SEEK_END;
  return ::lseek(FHandle, offset, whence);
}

// Character devices seek to 0 and /dev/zero never ends, so only files with a real size tell it.
int64_t THandleStream::Size() {
  struct stat info {};
  if (::fstat(FHandle, &info) != 0) return -1;
  if (S_ISREG(info.st_mode)) return info.st_size;
  if (S_ISBLK(info.st_mode)) return TStream::Size();
  return -1;
}

void THandleStream::SetSize(int64_t size) {
  if (::ftruncate(FHandle, size) != 0) throw EWriteError("Stream write error");
  if (Position() > size) Seek(size, soBeginning);
}

namespace {

bool IsUnnamedPipe(int fd) {
#ifdef __linux__
  struct statfs where {};
  return ::fstatfs(fd, &where) == 0 && where.f_type == PIPEFS_MAGIC;
#else
  (void)fd;
  return false;
#endif
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) {
  FName = fileName;
  if (mode == fmCreate || (mode & 0xFF00) == fmCreate) {
    FHandle = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FHandle < 0)
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + SystemReason(errno));
    return;
  }
  int flags = O_RDONLY;
  if ((mode & 0x0F) == fmOpenWrite) flags = O_WRONLY;
  if ((mode & 0x0F) == fmOpenReadWrite) flags = O_RDWR;
  // Opened without waiting, so that the open itself never hangs on a named pipe; reads wait again
  // as usual.
  FHandle = ::open(fileName.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
  if (FHandle < 0) throw EFOpenError("Cannot open file \"" + fileName + "\". " + SystemReason(errno));
  ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_NONBLOCK);
  struct stat info {};
  if (::fstat(FHandle, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(FHandle);
    FHandle = -1;
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + SystemReason(EISDIR));
  }
  // A named pipe that no writer has opened yet reads as ended, so the first read waits for one. A
  // pipe without a name reached through /proc (standard input) was made with its writer: when
  // that has gone, the pipe has ended.
  FPipe = S_ISFIFO(info.st_mode) && flags == O_RDONLY && !IsUnnamedPipe(FHandle);
  FAwaitWriter = FPipe;
}

// A pipe opened without a writer polls as quiet until one has come and either written or gone
// (the system reports no hang-up for writers that were never there), so one wait covers both.
int64_t TFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (FPipe && FWaitCancel) {
    // Piece by piece, as the bytes come, so that no read waits past a cancel.
    auto* bytes = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
      const int64_t there = WaitForPipeBytes();
      if (there == 0) break;
      const int64_t got = THandleStream::Read(bytes + done, std::min(there, count - done));
      if (got <= 0) break;
      done += got;
    }
    return done;
  }
  while (FAwaitWriter) {
    pollfd ready{FHandle, POLLIN, 0};
    if (::poll(&ready, 1, -1) < 0) {
      if (errno == EINTR) continue;
      RaiseRead(errno);
    }
    FAwaitWriter = false;
  }
  return THandleStream::Read(buffer, count);
}

int64_t TFileStream::WaitForPipeBytes() {
  constexpr int kAskEveryMs = 100;
  for (;;) {
    if (FWaitCancel()) throw EAbort("Reading file \"" + FName + "\" was cancelled");
    pollfd ready{FHandle, POLLIN, 0};
    const int n = ::poll(&ready, 1, kAskEveryMs);
    if (n < 0 && errno != EINTR) RaiseRead(errno);
    if (n <= 0) continue;
    FAwaitWriter = false;
    int there = 0;
    if (::ioctl(FHandle, FIONREAD, &there) != 0) RaiseRead(errno);
    if (there > 0 || (ready.revents & (POLLHUP | POLLERR)) != 0) return there;
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

void TFileStream::Flush() {
  if (::fsync(FHandle) != 0) throw EWriteError("Stream write error");
}

// ---- TStrings ----------------------------------------------------------------------------------

void TStrings::BeginUpdate() {
  if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::Rebuild(int count, const TLineBuilder& build, bool concurrent) {
  (void)concurrent;
  Clear();
  SetCapacity(count);
  AnsiString line;
  for (int i = 0; i < count; ++i) {
    build(i, line);
    Add(line);
  }
}

int TStringList::Add(const AnsiString& s) {
  FItems.push_back(s);
  return static_cast<int>(FItems.size()) - 1;
}

void TStringList::SetCapacity(int capacity) {
  if (capacity > 0) FItems.reserve(static_cast<size_t>(capacity));
}

namespace {

// Below this many lines a rebuild stays on the calling thread: starting threads would cost more
// than it saves. No more threads than the processors the process may use: on a single one the
// calling thread builds every line.
constexpr size_t kLinesPerThread = size_t{1} << 16;
constexpr unsigned kMaxThreads = 4;

unsigned ThreadsFor(size_t lines) {
  const unsigned cores = UsableProcessors();
  return static_cast<unsigned>(std::min<size_t>({lines / kLinesPerThread, cores, kMaxThreads}));
}

// Room made ahead in the calling thread's heap. A thread's own heap grows by the page when lines
// are allocated one by one, and every step changes the mapping that the page faults of the other
// threads wait on. Blocks of about the room the lines will need, taken and given back at once,
// let the heap grow in a few large steps first; the small block taken after them keeps the freed
// room from going back to the system before the lines take it. Pages are not touched here.
class THeapRoom {
 public:
  explicit THeapRoom(size_t bytes) {
    constexpr size_t kStep = size_t{120} << 10;  // below the size the allocator maps on its own
    std::vector<void*> blocks;
    blocks.reserve(bytes / kStep + 1);
    for (size_t taken = 0; taken < bytes; taken += kStep) {
      void* block = std::malloc(kStep);
      if (block == nullptr) break;
      blocks.push_back(block);
    }
    FKeeper = std::malloc(1);
    for (void* block : blocks) std::free(block);
  }
  ~THeapRoom() { std::free(FKeeper); }
  THeapRoom(const THeapRoom&) = delete;
  THeapRoom& operator=(const THeapRoom&) = delete;

 private:
  void* FKeeper = nullptr;
};

// Lines from..to - 1 built in order; the index of the line that failed (its exception kept in
// `failure`), or `to`. With makeRoom the first line shows what a line takes, and room for the
// others is made before they are built.
size_t BuildRun(std::vector<AnsiString>& items, size_t from, size_t to, const TLineBuilder& build,
                std::exception_ptr& failure, bool makeRoom) {
  size_t i = from;
  try {
    if (i == to) return i;
    build(static_cast<int>(i), items[i]);
    ++i;
    // A line held outside the string takes a block of its text and terminating zero plus the
    // allocator's header, in steps of 16 bytes.
    const size_t perLine = (items[from].capacity() + 1 + sizeof(void*) + 15) / 16 * 16;
    const bool outside = items[from].capacity() >= sizeof(AnsiString);
    THeapRoom room(makeRoom && outside ? perLine * (to - i) : 0);
    for (; i < to; ++i) build(static_cast<int>(i), items[i]);
  } catch (...) {
    failure = std::current_exception();
  }
  return i;
}

// Makes the pages of [begin, end) ahead of their first write, a part per thread, so that creating
// them is shared out too; a kernel without the advice leaves them to the writes.
void PopulateInParallel(void* begin, size_t bytes, unsigned threads) {
#ifdef MADV_POPULATE_WRITE
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
  const uintptr_t last = (reinterpret_cast<uintptr_t>(begin) + bytes) & ~(page - 1);
  if (last <= first || threads < 2) return;
  const uintptr_t part = ((last - first) / threads + page - 1) & ~(page - 1);
  std::vector<std::thread> workers;
  for (uintptr_t at = first; at < last; at += part) {
    const uintptr_t length = std::min(part, last - at);
    workers.emplace_back([at, length] { ::madvise(reinterpret_cast<void*>(at), length, MADV_POPULATE_WRITE); });
  }
  for (std::thread& w : workers) w.join();
#else
  (void)begin, (void)bytes, (void)threads;
#endif
}

}  // namespace

void TStringList::Rebuild(int count, const TLineBuilder& build, bool concurrent) {
  const size_t wanted = static_cast<size_t>(std::max(count, 0));
  const unsigned threads = concurrent ? ThreadsFor(wanted) : 1;
  size_t done = 0;
  try {
    // The surplus goes before the room is made, so that growing moves only the lines that stay.
    if (wanted < FItems.size()) FItems.resize(wanted);
    FItems.reserve(wanted);
    if (threads > 1)
      PopulateInParallel(FItems.data() + FItems.size(), (wanted - FItems.size()) * sizeof(AnsiString), threads);
    FItems.resize(wanted);
    if (threads <= 1) {
      for (; done < wanted; ++done) build(static_cast<int>(done), FItems[done]);
      return;
    }
  } catch (...) {
    FItems.resize(std::min(done, FItems.size()));
    throw;
  }

  // Each thread builds one run of lines; the list then keeps the lines before the first failure.
  std::vector<std::exception_ptr> failures(threads);
  std::vector<size_t> stops(threads, 0);
  std::vector<std::thread> workers;
  auto bounds = [&](unsigned k) { return wanted * k / threads; };
  for (unsigned k = 1; k < threads; ++k)
    workers.emplace_back([&, k] { stops[k] = BuildRun(FItems, bounds(k), bounds(k + 1), build, failures[k], true); });
  stops[0] = BuildRun(FItems, 0, bounds(1), build, failures[0], false);
  for (std::thread& w : workers) w.join();
  for (unsigned k = 0; k < threads; ++k) {
    if (!failures[k]) continue;
    FItems.resize(stops[k]);
    std::rethrow_exception(failures[k]);
  }
}

int64_t TReadOnlyStream::Read(void* buffer, int64_t count) {
  const int64_t n = std::max<int64_t>(0, std::min(count, FSize - FPosition));
  if (n > 0) ReadAt(buffer, FPosition, n);
  FPosition += n;
  return n;
}

int64_t TReadOnlyStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPosition : FSize;
  FPosition = std::clamp<int64_t>(base + offset, 0, FSize);
  return FPosition;
}

}  // namespace quindle::host
