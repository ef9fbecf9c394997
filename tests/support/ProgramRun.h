// SPDX-License-Identifier: MIT
// Runs another program for a test, without a shell: its arguments go to it as they are, its
// standard input is a given block of bytes, its output and errors are collected.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TProgramRun {
  int Status = -1;  // the exit status, or -1 when it could not start or was killed
  std::string Out;
  std::string Err;
  long MaxRssKiB = 0;  // the peak resident size of the program
};

// Runs argv[0] (a path, or a name looked up on PATH) with the rest as its arguments.
TProgramRun RunProgram(const std::vector<std::string>& argv, const std::vector<uint8_t>& input = {});
// The path of the program on PATH, or "" when there is none.
std::string FindOnPath(const std::string& name);
