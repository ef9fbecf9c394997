// SPDX-License-Identifier: MIT
// QuindleWidget's export: the selection or every byte as the control's hex-dump lines, a C
// array, a Python bytes literal, base64 or the raw bytes, into memory or onto a device.
#include "QuindleQt/QuindleWidgetPrivate.h"

#include <QIODevice>

#include <cstdio>

using namespace quindle;
using namespace quindle::widget;

namespace {

constexpr int PerLine = 12;

QByteArray CArray(const QByteArray& bytes) {
  QByteArray out = "const unsigned char data[" + QByteArray::number(bytes.size()) + "] = {\n";
  char hex[8];
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (i % PerLine == 0) out += "    ";
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(bytes[i]));
    out += hex;
    if (i + 1 < bytes.size()) out += (i % PerLine == PerLine - 1) ? ",\n" : ", ";
  }
  if (!bytes.isEmpty()) out += "\n";
  return out + "};\n";
}

// Printable ASCII stays itself (the quote and the backslash escaped), every other byte \xNN.
QByteArray PythonBytes(const QByteArray& bytes) {
  QByteArray out = "b'";
  char hex[8];
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == '\'' || b == '\\') {
      out += '\\';
      out += ch;
    } else if (b >= 0x20 && b < 0x7F) {
      out += ch;
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    }
  }
  return out + "'\n";
}

}  // namespace

QByteArray QuindleWidget::exportBytes(ExportFormat format, const QByteArray& bytes) {
  switch (format) {
    case ExportFormat::CArray: return CArray(bytes);
    case ExportFormat::PythonBytes: return PythonBytes(bytes);
    case ExportFormat::Base64: return bytes.toBase64() + "\n";
    case ExportFormat::Raw: return bytes;
    case ExportFormat::HexDump:
    case ExportFormat::HexDumpNoAddress: break;
  }
  return {};
}

QByteArray QuindleWidget::exportData(ExportFormat format, bool selectionOnly) const {
  TQuindle& c = *d->Control;
  const bool selection = selectionOnly && c.GetSelLength() > 0;
  d->Succeed();
  if (format == ExportFormat::HexDump || format == ExportFormat::HexDumpNoAddress) {
    TStringList lines;
    c.GetEditorText(&lines, format == ExportFormat::HexDump, selection);
    QByteArray out;
    for (int i = 0; i < lines.Count(); ++i) {
      const AnsiString line = lines.Get(i);
      out.append(line.data(), static_cast<qsizetype>(line.size()));
      out.append('\n');
    }
    return out;
  }
  const QByteArray bytes = selection ? dataAt(c.GetSelStart(), c.GetSelLength()) : data();
  return exportBytes(format, bytes);
}

QString QuindleWidget::exportText(ExportFormat format, bool selectionOnly) const {
  return QString::fromLatin1(exportData(format, selectionOnly));
}

bool QuindleWidget::exportTo(QIODevice* device, ExportFormat format, bool selectionOnly) {
  if (device == nullptr || !device->isWritable()) return d->Fail(QStringLiteral("exportTo: the device is not open for writing"));
  const QByteArray bytes = exportData(format, selectionOnly);
  for (qsizetype done = 0; done < bytes.size();) {
    const qint64 written = device->write(bytes.constData() + done, bytes.size() - done);
    if (written <= 0) return d->Fail(QStringLiteral("exportTo: %1").arg(device->errorString()));
    done += written;
  }
  return d->Succeed();
}
