// SPDX-License-Identifier: MIT
// Pasting over: the clipboard's bytes written over those from the caret on as one undoable
// change, growing the data at its end; and the clipboard's bytes as a paste would take them.
#include "tests/support/QuindleFixture.h"

#include "host/Clipbrd.h"

#include <cstring>
#include <string>
#include <vector>

using namespace quindle;

namespace {

using Bytes_t = std::vector<uint8_t>;

// Each test starts from the same state: an emptied clipboard, all options on and five loaded
// bytes.
class PasteOverTest : public QuindleControlTest {
 protected:
  void SetUp() override {
    QuindleControlTest::SetUp();
    backend().ClipboardReset();
    control->SetOptions(AllQuindleOptions);
    LoadBytes({0x10, 0x20, 0x30, 0x40, 0x50});
  }
  // Copies bytes.size() bytes, so a zero byte inside the string survives. The block is unlocked
  // before its handle goes to the clipboard, and that has to happen between Open and Close.
  void PutPrivate(const std::string& bytes) {
    Clipboard().Open();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    Clipboard().SetAsHandle(CF_QUINDLEDATA, block);
    Clipboard().Close();
  }
};

struct TOverCase {
  const char* Name;
  int32_t Caret;
  std::string Offered;  // in the private format
  Bytes_t After;
  int32_t CaretAfter;
};

// GoogleTest finds this overload by argument lookup and prints the case name on a failure instead
// of the raw bytes of the struct.
void PrintTo(const TOverCase& c, std::ostream* os) { *os << c.Name; }

class PasteOverCases : public PasteOverTest, public testing::WithParamInterface<TOverCase> {};

TEST_P(PasteOverCases, WritesOverTheBytesAtTheCaretAndOneUndoTakesItBack) {
  const TOverCase& c = GetParam();
  control->SetOffset(c.Caret);
  PutPrivate(c.Offered);
  control->PasteOverFromClipboard();
  EXPECT_EQ(Bytes(), c.After);
  // The caret ends just after the written bytes but no further than the last byte: 1 + 2 gives 3,
  // while 3 + 2 gives 5, past the five bytes, and so 4.
  EXPECT_EQ(control->GetOffset(), c.CaretAfter);
  EXPECT_TRUE(control->GetModified());
  ASSERT_TRUE(control->Undo());
  EXPECT_EQ(Bytes(), (Bytes_t{0x10, 0x20, 0x30, 0x40, 0x50}));
  EXPECT_FALSE(control->CanUndo()) << "one change, one undo";
  ASSERT_TRUE(control->Redo());
  EXPECT_EQ(Bytes(), c.After);
}

// The first case passes its length because a plain literal would end at the zero byte and offer
// one byte instead of two.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasteOverCases,
    testing::Values(TOverCase{"InsideTheData", 1, std::string("\xAA\x00", 2), {0x10, 0xAA, 0x00, 0x40, 0x50}, 3},
                    TOverCase{"UpToTheLastByte", 3, "\xAA\xBB", {0x10, 0x20, 0x30, 0xAA, 0xBB}, 4},
                    TOverCase{"PastTheEndGrowsTheData", 4, "\xAA\xBB\xCC", {0x10, 0x20, 0x30, 0x40, 0xAA, 0xBB, 0xCC}, 6}),
    [](const testing::TestParamInfo<TOverCase>& info) { return std::string(info.param.Name); });

TEST_F(PasteOverTest, TakesTheTextWhenThereIsNoPrivateBlock) {
  Clipboard().SetAsText("AB");
  EXPECT_EQ(control->GetClipboardBytes(), "AB");
  control->PasteOverFromClipboard();
  EXPECT_EQ(Bytes(), (Bytes_t{'A', 'B', 0x30, 0x40, 0x50}));
}

TEST_F(PasteOverTest, ChangesNothingWithoutEditingOrWithAnEmptyClipboard) {
  // SetUp has emptied the clipboard, so this call finds nothing to write and must leave the
  // modified flag clear.
  control->PasteOverFromClipboard();
  EXPECT_FALSE(control->GetModified());
  PutPrivate("\xAA");
  control->SetOptions(AllQuindleOptions & ~OptionBit(hoEditing));
  control->PasteOverFromClipboard();
  EXPECT_EQ(Bytes(), (Bytes_t{0x10, 0x20, 0x30, 0x40, 0x50}));
  EXPECT_FALSE(control->CanUndo());
}

}  // namespace
