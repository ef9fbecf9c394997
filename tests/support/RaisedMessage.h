// SPDX-License-Identifier: MIT
// Reads what an operation raised, so that a test can assert the exact message in one expectation.
#pragma once

#include <string>
#include <utility>

// The message of the E that action raises, or "no exception" when action returns. Any other
// exception passes through and fails the test as an uncaught one.
template <class E, class Action>
std::string RaisedMessage(Action&& action) {
  try {
    std::forward<Action>(action)();
  } catch (const E& e) {
    return e.what();
  }
  return "no exception";
}
