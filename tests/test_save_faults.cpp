// SPDX-License-Identifier: MIT
// What a save keeps of the file it replaces and what it leaves behind when it fails: owner, group,
// mode and extended attributes, other names of the file, dangling symbolic links, and the
// descriptors and temporary files of a save that runs out of memory.
#include "tests/support/FailingAllocation.h"
#include "tests/support/RaisedMessage.h"
#include "tests/support/TempDir.h"

#include "host/Faults.h"
#include "host/FileReplace.h"
#include "host/System.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace quindle::host;
using failing_allocation::AllocationFailed;
using failing_allocation::FailAllocation;

namespace fs = std::filesystem;
using Bytes_t = std::vector<uint8_t>;

namespace {

constexpr uid_t kNobody = 65534;

Bytes_t Pattern(size_t n, unsigned seed) {
  Bytes_t bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((i * 37 + seed) ^ (i >> 11));
  return bytes;
}

Bytes_t ReadFile(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes_t(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& name, const Bytes_t& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct stat StatOf(const fs::path& name) {
  struct stat info {};
  EXPECT_EQ(::lstat(name.c_str(), &info), 0) << name;
  return info;
}

std::string Attribute(const fs::path& name, const char* attribute) {
  std::vector<char> value(4096);
  const ssize_t n = ::lgetxattr(name.c_str(), attribute, value.data(), value.size());
  if (n < 0) return std::string("none: ") + std::strerror(errno);
  return std::string(value.data(), static_cast<size_t>(n));
}

// An access list in the system's attribute form: the owner may read and write, user 1000 and the
// group may read, others nothing.
std::string AccessList() {
  struct TEntry {
    uint16_t Tag, Perm;
    uint32_t Id;
  };
  const uint32_t version = 2;
  const TEntry entries[] = {{0x01, 6, 0xFFFFFFFF}, {0x02, 4, 1000}, {0x04, 4, 0xFFFFFFFF}, {0x10, 4, 0xFFFFFFFF},
                            {0x20, 0, 0xFFFFFFFF}};
  std::string blob(reinterpret_cast<const char*>(&version), sizeof version);
  blob.append(reinterpret_cast<const char*>(entries), sizeof entries);
  return blob;
}

std::vector<std::string> OpenDescriptors() {
  std::vector<std::string> fds;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) fds.push_back(entry.path().filename().string());
  std::sort(fds.begin(), fds.end());
  return fds;
}

class SaveFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override { HostFaults().Reset(); }
  void TearDown() override {
    FailAllocation(0);
    HostFaults().Reset();
  }

  TTempDir scratch{"quindle-save-faults"};
  const fs::path dir = scratch.Path();
};

TEST_F(SaveFaultsTest, ASaveKeepsTheOwnerGroupModeAndAttributesOfTheFileItReplaces) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user";
  const fs::path target = dir / "theirs.bin";
  WriteFile(target, Pattern(100, 1));
  ASSERT_EQ(::chown(target.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(::setxattr(target.c_str(), "user.origin", "camera", 6, 0), 0) << std::strerror(errno);
  const std::string acl = AccessList();
  ASSERT_EQ(::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0) << std::strerror(errno);

  const Bytes_t saved = Pattern(300, 2);
  ReplaceFileContent(target.string(), saved.data(), saved.size());
  const struct stat after = StatOf(target);
  EXPECT_EQ(ReadFile(target), saved);
  EXPECT_EQ(after.st_uid, kNobody);
  EXPECT_EQ(after.st_gid, kNobody);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(Attribute(target, "user.origin"), "camera");
  EXPECT_EQ(Attribute(target, "system.posix_acl_access"), acl);
  EXPECT_EQ(Attribute(target, "user.quindle.save"), "none: No data available") << "the save's own mark stays behind";
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"theirs.bin"});
}

// A user who may write the file but not give a new one its owner: the save goes into the file
// itself, which stays root's, instead of a new file of the saver's.
TEST_F(SaveFaultsTest, AFileTheSaverMayNotGiveItsOwnerIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can save as another user";
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  const fs::path target = dir / "shared.bin";
  WriteFile(target, Pattern(5000, 3));
  ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
  const struct stat before = StatOf(target);

  const Bytes_t saved = Pattern(1200, 4);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0) ::_exit(3);
    try {
      ReplaceFileContent(target.string(), saved.data(), saved.size());
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const struct stat after = StatOf(target);
  EXPECT_EQ(ReadFile(target), saved);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(after.st_gid, 0u);
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"shared.bin"});
}

TEST_F(SaveFaultsTest, AFileWithSeveralNamesIsWrittenInPlaceSoThatEveryNameSeesTheNewBytes) {
  const fs::path target = dir / "data.bin";
  const fs::path other = dir / "other-name.bin";
  WriteFile(target, Pattern(9000, 5));
  fs::create_hard_link(target, other);
  const struct stat before = StatOf(target);
  for (const size_t size : {size_t{20000}, size_t{100}}) {  // longer, then shorter than the file
    SCOPED_TRACE(size);
    const Bytes_t saved = Pattern(size, static_cast<unsigned>(size));
    ReplaceFileContent(target.string(), saved.data(), saved.size());
    EXPECT_EQ(ReadFile(target), saved);
    EXPECT_EQ(ReadFile(other), saved);
    EXPECT_EQ(StatOf(target).st_ino, before.st_ino);
    EXPECT_EQ(StatOf(target).st_nlink, 2u);
    EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"data.bin", "other-name.bin"}));
  }
}

