// SPDX-License-Identifier: MIT
// QuindleWidget::exportTo writing in pieces: for every format the device receives exactly the
// bytes of exportData, on sizes around the pieces' boundaries and with a selection, and a device
// that stops taking bytes midway makes the export fail with its reason.
#include "tests/qt/QuindleWidgetFixture.h"

#include <QBuffer>

namespace {

using F = QuindleWidget::ExportFormat;

// Takes the first write whole and refuses every later one.
class TFailingDevice : public QIODevice {
 public:
  TFailingDevice() {
    open(QIODevice::WriteOnly);
    setErrorString(QStringLiteral("disk full"));
  }
  int Writes = 0;

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char*, qint64 size) override { return ++Writes == 1 ? size : -1; }
};

QByteArray Pattern(qsizetype size) {
  QByteArray bytes(size, '\0');
  for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return bytes;
}

class QuindleWidgetExportStreamTest : public QuindleWidgetTest {
 protected:
  QByteArray Streamed(F format, bool selectionOnly) {
    QBuffer buffer;
    EXPECT_TRUE(buffer.open(QIODevice::WriteOnly));
    EXPECT_TRUE(widget->exportTo(&buffer, format, selectionOnly)) << widget->errorString().toStdString();
    return buffer.data();
  }
};

constexpr qsizetype kPiece = qsizetype{3} << 20;  // the bytes a piece of the non-dump formats covers

TEST_F(QuindleWidgetExportStreamTest, StreamedExportEqualsTheWholeExportInEveryFormat) {
  const struct {
    const char* name;
    F format;
  } formats[] = {{"hex dump", F::HexDump}, {"hex dump without addresses", F::HexDumpNoAddress}, {"C array", F::CArray},
                 {"Python bytes", F::PythonBytes}, {"base64", F::Base64}, {"raw", F::Raw}};
  // The last size makes a hex dump of more than one piece of text.
  const qsizetype sizes[] = {0, 1, 2, kPiece - 1, kPiece, kPiece + 1, 2 * kPiece + 2};
  for (const qsizetype size : sizes) {
    widget->setData(Pattern(size));
    for (const auto& f : formats) {
      const QByteArray whole = widget->exportData(f.format);
      EXPECT_TRUE(Streamed(f.format, false) == whole) << f.name << ", " << size << " bytes";
    }
  }
  // A selection that starts and ends inside rows and crosses a piece boundary.
  widget->setSelection(kPiece - 5, kPiece + 9);
  for (const auto& f : formats) {
    const QByteArray whole = widget->exportData(f.format, true);
    EXPECT_TRUE(Streamed(f.format, true) == whole) << f.name << ", selection";
  }
}

TEST_F(QuindleWidgetExportStreamTest, DeviceThatStopsTakingBytesFailsTheExport) {
  widget->setData(Pattern(3 * kPiece));
  for (const F format : {F::HexDump, F::Base64, F::Raw}) {
    TFailingDevice device;
    EXPECT_FALSE(widget->exportTo(&device, format));
    EXPECT_EQ(widget->errorString(), "exportTo: disk full");
    EXPECT_EQ(device.Writes, 2) << "nothing is written after the refused piece";
  }
}

}  // namespace
