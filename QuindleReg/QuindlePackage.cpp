// SPDX-License-Identifier: MIT
// The package frame: the entry a design tool calls after loading the package, and the package's
// load-time bookkeeping (its resources come and go with the package).
#include "QuindleReg/QuindleReg.h"

#include "QuindleReg/QuindlePackage.h"

namespace quindle {

namespace {

struct TPackageUnit {
  TPackageUnit() { RegisterPackageResources(); }
  ~TPackageUnit() { UnregisterPackageResources(); }
};

const TPackageUnit PackageUnit;

}  // namespace

extern "C" void QuindleRegister() { Register(); }

}  // namespace quindle
