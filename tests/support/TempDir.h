// SPDX-License-Identifier: MIT
// A directory of its own under the system's temporary directory, for one test: made when the
// object is, removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class TTempDir {
 public:
  // The directory's name starts with prefix and ends in six characters of its own.
  explicit TTempDir(const std::string& prefix);
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::string File(const std::string& name) const { return (FPath / name).string(); }
  // The names of the entries, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::filesystem::path FPath;
};
