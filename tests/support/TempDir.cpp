// SPDX-License-Identifier: MIT
// The per-test temporary directory.
#include "tests/support/TempDir.h"

#include <stdlib.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

// Makes a uniquely named directory on construction and deletes its tree on destruction. mkdtemp
// replaces the six X characters inside pattern, so the path is taken only afterwards.
TTempDir::TTempDir(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  FPath = pattern;
}

TTempDir::~TTempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(FPath, ignored);
}

std::vector<std::string> TTempDir::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(FPath)) names.push_back(entry.path().filename().string());
  // Directory iteration order is unspecified.
  std::sort(names.begin(), names.end());
  return names;
}
