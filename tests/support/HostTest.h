// SPDX-License-Identifier: MIT
// The fixture of the platform layer's own tests: a fresh headless backend, no armed faults and
// the default code page, without the control.
#pragma once

#include "host/Backend.h"
#include "host/CodePage.h"
#include "host/Faults.h"
#include "host/headless/Headless.h"

#include <gtest/gtest.h>

using namespace quindle::host;

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Headless().Reset();
    HostFaults().Reset();
    SetBackend(nullptr);
    SetSystemCodePage(CP_WINDOWS_1252);
  }
  void TearDown() override { HostFaults().Reset(); }

  THeadlessBackend& backend() { return Headless(); }
};
