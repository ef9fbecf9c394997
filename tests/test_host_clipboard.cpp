// SPDX-License-Identifier: MIT
// The clipboard object and the code page: counted opens, emptying at the first write of an
// open, text in both formats through the code page, blocks handed in and out, armed failures.
#include "host/Clipbrd.h"
#include "host/CodePage.h"
#include "tests/support/HostTest.h"
#include "tests/support/RaisedMessage.h"

#include <cstring>

using namespace quindle::host;

namespace {

// Tests reach the clipboard through the same Clipboard() call, so the fixture closes what a test
// left open and supplies helpers that turn strings into global blocks and back.
class ClipboardTest : public HostTest {
 protected:
  // An ASSERT that fails returns from the test before its Close. Each Close takes off one level,
  // so the loop runs until the count is zero, ahead of the base teardown.
  void TearDown() override {
    while (Clipboard().OpenCount() > 0) Clipboard().Close();
    HostTest::TearDown();
  }
  // The block has exactly the string's length with no terminator added. The caller owns it until
  // SetAsHandle succeeds.
  static HGLOBAL BlockWith(const std::string& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
  }
  // Reads by GlobalSize instead of up to a zero, so zero bytes inside the data survive. The block
  // is not freed.
  static std::string BytesOf(HGLOBAL block) {
    const std::string bytes(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
  }
  // Registering the same name again yields the same format id, so repeated calls in a test mean
  // one format.
  UINT Private() { return RegisterClipboardFormatA("Host Clipboard Test Format"); }
};

TEST_F(ClipboardTest, OpensNestAndOnlyTheOutermostReachesTheStore) {
  Clipboard().Open();
  Clipboard().Open();
  EXPECT_EQ(Clipboard().OpenCount(), 2);
  EXPECT_EQ(backend().ClipboardOpens(), 1);
  Clipboard().Close();
  // The inner Close takes the count from 2 to 1, and only the step to 0 reaches the backend.
  EXPECT_TRUE(backend().ClipboardIsOpen());
  Clipboard().Close();
  EXPECT_FALSE(backend().ClipboardIsOpen());
  Clipboard().Close();  // unmatched: ignored
  EXPECT_EQ(Clipboard().OpenCount(), 0);
}

TEST_F(ClipboardTest, StoreIsEmptiedAtTheFirstWriteOfAnOpenOnly) {
  backend().PutForeignText(u"foreign");
  Clipboard().Open();
  EXPECT_TRUE(Clipboard().HasFormat(CF_UNICODETEXT)) << "opening alone empties nothing";
  Clipboard().SetAsText("ab");
  Clipboard().SetAsHandle(Private(), BlockWith("\x01\x02"));
  Clipboard().Close();
  const auto contents = backend().ClipboardContents();
  // SetAsText stores two formats, CF_TEXT and CF_UNICODETEXT, and the private block is the third.
  EXPECT_EQ(contents.size(), 3u) << "both writes of the one open stand side by side";
  // The lengths are explicit because the stored text includes its terminator: "ab" takes 3 bytes,
  // or 6 as UTF-16 units with the low byte first.
  EXPECT_EQ(contents.at(CF_TEXT), std::string("ab\0", 3));
  EXPECT_EQ(contents.at(CF_UNICODETEXT), std::string("a\0b\0\0\0", 6));
  EXPECT_EQ(contents.at(Private()), "\x01\x02");

  Clipboard().SetAsText("next");  // an open of its own: the old content goes
  EXPECT_FALSE(Clipboard().HasFormat(Private()));
  EXPECT_EQ(Clipboard().GetAsText(), "next");
}

TEST_F(ClipboardTest, TextRoundTripsThroughTheSystemCodePage) {
  Clipboard().SetAsText("A\xE9\x80");
  // Byte 0x80 is the euro sign U+20AC in this code page, stored as AC 20. Three characters and the
  // terminator make 8 bytes.
  EXPECT_EQ(backend().ClipboardContents().at(CF_UNICODETEXT), std::string("A\0\xE9\0\xAC\x20\0\0", 8));
  EXPECT_EQ(Clipboard().GetAsText(), "A\xE9\x80");

  backend().PutForeignText(u"A\u00E9\u4E2D");
  EXPECT_EQ(Clipboard().GetAsText(), "A\xE9?") << "characters the code page lacks become '?'";

  // The zero at index 5 of these ten bytes ends the text, although the block goes on.
  backend().PutForeignData(CF_TEXT, "", std::string("plain\0rest", 10));
  EXPECT_EQ(Clipboard().GetAsText(), "plain") << "CF_TEXT alone, up to its terminator";

  backend().ClipboardReset();
  EXPECT_EQ(Clipboard().GetAsText(), "");
}

TEST_F(ClipboardTest, SetAsHandleTakesTheBlockAndGetAsHandleLendsOneUntilClose) {
  // The length is given because the first byte is zero, and a plain literal would end there.
  HGLOBAL given = BlockWith(std::string("\x00\xFF", 2));
  Clipboard().SetAsHandle(Private(), given);
  // GlobalSize gives 0 for a freed handle, which serves here as the test for release.
  EXPECT_EQ(GlobalSize(given), 0u) << "the clipboard freed the block it took";

  Clipboard().Open();
  EXPECT_TRUE(Clipboard().HasFormat(Private()));
  // The surrounding Open is what keeps the lent block alive. The bytes must be read before Close,
  // and the borrower does not free the block.
  HGLOBAL lent = Clipboard().GetAsHandle(Private());
  ASSERT_NE(lent, nullptr);
  EXPECT_EQ(BytesOf(lent), std::string("\x00\xFF", 2));
  EXPECT_EQ(Clipboard().GetAsHandle(CF_TEXT), nullptr);
  Clipboard().Close();
  EXPECT_EQ(GlobalSize(lent), 0u) << "a lent block lives until the clipboard closes";
}

TEST_F(ClipboardTest, OpenFailsWhenTheStoreRefusesOrAFaultIsArmed) {
  struct Case {
    const char* name;
    bool locked;
    int fault;
  } cases[] = {{"another program holds it", true, 0}, {"armed fault", false, 1}};
  for (const Case& c : cases) {
    backend().SetClipboardLocked(c.locked);
    // A value of 1 fails one open. Nothing resets it here, yet the Open at the end of the test
    // succeeds.
    HostFaults().FailClipboardOpen = c.fault;
    EXPECT_EQ(RaisedMessage<EClipboardException>([&] { Clipboard().Open(); }), "Cannot open clipboard") << c.name;
    // If a failed open were counted, the next one would pass for a nested open and not reach the
    // store.
    EXPECT_EQ(Clipboard().OpenCount(), 0) << c.name;
    backend().SetClipboardLocked(false);
  }
  backend().SetClipboardLocked(true);
  EXPECT_THROW(Clipboard().GetAsText(), EClipboardException) << "reads open around themselves";
  backend().SetClipboardLocked(false);
  Clipboard().Open();
  Clipboard().Close();
}

TEST_F(ClipboardTest, FailedWriteRaisesAndLeavesTheBlockWithTheCaller) {
  HostFaults().FailClipboardWrite = 1;
  HGLOBAL block = BlockWith("xy");
  EXPECT_EQ(RaisedMessage<EClipboardException>([&] { Clipboard().SetAsHandle(Private(), block); }),
            "Cannot set clipboard data");
  EXPECT_EQ(GlobalSize(block), 2u) << "the caller still owns the block";
  EXPECT_EQ(Clipboard().OpenCount(), 0) << "closed again";
  EXPECT_FALSE(backend().ClipboardIsOpen());
  // GlobalFree returns null on success, so this both proves that the block was still valid and
  // releases it.
  EXPECT_EQ(GlobalFree(block), nullptr);
  HostFaults().FailClipboardWrite = 1;
  EXPECT_THROW(Clipboard().SetAsText("t"), EClipboardException);
}

// ---- code page --------------------------------------------------------------------------------------

TEST_F(ClipboardTest, BuiltInCodePagesConvertBothWays) {
  // Each row is converted in both directions. Bytes that 1252 leaves undefined map to the code
  // point of the same value, 0x81 to U+0081, so they also survive the round trip.
  struct Case {
    const char* name;
    int codePage;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"1252 letters", CP_WINDOWS_1252, "A\xE9", u"A\u00E9"},
      {"1252 euro and quotes", CP_WINDOWS_1252, "\x80\x93\x94", u"\u20AC\u201C\u201D"},
      {"1252 undefined bytes", CP_WINDOWS_1252, "\x81\x8D", u"\u0081\u008D"},
      {"Latin-1 high bytes", CP_LATIN1, "\x80\xFF", u"\u0080\u00FF"},
      {"zero byte", CP_WINDOWS_1252, std::string("\0", 1), std::u16string(1, u'\0')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnsiToUnicode(c.bytes, c.codePage), c.text) << c.name;
    EXPECT_EQ(UnicodeToAnsi(c.text, c.codePage), c.bytes) << c.name;
  }
  EXPECT_EQ(UnicodeToAnsi(u"\u20AC", CP_LATIN1), "?");
  // U+1F600 takes two UTF-16 units but gives a single '?', and the x after it is kept.
  EXPECT_EQ(UnicodeToAnsi(u"\U0001F600x", CP_WINDOWS_1252), "?x") << "a surrogate pair is one character";
}

TEST_F(ClipboardTest, SystemCodePageSwitchesAndRefusesWhatNoOneConverts) {
  SetSystemCodePage(CP_LATIN1);
  EXPECT_EQ(SystemCodePage(), CP_LATIN1);
  // With no code page argument the system one applies, so 0x80 is now U+0080 and no longer the
  // euro sign.
  EXPECT_EQ(AnsiToUnicode("\x80"), u"\u0080");
  EXPECT_EQ(RaisedMessage<EArgumentError>([&] { SetSystemCodePage(CP_SHIFT_JIS); }), "Code page 932 is not supported");
  // A refused switch leaves the previous code page in force.
  EXPECT_EQ(SystemCodePage(), CP_LATIN1);
  EXPECT_TRUE(IsDoubleByteCodePage(CP_SHIFT_JIS));
  EXPECT_FALSE(IsDoubleByteCodePage(CP_WINDOWS_1252));
}

}  // namespace
