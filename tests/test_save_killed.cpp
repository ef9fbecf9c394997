// SPDX-License-Identifier: MIT
// Saves that die part way: a save killed at any moment leaves the target exactly old or exactly
// new, and the temporary file a killed save leaves is recognised and removed by the next save to
// the same target, while every other file, however it is named, stays.
#include "tests/support/QuindleFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace quindle;

namespace fs = std::filesystem;
using Bytes_t = std::vector<uint8_t>;

namespace {

Bytes_t Pattern(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes_t bytes(n);
  for (size_t i = 0; i < n; i += 4) {
    const uint32_t word = gen();
    std::memcpy(bytes.data() + i, &word, std::min<size_t>(4, n - i));
  }
  return bytes;
}

Bytes_t ReadFile(const fs::path& name) {
  std::ifstream in(name, std::ios::binary | std::ios::ate);
  Bytes_t bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Compares the file with the data piece by piece, without a copy of the file in memory.
bool HoldsTheDataOf(const fs::path& name, TCustomQuindle& control) {
  const auto* data = static_cast<const uint8_t*>(control.GetDataAddr());
  const size_t size = static_cast<size_t>(control.GetDataSize());
  std::ifstream in(name, std::ios::binary);
  std::vector<char> piece(1 << 20);
  size_t done = 0;
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
    const size_t got = static_cast<size_t>(in.gcount());
    if (done + got > size || std::memcmp(piece.data(), data + done, got) != 0) return false;
    done += got;
  }
  return done == size;
}

void WriteFile(const fs::path& name, const Bytes_t& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file as a killed save leaves it: its bytes, and the mark that a save puts on its own files.
void WriteLeftover(const fs::path& name, const Bytes_t& bytes) {
  WriteFile(name, bytes);
  ASSERT_EQ(::setxattr(name.c_str(), "user.quindle.save", "1", 1, 0), 0) << std::strerror(errno);
}

class SaveKilledTest : public QuindleControlTest {
 protected:

  std::vector<std::string> Entries() const { return scratch.Entries(); }
  std::vector<std::string> Temporaries(const std::string& target) const {
    std::vector<std::string> names;
    for (const std::string& name : Entries())
      if (name.rfind("." + target + ".quindle-save-", 0) == 0) names.push_back(name);
    return names;
  }


  // Saves the data of `source` to the target in a child process, killed after `delay` unless it
  // ends first; true when the child saved to its end.
  static bool SaveInAChild(TCustomQuindle& source, const fs::path& target, std::chrono::microseconds delay) {
    const pid_t child = ::fork();
    if (child == 0) {
      try {
        source.SaveToFile(target.string());
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    if (child < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + delay;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  TTempDir scratch{"quindle-save"};
  const fs::path dir = scratch.Path();
};

TEST_F(SaveKilledTest, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFileAndTheNextSaveClearsWhatItLeft) {
  constexpr size_t kSize = size_t{64} << 20;
  const fs::path target = dir / "data.bin";
  // Each content waits in a control of its own, so that a round copies nothing before its save.
  std::unique_ptr<TQuindle> holders[2];
  for (int k = 0; k < 2; ++k) {
    const Bytes_t content = Pattern(kSize, static_cast<uint32_t>(k + 1));
    if (k == 0) WriteFile(target, content);
    holders[k] = std::make_unique<TQuindle>(nullptr);
    holders[k]->LoadFromBuffer(content.data(), static_cast<int32_t>(kSize));
  }

  // One whole save sets the span over which the kills are spread, a little past its end.
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_TRUE(SaveInAChild(*holders[1], target, std::chrono::seconds(60)));
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
  ASSERT_TRUE(HoldsTheDataOf(target, *holders[1]));
  int current = 1;

  std::mt19937 random(20261225);
  std::uniform_int_distribution<int64_t> moment(0, span.count() * 6 / 5);
  int old = 0, replaced = 0, left = 0;
  for (int kill = 0; kill < 50; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    const int next = 1 - current;
    SaveInAChild(*holders[next], target, std::chrono::microseconds(moment(random)));
    if (HoldsTheDataOf(target, *holders[next])) {
      current = next;
      ++replaced;
    } else {
      ASSERT_TRUE(HoldsTheDataOf(target, *holders[current])) << "the target is neither the old nor the new file";
      ++old;
    }
    // This save removed whatever the one before left, so at most its own file remains.
    const std::vector<std::string> temporaries = Temporaries("data.bin");
    ASSERT_LE(temporaries.size(), 1u);
    left += static_cast<int>(temporaries.size());
  }
  control->SaveToFile(target.string());
  EXPECT_EQ(Entries(), std::vector<std::string>{"data.bin"});
  RecordProperty("kills", "old " + std::to_string(old) + ", new " + std::to_string(replaced) + ", temporary files left " +
                              std::to_string(left));
  // Kills fell before the rename, after it, and while the temporary file was being written.
  EXPECT_GT(old, 0);
  EXPECT_GT(replaced, 0);
  EXPECT_GT(left, 0);
}

TEST_F(SaveKilledTest, ASaveRemovesOnlyTheTemporaryFilesOfKilledSavesToItsOwnTarget) {
  const fs::path target = dir / "keep.bin";
  WriteFile(target, Pattern(100, 3));
  const std::string stale = ".keep.bin.quindle-save-Ab3xYz";
  WriteLeftover(dir / stale, Pattern(50, 4));
  WriteLeftover(dir / ".keep.bin.quindle-save-aaaaaa", Pattern(50, 5));

  // Files that must stay: a save in progress (its lock held), other targets' files, other names,
  // matching names that are no plain file of this user, and a user's own file under a matching
  // name, which no save marked.
  const std::string busy = ".keep.bin.quindle-save-Busy01";
  WriteLeftover(dir / busy, Pattern(10, 6));
  const std::string unmarked = ".keep.bin.quindle-save-Mine42";
  WriteFile(dir / unmarked, Pattern(10, 13));
  const int busyFd = ::open((dir / busy).c_str(), O_RDONLY);
  ASSERT_EQ(::flock(busyFd, LOCK_EX), 0);
  const std::vector<std::string> others = {
      ".keep.bin.quindle-save-short",    ".keep.bin.quindle-save-toolong", ".keep.bin.quindle-save-ab.dEf",
      ".other.bin.quindle-save-Ab3xYz", ".keep.bin.Ab3xYz",               "keep.bin.quindle-save-Ab3xYz",
      ".keep.bin.quindle-save-Linked",  "hardlink"};
  for (const std::string& name : others)
    if (name != "hardlink") WriteLeftover(dir / name, Pattern(10, 7));
  fs::create_hard_link(dir / ".keep.bin.quindle-save-Linked", dir / "hardlink");
  fs::create_symlink(target, dir / ".keep.bin.quindle-save-Symlnk");
  fs::create_directory(dir / ".keep.bin.quindle-save-Dirctr");
  ASSERT_EQ(::mkfifo((dir / ".keep.bin.quindle-save-FifoXX").c_str(), 0600), 0);
  std::vector<std::string> expected = others;
  expected.insert(expected.end(), {busy, unmarked, "keep.bin", ".keep.bin.quindle-save-Symlnk",
                                   ".keep.bin.quindle-save-Dirctr", ".keep.bin.quindle-save-FifoXX"});
  if (::geteuid() == 0) {  // only a privileged test can make a file of another user
    const std::string foreign = ".keep.bin.quindle-save-Foreig";
    WriteLeftover(dir / foreign, Pattern(10, 8));
    ASSERT_EQ(::chown((dir / foreign).c_str(), 65534, 65534), 0);
    expected.push_back(foreign);
  }
  std::sort(expected.begin(), expected.end());

  const Bytes_t saved = Pattern(70, 9);
  control->LoadFromBuffer(saved.data(), static_cast<int32_t>(saved.size()));
  control->SaveToFile(target.string());
  ::close(busyFd);
  EXPECT_EQ(ReadFile(target), saved);
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(ReadFile(dir / ".keep.bin.quindle-save-Symlnk"), saved) << "the link still points at the target";
}

TEST_F(SaveKilledTest, ATargetWithTheLongestNameIsSavedThroughAShortenedTemporaryName) {
  const fs::path target = dir / std::string(255, 'n');
  WriteFile(target, Pattern(10, 10));
  const std::string stale = "." + std::string(234, 'n') + ".quindle-save-Xy12Zw";
  WriteLeftover(dir / stale, Pattern(10, 11));
  const Bytes_t saved = Pattern(30, 12);
  control->LoadFromBuffer(saved.data(), static_cast<int32_t>(saved.size()));
  control->SaveToFile(target.string());
  EXPECT_EQ(ReadFile(target), saved);
  EXPECT_EQ(Entries(), std::vector<std::string>{target.filename().string()});
}

}  // namespace
