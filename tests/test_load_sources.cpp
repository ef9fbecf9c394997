// SPDX-License-Identifier: MIT
// Loads from sources whose size the system does not tell (streams that cannot seek, named pipes,
// standard input, character devices, /proc files), the count of bytes a load took, and the
// largest size, which a told size meets before anything is read or allocated.
#include "tests/support/QuindleFixture.h"
#include "tests/support/RaisedMessage.h"

#include "host/Faults.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace quindle;

namespace fs = std::filesystem;
using Bytes_t = std::vector<uint8_t>;

namespace {

Bytes_t Pattern(size_t n, unsigned seed) {
  Bytes_t bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((i * 131 + seed) ^ (i >> 9));
  return bytes;
}

Bytes_t ReadWhole(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes_t(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAllTo(int fd, const Bytes_t& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

// A stream that cannot seek, as a pipe: it hands out its bytes in pieces and then ends.
class TPipeLikeStream : public TStream {
 public:
  explicit TPipeLikeStream(Bytes_t bytes) : FBytes(std::move(bytes)) {}
  int64_t Read(void* buffer, int64_t count) override {
    const int64_t n = std::min<int64_t>({count, 5000, static_cast<int64_t>(FBytes.size()) - FRead});
    if (n <= 0) return 0;
    std::memcpy(buffer, FBytes.data() + FRead, static_cast<size_t>(n));
    FRead += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t, TSeekOrigin) override { return -1; }

 private:
  Bytes_t FBytes;
  int64_t FRead = 0;
};

class LoadSourcesTest : public QuindleControlTest {
 protected:
  static std::string SyscallFileOfThisThread() { return "/proc/self/task/" + std::to_string(::gettid()) + "/syscall"; }

  // Whether the thread whose syscall file this is sits in poll now.
  static bool WaitsInPoll(const std::string& syscallFile) {
    std::ifstream in(syscallFile);
    long number = -1;
    if (!(in >> number)) return false;
#ifdef SYS_poll
    if (number == SYS_poll) return true;
#endif
    return number == SYS_ppoll;
  }

  std::string Fifo() {
    const std::string name = (dir / "pipe").string();
    fs::remove(name);
    EXPECT_EQ(::mkfifo(name.c_str(), 0600), 0);
    return name;
  }

  // Loads the named pipe while another thread writes the bytes into it. The test holds the pipe
  // open for writing before the load opens it, and closes it only once the load has taken bytes
  // (a pipe that every process closes drops what it holds), or, with no bytes, once the load
  // waits for them, so the load always meets a writer.
  void LoadFromFifo(const Bytes_t& bytes) {
    const std::string fifo = Fifo();
    const int writer = ::open(fifo.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    const std::string loading = SyscallFileOfThisThread();
    std::thread feed([&] {
      WriteAllTo(writer, bytes);
      while (bytes.empty() && !WaitsInPoll(loading)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      int pending = 0;
      while (!bytes.empty() && ::ioctl(writer, FIONREAD, &pending) == 0 &&
             static_cast<size_t>(pending) >= bytes.size() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ::close(writer);
    });
    struct TJoin {
      std::thread& t;
      ~TJoin() { t.join(); }
    } join{feed};
    control->LoadFromFile(fifo);
  }

  // Loads the named pipe, to which a writer connects only once the load waits for one: another
  // thread watches this thread until it sits in poll (or the load has ended without waiting),
  // then opens the pipe, writes the bytes and closes it.
  void LoadFromFifoWithALateWriter(const Bytes_t& bytes) {
    const std::string fifo = Fifo();
    const std::string syscallFile = SyscallFileOfThisThread();
    std::atomic<bool> loaded{false};
    std::thread writer([&] {
      while (!loaded && !WaitsInPoll(syscallFile)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (loaded) return;
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return;
      WriteAllTo(fd, bytes);
      ::close(fd);
    });
    struct TJoin {
      std::thread& t;
      std::atomic<bool>& loaded;
      ~TJoin() {
        loaded = true;
        t.join();
      }
    } join{writer, loaded};
    control->LoadFromFile(fifo);
  }

  // Loads /dev/stdin with standard input turned into a pipe that another thread fills.
  void LoadFromStandardInput(const Bytes_t& bytes) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int saved = ::dup(0);
    ::dup2(ends[0], 0);
    ::close(ends[0]);
    std::thread feed([&] {
      WriteAllTo(ends[1], bytes);
      ::close(ends[1]);
    });
    struct TRestore {
      std::thread& t;
      int saved;
      ~TRestore() {
        t.join();
        ::dup2(saved, 0);
        ::close(saved);
      }
    } restore{feed, saved};
    control->LoadFromFile("/dev/stdin");
  }

  // Loads /dev/stdin with standard input turned into a pipe whose writer has already closed it.
  void LoadFromStandardInputAfterItsWriter() {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int saved = ::dup(0);
    ::dup2(ends[0], 0);
    ::close(ends[0]);
    ::close(ends[1]);
    struct TRestore {
      int saved;
      ~TRestore() {
        ::dup2(saved, 0);
        ::close(saved);
      }
    } restore{saved};
    control->LoadFromFile("/dev/stdin");
  }

  Bytes_t Data() {
    const auto* p = static_cast<const uint8_t*>(control->GetDataAddr());
    return Bytes_t(p, p + control->GetDataSize());
  }

  TTempDir scratch{"quindle-load"};
  const fs::path dir = scratch.Path();
};

TEST_F(LoadSourcesTest, SourcesThatCannotTellTheirSizeAreReadToTheirEnd) {
  const Bytes_t big = Pattern(300000, 1);  // several pipe buffers and block growths
  const Bytes_t cmdline = ReadWhole("/proc/self/cmdline");
  ASSERT_GT(cmdline.size(), 1u);
  struct TCase {
    const char* name;
    std::function<void()> load;
    Bytes_t expected;
  };
  const std::vector<TCase> cases = {
      {"stream that cannot seek", [&] { TPipeLikeStream s(big); control->LoadFromStream(s); }, big},
      {"named pipe", [&] { LoadFromFifo(big); }, big},
      {"standard input", [&] { LoadFromStandardInput(big); }, big},
      {"file of the process file system, whose size reads 0", [&] { control->LoadFromFile("/proc/self/cmdline"); },
       cmdline},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoadCounting(10);
    c.load();
    EXPECT_EQ(Data(), c.expected);
    EXPECT_EQ(control->GetLoadedSize(), static_cast<int32_t>(c.expected.size()));
  }
}

TEST_F(LoadSourcesTest, EmptySourcesOfUnknownSizeLoadTheOneZeroByteAndCountNothing) {
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"the null device", [&] { control->LoadFromFile("/dev/null"); }},
      {"empty stream that cannot seek", [&] { TPipeLikeStream s({}); control->LoadFromStream(s); }},
      {"named pipe written empty", [&] { LoadFromFifo({}); }},
      {"empty standard input", [&] { LoadFromStandardInput({}); }},
      {"standard input whose writer went before the load", [&] { LoadFromStandardInputAfterItsWriter(); }},
  };
  for (const auto& [name, load] : cases) {
    SCOPED_TRACE(name);
    LoadCounting(10);
    load();
    EXPECT_EQ(Data(), Bytes_t{0});
    EXPECT_EQ(control->GetLoadedSize(), 0);
  }
  LoadCounting(1);
  EXPECT_EQ(control->GetLoadedSize(), 1) << "a real zero byte counts";
}

TEST_F(LoadSourcesTest, ASourceOfUnknownSizeMayReachTheLimitButNotPassIt) {
  HostFaults().LoadLimit = 70000;
  TPipeLikeStream exact(Pattern(70000, 2));
  control->LoadFromStream(exact);
  EXPECT_EQ(control->GetDataSize(), 70000);
}

TEST_F(LoadSourcesTest, ANamedPipeWaitsForAWriterThatComesLateAndReadsToItsEnd) {
  struct TCase {
    const char* name;
    Bytes_t bytes;
  };
  const std::vector<TCase> cases = {
      {"a writer of more bytes than the pipe holds", Pattern(200000, 5)},
      {"a writer that writes nothing", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoadCounting(10);
    LoadFromFifoWithALateWriter(c.bytes);
    EXPECT_EQ(control->GetLoadedSize(), static_cast<int32_t>(c.bytes.size()));
    if (!c.bytes.empty()) {
      EXPECT_EQ(Data(), c.bytes);
    }
  }
}

TEST_F(LoadSourcesTest, AFailedLoadChangesNothing) {
  const std::string huge = (dir / "huge.bin").string();
  { std::ofstream touch(huge); }
  fs::resize_file(huge, uint64_t{3} << 30);  // sparse: takes no room on the disk
  struct TCase {
    const char* name;
    std::function<void()> arm;
    std::function<void()> load;
    std::string message;
  };
  const std::vector<TCase> cases = {
      {"endless device", [] { HostFaults().LoadLimit = 1 << 20; }, [&] { control->LoadFromFile("/dev/zero"); },
       "Cannot load 1048577 or more bytes: at most 1048576 bytes fit"},
      {"stream that cannot seek, past the limit", [] { HostFaults().LoadLimit = 9999; },
       [&] { TPipeLikeStream s(Pattern(10000, 3)); control->LoadFromStream(s); },
       "Cannot load 10000 or more bytes: at most 9999 bytes fit"},
      // Any allocation or read would fail: the told size is refused before either.
      {"sparse file of 3 GiB",
       [] {
         HostFaults().FailStreamGrowth = 1;
         HostFaults().FailFileReadAfter = 0;
       },
       [&] { control->LoadFromFile(huge); }, "Cannot load 3221225472 bytes: at most 2147483647 bytes fit"},
      {"named pipe whose read fails half way", [] { HostFaults().FailFileReadAfter = 30000; },
       [&] { LoadFromFifo(Pattern(60000, 4)); }, "Cannot read file \"" + (dir / "pipe").string() + "\". Input/output error"},
      {"file of the process file system that cannot be read", [] {},
       [&] { control->LoadFromFile("/proc/self/mem"); }, "Cannot read file \"/proc/self/mem\". Input/output error"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoadCounting(100);
    control->InsertData(3, "\xAA\xBB", 2, true);
    control->SetSelection(10, 20, true);
    const Bytes_t before = Data();
    const int32_t offset = control->GetOffset();
    c.arm();
    EXPECT_EQ(RaisedMessage<EReadError>(c.load), c.message);
    HostFaults().Reset();
    EXPECT_EQ(Data(), before);
    EXPECT_EQ(control->GetOffset(), offset);
    EXPECT_EQ(control->GetSelLength(), 11);
    EXPECT_EQ(control->GetLoadedSize(), 100);
    EXPECT_TRUE(control->CanUndo());
  }
}

}  // namespace
