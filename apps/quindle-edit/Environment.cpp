// SPDX-License-Identifier: MIT
// The runtime directory and the message filter of quindle-edit.
#include "Environment.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// A directory that only this user may enter: the one Qt itself expects of a runtime directory.
bool IsPrivateDirectory(const QByteArray& path) {
  struct stat st {};
  return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 0777) == 0700;
}

QtMessageHandler PreviousHandler = nullptr;

// Lines that say nothing a user could act on.
bool IsHarmless(const QString& message) {
  // The offscreen platform (--screenshot) has no window manager to hand size hints to.
  return message.contains(QLatin1String("propagateSizeHints"));
}

void FilterMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg && IsHarmless(message)) return;
  if (PreviousHandler != nullptr) PreviousHandler(type, context, message);
}

}  // namespace

void PrepareRuntimeDirectory() {
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
  // One fixed directory per user, made private; one that someone else made or opened up is not
  // taken, and a fresh one is made instead.
  QByteArray path = QFile::encodeName(QDir::tempPath()) + "/quindle-edit-runtime-" + QByteArray::number(::geteuid());
  ::mkdir(path.constData(), 0700);
  if (!IsPrivateDirectory(path)) {
    QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/quindle-edit-runtime-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;  // Qt falls back on its own and says so
    path = pattern;
  }
  qputenv("XDG_RUNTIME_DIR", path);
}

void InstallMessageFilter() { PreviousHandler = qInstallMessageHandler(FilterMessage); }
