// SPDX-License-Identifier: MIT
// The package library's exported entry. A design tool finds it by name after loading the library
// (QuindleRegisterEntry) and calls it once; applications that link the library never call it.
// Exceptions of the registration pass to the caller.
#pragma once

namespace quindle {

inline constexpr const char* QuindleRegisterEntry = "QuindleRegister";

extern "C" void QuindleRegister();

}  // namespace quindle
