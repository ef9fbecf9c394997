// SPDX-License-Identifier: MIT
// quindle-edit's large files from the outside: a file above the (lowered) size for the background
// opens and saves behind a progress dialog, and Escape on it keeps the document shown or the file
// on the disk as they were.
#include "EditorSession.h"

#include <filesystem>

namespace {

constexpr size_t kMiB = size_t{1} << 20;

std::string LargeBytes() {
  std::string bytes(3 * kMiB, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 11 + i / 1021) & 0xFF);
  return bytes;
}

// Everything above 1 MiB goes to the background; pauseMs slows each piece of the first
// slowedJobs jobs (all of them with -1) so that Escape comes first.
std::vector<std::string> Lowered(int pauseMs, int slowedJobs = -1) {
  std::vector<std::string> env{"QUINDLE_EDIT_BACKGROUND_FROM=1048576",
                               "QUINDLE_EDIT_BACKGROUND_PAUSE_MS=" + std::to_string(pauseMs)};
  if (slowedJobs >= 0) env.push_back("QUINDLE_EDIT_BACKGROUND_PAUSE_JOBS=" + std::to_string(slowedJobs));
  return env;
}

class LargeFileOnX : public EditorOnX {
 protected:
  void StartOn(const std::string& bytes, int pauseMs, int slowedJobs = -1) {
    WriteFileBytes(DataFile, bytes);
    ASSERT_NO_FATAL_FAILURE(Start({DataFile}, -1, -1, Lowered(pauseMs, slowedJobs)));
    ASSERT_TRUE(PollUntil([&] { return X.WindowTitle(Window) == "data.bin - quindle-edit"; }));
  }
  // The temporary files of saves to the data file.
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Scratch.Path()))
      if (entry.path().filename().string().starts_with(".data.bin.")) names.push_back(entry.path().filename().string());
    return names;
  }
};

TEST_F(LargeFileOnX, EscapeOnTheProgressOfALargeReloadKeepsTheDocumentShown) {
  ASSERT_NO_FATAL_FAILURE(StartOn(FourBytes, 400));
  WriteFileBytes(DataFile, LargeBytes());
  ASSERT_NO_FATAL_FAILURE(Do({Keys("F5"), DialogOpens("^Opening$"), Keys("Escape"), DialogCloses()}));
  EXPECT_EQ(X.WindowTitle(Window), "data.bin - quindle-edit");
  EXPECT_EQ(HexOf(SaveAsNew("copy.bin")), HexOf(FourBytes));
}

TEST_F(LargeFileOnX, EscapeOnTheProgressOfALargeSaveLeavesTheFileOnTheDiskAsItWas) {
  const std::string bytes = LargeBytes();
  // The open and the cancelled save go slowly; the save after them runs at full speed.
  ASSERT_NO_FATAL_FAILURE(StartOn(bytes, 200, 2));
  X.Type("9");
  ASSERT_TRUE(PollUntil([&] { return X.WindowTitle(Window) == "data.bin* - quindle-edit"; }));
  ASSERT_NO_FATAL_FAILURE(Do({Keys("ctrl+s"), DialogOpens("^Saving$"), Keys("Escape"), DialogCloses()}));
  // The worker lets go at its next piece and takes its temporary file with it.
  EXPECT_TRUE(PollUntil([&] { return Temporaries().empty(); })) << "a temporary file stayed";
  EXPECT_TRUE(ReadFileBytes(DataFile) == bytes) << "the file changed";
  EXPECT_EQ(X.WindowTitle(Window), "data.bin* - quindle-edit");
  // The document is editable again: the next digit goes into the byte, and a save lets it through.
  X.Type("8");
  std::string expected = bytes;
  expected[0] = static_cast<char>(0x98);
  X.Keys({"ctrl+s"});
  EXPECT_TRUE(PollUntil([&] { return ReadFileBytes(DataFile) == expected; })) << "the saved file does not hold the document";
  EXPECT_TRUE(PollUntil([&] { return X.WindowTitle(Window) == "data.bin - quindle-edit"; }));
}

TEST_F(LargeFileOnX, ALargeFileOpensAndSavesInTheBackground) {
  const std::string bytes = LargeBytes();
  ASSERT_NO_FATAL_FAILURE(StartOn(bytes, 0));
  X.Type("7");
  X.Keys({"ctrl+s"});
  std::string expected = bytes;
  expected[0] = static_cast<char>(0x70 | (bytes[0] & 0x0F));
  EXPECT_TRUE(PollUntil([&] { return ReadFileBytes(DataFile) == expected; })) << "the saved file does not hold the document";
  EXPECT_TRUE(PollUntil([&] { return X.WindowTitle(Window) == "data.bin - quindle-edit"; }));
}

}  // namespace
