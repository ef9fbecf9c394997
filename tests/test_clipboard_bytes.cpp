// SPDX-License-Identifier: MIT
// What each clipboard form keeps of the byte values. The private format carries every value; the
// text forms are measured for the bytes other programs are most likely to lose, 0 and 128-159, in
// each code page the layer knows: a copy of '<' b '>' is read back from the Unicode text alone,
// as when another program copied it, and pasted.
#include "tests/support/QuindleFixture.h"

#include "host/Backend.h"
#include "host/Clipbrd.h"
#include "host/CodePage.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace quindle;

namespace {

class ClipboardBytesTest : public QuindleControlTest {
 protected:
  // The bytes a paste of the clipboard inserts into a control holding one byte.
  std::vector<uint8_t> Pasted() {
    LoadBytes({0x2E});
    control->SetOffset(0);
    control->PasteFromClipboard();
    std::vector<uint8_t> bytes = Bytes();
    bytes.pop_back();
    return bytes;
  }

  void Copy(const std::vector<uint8_t>& bytes) {
    LoadBytes(bytes);
    control->SelectAll();
    control->CopyToClipboard();
  }
};

TEST_F(ClipboardBytesTest, EveryByteValueRoundTripsThroughThePrivateFormat) {
  std::vector<uint8_t> all(256);
  for (int b = 0; b < 256; ++b) all[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
  for (int codePage : {CP_WINDOWS_1252, CP_LATIN1}) {
    SetSystemCodePage(codePage);
    Copy(all);
    EXPECT_EQ(Headless().ClipboardContents().at(CF_QUINDLEDATA), std::string(all.begin(), all.end())) << codePage;
    EXPECT_EQ(Pasted(), all) << codePage;
  }
}

// Measured: the bytes of 0 and 128..159 that come back from the text alone other than they went,
// as "b->bytes back": the text ends at a zero byte, and the layer's two code pages keep 128..159
// (the Qt backend's code pages are measured with the Qt tests).
TEST_F(ClipboardBytesTest, TheTextFormKeepsTheseOfTheBytesZeroAnd128To159) {
  const std::map<int, std::string> expectedLost = {
      {CP_WINDOWS_1252, " 00->3C"},
      {CP_LATIN1, " 00->3C"},
  };
  for (const auto& [codePage, expected] : expectedLost) {
    SetSystemCodePage(codePage);
    std::string lost;
    for (int b = 0; b < 160; b = b == 0 ? 128 : b + 1) {
      const std::vector<uint8_t> sent = {'<', static_cast<uint8_t>(b), '>'};
      Copy(sent);
      const std::string unicode = Headless().ClipboardContents().at(CF_UNICODETEXT);
      Headless().PutForeignText(std::u16string(reinterpret_cast<const char16_t*>(unicode.data()), unicode.size() / 2));
      const std::vector<uint8_t> back = Pasted();
      if (back == sent) continue;
      char item[64];
      std::snprintf(item, sizeof item, " %02X->", b);
      lost += item;
      for (uint8_t c : back) {
        std::snprintf(item, sizeof item, "%02X", c);
        lost += item;
      }
    }
    EXPECT_EQ(lost, expected) << "code page " << codePage;
  }
}

}  // namespace
