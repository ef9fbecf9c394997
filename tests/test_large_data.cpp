// SPDX-License-Identifier: MIT
// Data past 1 GiB: every byte up to the largest size is reached by the offset, the keys, the
// bookmarks, the history and the search, whose digit positions outgrow 32 bits there.
#include "tests/support/QuindleFixture.h"

#include "host/Backend.h"

#include <cstdint>

using namespace quindle;

namespace {

// One row past 2^30 bytes: the first digit of its last byte lies past 2^31.
constexpr int32_t kSize = (1 << 30) + 64;
constexpr int32_t kLast = kSize - 1;

int64_t FirstDigitOf(int32_t offset) { return 2 * static_cast<int64_t>(offset) + 1; }

class LargeDataTest : public QuindleControlTest {};

TEST_F(LargeDataTest, EveryBytePastOneGibibyteIsReachedByEveryWayToMoveTheCaret) {
  Q::InHexArea(*control) = true;  // as after a load, which would copy the whole gibibyte
  try {
    control->SetDataSize(kSize);
  } catch (const EOutOfMemory&) {
    GTEST_SKIP() << "this machine cannot give the test 1 GiB of data";
  }
  control->SetOffset(kLast);
  EXPECT_EQ(control->GetOffset(), kLast);
  EXPECT_EQ(control->GetDLen(), FirstDigitOf(kLast));

  DeliverKeyDown(*control, VK_HOME, ssCtrl);
  ASSERT_EQ(control->GetOffset(), 0);
  DeliverKeyDown(*control, VK_END, ssCtrl);
  EXPECT_EQ(control->GetOffset(), kLast);
  DeliverKeyDown(*control, VK_RIGHT, 0);
  EXPECT_EQ(control->GetDLen(), 2 * static_cast<int64_t>(kSize)) << "the last digit of the data";
  control->SetOffset(kLast - 10);
  DeliverKeyDown(*control, VK_END, 0);
  EXPECT_EQ(control->GetOffset(), kLast) << "the end of the last row";

  control->SetBookmark(1);
  control->SetOffset(0);
  control->GotoBookmark(1);
  EXPECT_EQ(control->GetOffset(), kLast);

  // A typed digit on the last byte, then its undo and redo, which put the caret back.
  DeliverKeyDown(*control, VK_LEFT, 0);
  DeliverChar(*control, 'A');
  EXPECT_EQ(static_cast<const uint8_t*>(control->GetDataAddr())[kLast], 0xA0);
  ASSERT_TRUE(control->Undo());
  EXPECT_EQ(control->GetDLen(), FirstDigitOf(kLast));
  ASSERT_TRUE(control->Redo());
  EXPECT_EQ(control->GetDLen(), FirstDigitOf(kLast) + 1);

  control->SetOffset(kLast - 100);
  ASSERT_TRUE(control->SearchHex("A0", true));
  EXPECT_EQ(control->GetOffset(), kLast);
}

}  // namespace
