// SPDX-License-Identifier: MIT
// The Qt clipboard keeps a copy's bytes once: the private format written with the same bytes as
// the 8-bit text shares the text's buffer, a block with other bytes keeps its own, a later text
// leaves the private bytes as they were, and the text forms are still made whole on request.
#include "tests/qt/QtTestSupport.h"

#include "host/Clipbrd.h"
#include "host/Windows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstring>
#include <string>

namespace {

const QString kPrivateMime = QStringLiteral("application/x-qt-windows-mime;value=\"Quindle Clipboard Format\"");

class QtClipboardShareTest : public QtBackendTest {
 protected:
  UINT Format() const { return RegisterClipboardFormatA("Quindle Clipboard Format"); }
  // Writes the text, then a block of the given bytes, inside one open, as a copy does.
  void Write(const std::string& text, const std::string& block) {
    Clipboard().Open();
    Clipboard().SetAsText(text);
    SetBlock(block);
    Clipboard().Close();
  }
  void SetBlock(const std::string& bytes) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size());
    ASSERT_NE(handle, nullptr);
    if (!bytes.empty()) std::memcpy(GlobalLock(handle), bytes.data(), bytes.size());
    GlobalUnlock(handle);
    Clipboard().SetAsHandle(Format(), handle);
  }
  const QMimeData& Mime() { return *QGuiApplication::clipboard()->mimeData(); }
};

TEST_F(QtClipboardShareTest, PrivateBytesEqualToTheTextShareItsBuffer) {
  const std::string bytes("ab\0\xE9z", 5);
  Write(bytes, bytes);
  const QByteArray own = Mime().data(kPrivateMime);
  const QByteArray octets = Mime().data(QStringLiteral("application/octet-stream"));
  EXPECT_EQ(own.toStdString(), bytes);
  EXPECT_EQ(own.constData(), octets.constData()) << "the private format holds a second copy of the text";
  // The text forms are made whole when asked for: every character, the zero and the accent included.
  EXPECT_EQ(Mime().text(), QString::fromUtf16(u"ab\0\u00E9z", 5));
  EXPECT_EQ(Clipboard().GetAsText(), "ab") << "the layer's text ends at its first zero";
}

TEST_F(QtClipboardShareTest, PrivateBytesKeepTheirOwnValueBesideOtherText) {
  struct {
    const char* name;
    std::string text, block;
  } const cases[] = {
      {"same length, one byte differs", "abc", "abd"},
      {"the text one byte longer", "abcd", "abc"},
      {"an empty block beside text", "abc", ""},
  };
  for (const auto& c : cases) {
    Write(c.text, c.block);
    EXPECT_EQ(Mime().data(kPrivateMime).toStdString(), c.block) << c.name;
    EXPECT_EQ(Clipboard().GetAsText(), c.text) << c.name;
  }
}

TEST_F(QtClipboardShareTest, TextWrittenAfterASharedBlockLeavesTheBlockAsItWas) {
  Clipboard().Open();
  Clipboard().SetAsText("first");
  SetBlock("first");
  Clipboard().SetAsText("second");
  Clipboard().Close();
  EXPECT_EQ(Mime().data(kPrivateMime).toStdString(), "first");
  EXPECT_EQ(Clipboard().GetAsText(), "second");
}

}  // namespace
