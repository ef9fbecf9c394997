// SPDX-License-Identifier: MIT
// The system clipboard on the Qt backend: what the layer writes between its open and close is
// collected and handed to Qt as one piece; text formats travel as text, formats registered by
// name under a MIME type of their own.
#include "host/qt/QtBackendImpl.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quindle::host {

using qtbackend::QStringOfUtf16;
using qtbackend::Utf16OfQString;

std::string ClipboardMimeType(const std::string& formatName) {
  return "application/x-qt-windows-mime;value=\"" + formatName + "\"";
}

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

void TQtBackend::ClipboardEmpty() { FImpl->ClipboardDraft = std::make_unique<QMimeData>(); }

bool TQtBackend::ClipboardSet(UINT format, const std::string& name, const std::string& bytes) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  if (!FImpl->ClipboardDraft) {
    // A write without emptying adds to what is there.
    FImpl->ClipboardDraft = std::make_unique<QMimeData>();
    if (const QMimeData* current = QGuiApplication::clipboard()->mimeData())
      for (const QString& f : current->formats()) FImpl->ClipboardDraft->setData(f, current->data(f));
  }
  QMimeData& draft = *FImpl->ClipboardDraft;
  // Text formats end at their first zero, as the system's text formats do; other programs get
  // the text as text/plain. The 8-bit form travels as Unicode text; a Unicode form written
  // beside it takes precedence.
  if (format == CF_UNICODETEXT) {
    QString text(reinterpret_cast<const QChar*>(bytes.data()), static_cast<qsizetype>(bytes.size() / 2));
    if (const qsizetype end = text.indexOf(QChar(0)); end >= 0) text.truncate(end);
    draft.setText(text);
  } else if (format == CF_TEXT) {
    if (!draft.hasText()) draft.setText(QStringOfUtf16(AnsiToUnicode(std::string_view(bytes).substr(0, bytes.find('\0')))));
  } else {
    const std::string formatName = name.empty() ? GetClipboardFormatName(format) : name;
    if (formatName.empty()) return false;
    draft.setData(QString::fromStdString(ClipboardMimeType(formatName)), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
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
