// SPDX-License-Identifier: MIT
// The system clipboard on the Qt backend: what the layer writes between its open and close is
// collected and handed to Qt as one piece; text formats travel as text (every character, zeros
// included) and the 8-bit text's bytes as application/octet-stream, formats registered by name
// under a MIME type of their own.
#include "host/qt/QtBackendImpl.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quindle::host {

using qtbackend::QStringOfUtf16;
using qtbackend::Utf16OfQString;

std::string ClipboardMimeType(const std::string& formatName) {
  return "application/x-qt-windows-mime;value=\"" + formatName + "\"";
}

namespace {

const QString kTextMime = QStringLiteral("text/plain");
const QString kOctetMime = QStringLiteral("application/octet-stream");

// The clipboard's content as written: the text forms are kept as they came and turned into what
// a program asks for only when it asks, so that a large copy is not converted up front into
// forms nobody reads.
class TClipboardMime : public QMimeData {
 public:
  // The 8-bit text, its terminator already gone.
  void SetAnsi(QByteArray bytes) { FAnsi = std::move(bytes); }
  // UTF-16 text, its terminator already gone; it takes precedence over the 8-bit text's own.
  void SetUnicode(QByteArray utf16) { FUnicode = std::move(utf16); }
  bool HasUnicode() const { return !FUnicode.isNull(); }

  QStringList formats() const override {
    QStringList all = QMimeData::formats();
    if (!FAnsi.isNull() || HasUnicode()) {
      all.removeAll(kTextMime);
      all.prepend(kTextMime);
    }
    if (!FAnsi.isNull()) {
      all.removeAll(kOctetMime);
      all.append(kOctetMime);
    }
    return all;
  }
  bool hasFormat(const QString& mime) const override { return formats().contains(mime); }

 protected:
  QVariant retrieveData(const QString& mime, QMetaType type) const override {
    if (mime == kTextMime && (HasUnicode() || !FAnsi.isNull())) return Text();
    if (mime == kOctetMime && !FAnsi.isNull()) return FAnsi;
    return QMimeData::retrieveData(mime, type);
  }

 private:
  QString Text() const {
    if (HasUnicode())
      return QString(reinterpret_cast<const QChar*>(FUnicode.constData()), FUnicode.size() / 2);
    return QStringOfUtf16(AnsiToUnicode(std::string_view(FAnsi.constData(), static_cast<size_t>(FAnsi.size()))));
  }

  QByteArray FAnsi, FUnicode;
};

// The bytes without one terminating zero of `width` bytes, when they end in one.
QByteArray WithoutTerminator(const std::string& bytes, size_t width) {
  size_t size = bytes.size() - bytes.size() % width;
  if (size >= width && bytes.compare(size - width, width, std::string(width, '\0')) == 0) size -= width;
  return QByteArray(bytes.data(), static_cast<qsizetype>(size));
}

}  // namespace

const QMimeData* TQtBackend::Impl::ClipboardView() const {
  if (ClipboardDraft) return ClipboardDraft.get();
  return QGuiApplication::clipboard()->mimeData();
}

void TQtBackend::Impl::CommitClipboard() {
  if (!ClipboardDraft) return;
  QGuiApplication::clipboard()->setMimeData(ClipboardDraft.release());
}

bool TQtBackend::ClipboardOpen() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  ++FImpl->ClipboardOpens;
  return true;
}

void TQtBackend::ClipboardClose() {
  if (FImpl->ClipboardOpens == 0) return;
  if (--FImpl->ClipboardOpens == 0) FImpl->CommitClipboard();
}

void TQtBackend::ClipboardEmpty() { FImpl->ClipboardDraft = std::make_unique<TClipboardMime>(); }

bool TQtBackend::ClipboardSet(UINT format, const std::string& name, const std::string& bytes) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  if (!FImpl->ClipboardDraft) {
    // A write without emptying adds to what is there.
    FImpl->ClipboardDraft = std::make_unique<TClipboardMime>();
    if (const QMimeData* current = QGuiApplication::clipboard()->mimeData())
      for (const QString& f : current->formats()) FImpl->ClipboardDraft->setData(f, current->data(f));
  }
  auto* draft = static_cast<TClipboardMime*>(FImpl->ClipboardDraft.get());
  // Other programs get the text as text/plain with every character the layer wrote, a zero
  // byte included (the layer ends its text forms with one terminator, which goes); the 8-bit
  // form's bytes also travel as they are, as application/octet-stream. A Unicode form written
  // beside the 8-bit one gives the text.
  if (format == CF_UNICODETEXT) {
    draft->SetUnicode(WithoutTerminator(bytes, 2));
  } else if (format == CF_TEXT) {
    draft->SetAnsi(WithoutTerminator(bytes, 1));
  } else {
    const std::string formatName = name.empty() ? GetClipboardFormatName(format) : name;
    if (formatName.empty()) return false;
    draft->setData(QString::fromStdString(ClipboardMimeType(formatName)), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  }
  if (FImpl->ClipboardOpens == 0) FImpl->CommitClipboard();
  return true;
}

bool TQtBackend::ClipboardHas(UINT format, const std::string& name) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  const QMimeData* m = FImpl->ClipboardView();
  if (!m) return false;
  if (format == CF_TEXT || format == CF_UNICODETEXT) return m->hasText();
  const std::string formatName = name.empty() ? GetClipboardFormatName(format) : name;
  return !formatName.empty() && m->hasFormat(QString::fromStdString(ClipboardMimeType(formatName)));
}

std::optional<std::string> TQtBackend::ClipboardGet(UINT format, const std::string& name) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
  const QMimeData* m = FImpl->ClipboardView();
  if (!m) return std::nullopt;
  if (format == CF_TEXT || format == CF_UNICODETEXT) {
    if (!m->hasText()) return std::nullopt;
    QString text = m->text();
    if (const qsizetype end = text.indexOf(QChar(0)); end >= 0) text.truncate(end);
    // With the terminating zero, as the system hands text formats out.
    if (format == CF_TEXT) return UnicodeToAnsi(Utf16OfQString(text)) + '\0';
    return std::string(reinterpret_cast<const char*>(text.utf16()), static_cast<size_t>(text.size()) * 2) + std::string(2, '\0');
  }
  const std::string formatName = name.empty() ? GetClipboardFormatName(format) : name;
  const QString mime = QString::fromStdString(ClipboardMimeType(formatName));
  if (formatName.empty() || !m->hasFormat(mime)) return std::nullopt;
  const QByteArray data = m->data(mime);
  return std::string(data.constData(), static_cast<size_t>(data.size()));
}

}  // namespace quindle::host
