// SPDX-License-Identifier: MIT
// What the clipboard forms keep of the byte values on the Qt clipboard. A copy's private block
// carries every value; its text is measured for the bytes other programs are most likely to lose,
// 0 and 128-159, in each code page: '<' b '>' written as a copy writes its text, read as text by
// another program, given back by it and read as a paste's text fallback reads it.
#include "tests/qt/QtTestSupport.h"

#include "Quindle/Quindle.h"
#include "host/Clipbrd.h"
#include "host/Windows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

class QtClipboardBytesTest : public QtBackendTest {};

TEST_F(QtClipboardBytesTest, EveryByteValueRoundTripsThroughThePrivateFormat) {
  const UINT format = RegisterClipboardFormatA("Quindle Clipboard Format");
  std::string all(256, '\0');
  for (int b = 0; b < 256; ++b) all[static_cast<size_t>(b)] = static_cast<char>(b);
  for (int codePage : {CP_WINDOWS_1252, CP_LATIN1, CP_SHIFT_JIS, CP_GBK}) {
    SetSystemCodePage(codePage);
    Clipboard().Open();
    Clipboard().SetAsText(all);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, all.size());
    ASSERT_NE(block, nullptr);
    std::memcpy(GlobalLock(block), all.data(), all.size());
    GlobalUnlock(block);
    Clipboard().SetAsHandle(format, block);
    Clipboard().Close();

    Clipboard().Open();
    HGLOBAL read = Clipboard().GetAsHandle(format);
    ASSERT_NE(read, nullptr) << codePage;
    const std::string back(static_cast<const char*>(GlobalLock(read)), GlobalSize(read));
    GlobalUnlock(read);
    Clipboard().Close();
    EXPECT_EQ(back, all) << codePage;
  }
}

// "b->bytes back" for each byte b in from..to.
std::string Changes(int from, int to, const char* back) {
  std::string out;
  char item[16];
  for (int b = from; b <= to; ++b) {
    std::snprintf(item, sizeof item, " %02X->%s", b, back);
    out += item;
  }
  return out;
}

// Measured: the bytes of 0 and 128..159 that come back from the text other than they went, as
// "b->bytes back". Every code page cuts the text at a zero byte. Windows-1252 and Latin-1 keep
// 128..159. Shift-JIS turns 0x80 and each lone lead byte 0x81..0x9F into 0x7F (Qt's converter
// reads them as U+001A and writes that back as 0x7F); GBK keeps 0x80 (the euro sign) and turns
// each lone lead byte 0x81..0x9F into '?'.
TEST_F(QtClipboardBytesTest, TheTextFormKeepsTheseOfTheBytesZeroAnd128To159) {
  const std::string zero = " 00->3C";
  const std::map<int, std::string> expectedChanged = {
      {CP_WINDOWS_1252, zero},
      {CP_LATIN1, zero},
      {CP_SHIFT_JIS, zero + Changes(0x80, 0x9F, "3C7F3E")},
      {CP_GBK, zero + Changes(0x81, 0x9F, "3C3F3E")},
  };
  for (const auto& [codePage, expected] : expectedChanged) {
    SetSystemCodePage(codePage);
    std::string changed;
    for (int b = 0; b < 160; b = b == 0 ? 128 : b + 1) {
      const std::string sent = {'<', static_cast<char>(b), '>'};
      Clipboard().SetAsText(sent);
      const QString seen = QGuiApplication::clipboard()->text();
      QGuiApplication::clipboard()->setText(seen);
      const std::string back = Clipboard().GetAsText();
      if (back == sent) continue;
      char item[16];
      std::snprintf(item, sizeof item, " %02X->", b);
      changed += item;
      for (char c : back) {
        std::snprintf(item, sizeof item, "%02X", static_cast<uint8_t>(c));
        changed += item;
      }
    }
    EXPECT_EQ(changed, expected) << "code page " << codePage;
  }
}

// What another program reads of a copy of 11 bytes with zeros inside: each of the three forms
// has every byte, the text each byte as the code page gives it, a zero as U+0000.
TEST_F(QtClipboardBytesTest, ACopyOffersEveryByteAsTextAsOctetsAndInThePrivateFormat) {
  const std::string bytes("ab\0c\x80\0\0de\xE9" "f", 11);
  quindle::TQuindle control(nullptr);
  TMemoryStream source;
  source.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  control.LoadFromStream(source);
  control.SetSelection(0, 10, false);
  ASSERT_EQ(control.GetSelLength(), 11);
  control.CopyToClipboard();

  const QMimeData* seen = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(seen, nullptr);
  const QString privateMime = QStringLiteral("application/x-qt-windows-mime;value=\"Quindle Clipboard Format\"");
  for (const QString& mime : {QStringLiteral("text/plain"), QStringLiteral("application/octet-stream"), privateMime})
    EXPECT_TRUE(seen->formats().contains(mime)) << mime.toStdString();
  const QByteArray expectedBytes(bytes.data(), static_cast<qsizetype>(bytes.size()));
  EXPECT_EQ(seen->data(QStringLiteral("application/octet-stream")), expectedBytes);
  EXPECT_EQ(seen->data(privateMime), expectedBytes);
  const QString expectedText = QString::fromUtf16(u"ab\0c\u20AC\0\0de\u00E9" "f", 11);
  EXPECT_EQ(seen->text(), expectedText);
  EXPECT_EQ(seen->data(QStringLiteral("text/plain")), expectedText.toUtf8());
}

// Text written alone, as a program of this layer writes it: its bytes go out as octets too, all
// 256 values in every code page, whatever the code page's text makes of them.
TEST_F(QtClipboardBytesTest, TextAloneTravelsAsOctetsWithEveryByteValue) {
  std::string all(256, '\0');
  for (int b = 0; b < 256; ++b) all[static_cast<size_t>(b)] = static_cast<char>(255 - b);
  for (int codePage : {CP_WINDOWS_1252, CP_LATIN1, CP_SHIFT_JIS, CP_GBK}) {
    SetSystemCodePage(codePage);
    Clipboard().SetAsText(all);
    const QMimeData* seen = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->data(QStringLiteral("application/octet-stream")), QByteArray(all.data(), 256)) << codePage;
  }
}

}  // namespace
