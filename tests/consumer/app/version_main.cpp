// SPDX-License-Identifier: MIT
// Checks the version macros of the installed headers against the version the consumer was told to
// expect (EXPECTED_VERSION, "MAJOR.MINOR.PATCH"), then prints them: "1.0.0 MIT".
#include "Quindle/Quindle.h"

#include <cstdio>
#include <cstring>

#if !defined(QUINDLE_VERSION_MAJOR) || !defined(QUINDLE_VERSION_MINOR) || !defined(QUINDLE_VERSION_PATCH)
#error "Quindle/Quindle.h gives no version macros"
#endif
#if QUINDLE_VERSION_NUMBER != QUINDLE_VERSION_MAJOR * 10000 + QUINDLE_VERSION_MINOR * 100 + QUINDLE_VERSION_PATCH
#error "QUINDLE_VERSION_NUMBER disagrees with its parts"
#endif

int main() {
  char parts[64];
  std::snprintf(parts, sizeof parts, "%d.%d.%d", QUINDLE_VERSION_MAJOR, QUINDLE_VERSION_MINOR, QUINDLE_VERSION_PATCH);
  if (std::strcmp(parts, QUINDLE_VERSION_STRING) != 0 || std::strcmp(parts, EXPECTED_VERSION) != 0) {
    std::fprintf(stderr, "version macros say %s (string %s), the build is %s\n", parts, QUINDLE_VERSION_STRING,
                 EXPECTED_VERSION);
    return 1;
  }
  std::printf("%s %s\n", QUINDLE_VERSION_STRING, QUINDLE_LICENSE);
  return 0;
}