// Written in place, a file heeds a stop before its first byte only: then it stays as it was, its
// size too, and once bytes went in the write runs to its end.
TEST_F(SaveFaultsTest, AFileWrittenInPlaceHeedsAStopOnlyBeforeItsFirstByte) {
  const fs::path target = dir / "data.bin";
  const Bytes_t old = Pattern(3000, 11);
  WriteFile(target, old);
  fs::create_hard_link(target, dir / "other-name.bin");
  const Bytes_t saved = Pattern(100000, 12);
  const TWriteProgress stopAtOnce = [](size_t) { return false; };
  EXPECT_EQ(RaisedMessage<EAbort>([&] { ReplaceFileContent(target.string(), saved.data(), saved.size(), stopAtOnce); }),
            "Writing file \"" + target.string() + "\" was cancelled");
  EXPECT_EQ(ReadFile(target), old);
  EXPECT_EQ(fs::file_size(target), old.size());

  std::vector<size_t> told;
  const TWriteProgress stopLater = [&told](size_t written) {
    told.push_back(written);
    return written == 0;
  };
  ReplaceFileContent(target.string(), saved.data(), saved.size(), stopLater);
  EXPECT_EQ(ReadFile(target), saved);
  ASSERT_GE(told.size(), 2u);
  EXPECT_EQ(told.front(), 0u);
  EXPECT_EQ(told.back(), saved.size());
}

// The links point nowhere yet; relative targets count from the link's folder, not from the
// working directory, which the test moves elsewhere.
TEST_F(SaveFaultsTest, ASaveThroughADanglingLinkCreatesTheFileItNamesAndKeepsTheLink) {
  fs::create_directories(dir / "links");
  fs::create_directories(dir / "data");
  struct TCase {
    const char* name;
    fs::path link;
    std::string points;  // what the link holds
    fs::path created;
    fs::path via = {};  // a second link that the first one names
    std::string viaPoints = {};
  };
  const std::vector<TCase> cases = {
      {"absolute target", dir / "links" / "abs", (dir / "data" / "abs.bin").string(), dir / "data" / "abs.bin"},
      {"relative target", dir / "links" / "rel", "../data/rel.bin", dir / "data" / "rel.bin"},
      {"a link to a dangling link", dir / "links" / "first", "second", dir / "data" / "chain.bin",
       dir / "links" / "second", "../data/chain.bin"},
  };
  const fs::path working = fs::current_path();
  fs::current_path("/");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_symlink(c.points, c.link);
    if (!c.via.empty()) fs::create_symlink(c.viaPoints, c.via);
    const Bytes_t saved = Pattern(700, 6);
    ReplaceFileContent(c.link.string(), saved.data(), saved.size());
    EXPECT_TRUE(fs::is_symlink(c.link));
    EXPECT_EQ(fs::read_symlink(c.link).string(), c.points);
    if (!c.via.empty()) {
      EXPECT_TRUE(fs::is_symlink(c.via));
    }
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.created)));
    EXPECT_EQ(ReadFile(c.created), saved);
  }
  fs::current_path(working);
  EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"data", "links"}));
}

TEST_F(SaveFaultsTest, ADanglingLinkIntoAMissingFolderFailsAndStaysALink) {
  const fs::path link = dir / "link";
  fs::create_symlink("missing/new.bin", link);
  const Bytes_t saved = Pattern(10, 7);
  EXPECT_EQ(RaisedMessage<EFCreateError>([&] { ReplaceFileContent(link.string(), saved.data(), saved.size()); }),
            "Cannot create file \"" + link.string() + "\". No such file or directory");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"link"});
}

TEST_F(SaveFaultsTest, NoRoomForANewFilesTemporaryCopyIsSaidAndLeavesNoFile) {
  const fs::path target = dir / "new.bin";
  const Bytes_t saved = Pattern(5000, 8);
  HostFaults().FailFileWriteAfter = 2000;
  EXPECT_EQ(RaisedMessage<EWriteError>([&] { ReplaceFileContent(target.string(), saved.data(), saved.size()); }),
            "Cannot write file \"" + target.string() + "\". Not enough room for the temporary copy of \"" +
                target.string() + "\" (No space left on device)");
  EXPECT_TRUE(scratch.Entries().empty());
}

// Every allocation of a save that writes more than one window fails in turn: each failure leaves
// the old file, no temporary file and no descriptor open, so that the next save still runs.
TEST_F(SaveFaultsTest, AnAllocationFailingAnywhereInASaveLeavesNoFileAndNoDescriptorBehind) {
  const fs::path target = dir / "keep.bin";
  const Bytes_t old = Pattern(3000, 9);
  const Bytes_t saved = Pattern((size_t{8} << 20) + 4096, 10);
  WriteFile(target, old);
  const std::vector<std::string> descriptors = OpenDescriptors();
  int failures = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    ASSERT_LT(n, 1000) << "the save never got through";
    FailAllocation(n);
    bool raised = false;
    try {
      ReplaceFileContent(target.string(), saved.data(), saved.size());
    } catch (const std::exception&) {
      raised = true;
    }
    const bool failed = AllocationFailed();
    FailAllocation(0);
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"keep.bin"});
    if (!failed) {
      EXPECT_FALSE(raised);
      EXPECT_TRUE(ReadFile(target) == saved);
      break;
    }
    if (raised) {
      ++failures;
      EXPECT_TRUE(ReadFile(target) == old);
    } else {
      WriteFile(target, old);  // the failure was one the save could do without
    }
  }
  EXPECT_GT(failures, 0);
}

}  // namespace
