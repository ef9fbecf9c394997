// SPDX-License-Identifier: MIT
// The one exception of the structures engine: a definition it cannot read, bytes that do not match
// it, or a limit reached. The message is the whole story, fit to print as one line.
#pragma once

#include <stdexcept>

namespace quindle::structures {

/// A refused definition, a mismatch between a definition and the bytes, or a limit reached.
class TStructureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace quindle::structures
