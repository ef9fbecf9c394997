// SPDX-License-Identifier: MIT
// QuindleWidget's export: the selection or every byte as the control's hex-dump lines, a C
// array, a Python bytes literal, base64 or the raw bytes, into memory or onto a device in pieces.
#include "QuindleQt/QuindleWidgetPrivate.h"

#include <QIODevice>

#include <algorithm>
#include <cstdio>

using namespace quindle;
using namespace quindle::widget;

namespace {

constexpr int PerLine = 12;

// The bytes each piece of a streamed export covers: a multiple of 3, so that base64 pieces join
// without padding.
constexpr qsizetype kPieceBytes = qsizetype{3} << 20;
// The text a streamed hex dump writes at a time.
constexpr size_t kDumpPieceChars = size_t{16} << 20;

// The C array's elements for bytes[0..count), which stand at `at` of `total`: each as 0xNN, after
// a line's indent or a separator.
void CArrayElements(QByteArray& out, const char* bytes, qsizetype count, qsizetype at, qsizetype total) {
  char hex[8];
  for (qsizetype k = 0; k < count; ++k) {
    const qsizetype i = at + k;
    if (i % PerLine == 0) out += "    ";
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(bytes[k]));
    out += hex;
    if (i + 1 < total) out += (i % PerLine == PerLine - 1) ? ",\n" : ", ";
  }
}

QByteArray CArrayHead(qsizetype total) { return "const unsigned char data[" + QByteArray::number(total) + "] = {\n"; }
QByteArray CArrayTail(qsizetype total) { return total > 0 ? "\n};\n" : "};\n"; }

QByteArray CArray(const QByteArray& bytes) {
  QByteArray out = CArrayHead(bytes.size());
  CArrayElements(out, bytes.constData(), bytes.size(), 0, bytes.size());
  return out + CArrayTail(bytes.size());
}

// Printable ASCII stays itself (the quote and the backslash escaped), every other byte \xNN.
void PythonElements(QByteArray& out, const char* bytes, qsizetype count) {
  char hex[8];
  for (qsizetype k = 0; k < count; ++k) {
    const char ch = bytes[k];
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
}

QByteArray PythonBytes(const QByteArray& bytes) {
  QByteArray out = "b'";
  PythonElements(out, bytes.constData(), bytes.size());
  return out + "'\n";
}

// Writes all of text to the device; false when the device takes nothing more.
bool WriteAll(QIODevice& device, const char* text, qint64 size) {
  for (qint64 done = 0; done < size;) {
    const qint64 written = device.write(text + done, size - done);
    if (written <= 0) return false;
    done += written;
  }
  return true;
}

// A non-dump format written piece by piece: the head, each piece of the bytes in the format,
// the tail. The pieces give the bytes exportBytes gives for the whole.
bool StreamBytes(QIODevice& device, QuindleExportFormat format, const char* bytes, qsizetype total) {
  using F = QuindleExportFormat;
  const auto write = [&](const QByteArray& text) { return WriteAll(device, text.constData(), text.size()); };
  QByteArray head, tail;
  if (format == F::CArray) head = CArrayHead(total), tail = CArrayTail(total);
  if (format == F::PythonBytes) head = "b'", tail = "'\n";
  if (format == F::Base64) tail = "\n";
  if (!write(head)) return false;
  QByteArray piece;
  for (qsizetype at = 0; at < total; at += kPieceBytes) {
    const qsizetype count = std::min(kPieceBytes, total - at);
    const char* from = bytes + at;
    if (format == F::Raw) {
      if (!WriteAll(device, from, count)) return false;
      continue;
    }
    piece.clear();
    if (format == F::CArray) CArrayElements(piece, from, count, at, total);
    if (format == F::PythonBytes) PythonElements(piece, from, count);
    if (format == F::Base64) piece = QByteArray::fromRawData(from, count).toBase64();
    if (!write(piece)) return false;
  }
  return write(tail);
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
  TQuindle& c = *d->Control;
  const bool selection = selectionOnly && c.GetSelLength() > 0;
  // The export goes out in pieces as it is made, so that a large one never stands whole in memory.
  bool written = true;
  if (format == ExportFormat::HexDump || format == ExportFormat::HexDumpNoAddress) {
    written = c.WriteEditorText([device](const char* text, size_t size) {
      return WriteAll(*device, text, static_cast<qint64>(size));
    }, format == ExportFormat::HexDump, selection, kDumpPieceChars);
  } else {
    const char* bytes = static_cast<const char*>(c.GetDataAddr());
    written = StreamBytes(*device, format, selection ? bytes + c.GetSelStart() : bytes,
                          selection ? c.GetSelLength() : c.GetDataSize());
  }
  if (!written) return d->Fail(QStringLiteral("exportTo: %1").arg(device->errorString()));
  return d->Succeed();
}
