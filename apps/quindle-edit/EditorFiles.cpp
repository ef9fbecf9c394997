// SPDX-License-Identifier: MIT
// The editor's files: New, Open, Reload, Save and Save As; a document from standard input, a
// pipe or a FIFO; read-only files; the empty document that writes no byte; and the question
// before a save over a file that changed on the disk.
#include "EditorWindow.h"

#include "BackgroundFile.h"
#include "EditorFeatures.h"

#include "host/FileReplace.h"
#include "QuindleQt/QuindleWidget.h"

#include <QFileDialog>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>

#include <cerrno>
#include <cstring>
#include <string>

using namespace quindle;

namespace {

std::string LocalName(const QString& fileName) { return QFile::encodeName(fileName).toStdString(); }

QString ShownNameOf(const QString& fileName) {
  if (fileName == QLatin1String("/dev/stdin")) return QObject::tr("standard input");
  return QFileInfo(fileName).fileName();
}

}  // namespace

void TEditorWindow::NewDocument() {
  Control().LoadFromBuffer(nullptr, 0);
  FStamp.reset();
  TakeDocument(QString(), QString(), false);
}

TEditorWindow::TOpenAhead TEditorWindow::StartOpen(const QString& argument) {
  TOpenAhead ahead;
  ahead.FileName = argument;
  const QString fileName = SourceFileName(argument);
  // Taken before the read: a change while it runs then counts as a change since the open.
  ahead.Stamp = StampOf(fileName);
  ahead.Read = StartReadAhead(LocalName(fileName));
  return ahead;
}

bool TEditorWindow::OpenFile(const QString& argument, QString* error, bool forceReadOnly) {
  return OpenFile(StartOpen(argument), error, forceReadOnly);
}

bool TEditorWindow::OpenFile(TOpenAhead ahead, QString* error, bool forceReadOnly) {
  const QString& argument = ahead.FileName;
  const QString fileName = SourceFileName(argument);
  const std::optional<TFileStamp>& stamp = ahead.Stamp;
  const bool stream = IsStreamSource(fileName);
  // The load and the window's taking of the document repaint the control once, at the end.
  std::optional<TQuindleUpdateLock> oneRepaint(std::in_place, Control());
  try {
    // The control reads the file into its own buffer, a stream to its end: one copy, and the old
    // data stays shown when reading fails. A large file is read behind a progress dialog.
    const TBackground background = LoadInBackground(this, Control(), LocalName(fileName), std::move(ahead.Read));
    if (background == TBackground::Cancelled) {
      if (error != nullptr) *error = tr("Opening %1 was cancelled").arg(argument);
      return false;
    }
    if (background == TBackground::NotNeeded) Control().LoadFromFile(LocalName(fileName));
  } catch (const std::exception& e) {
    oneRepaint.reset();
    const QString what = argument == QLatin1String("-") ? tr("standard input") : argument;
    const QString message = tr("Cannot open %1:\n%2").arg(what, QString::fromLocal8Bit(e.what()));
    if (error == nullptr)
      ShowError(message);
    else
      *error = message;
    return false;
  }
  FStamp = stream ? std::nullopt : stamp;
  // A stream cannot be written back; Save asks for a file.
  TakeDocument(stream ? QString() : fileName, ShownNameOf(fileName), forceReadOnly || (!stream && IsReadOnlyFile(fileName)));
  return true;
}

void TEditorWindow::TakeDocument(const QString& fileName, const QString& shownName, bool readOnly) {
  FSavedPosition = Control().HistoryPosition();
  Control().ClearModified();
  FFileName = fileName;
  FShownName = shownName;
  SetReadOnly(readOnly);
  HideDiskNotice();
  WatchFile();
  NoteFileTaken(*this, fileName);
}

// The document's file is watched, so that a change by another program is offered for reload
// when it happens; a save of this window's own leaves the stamp it took, and so no question.
void TEditorWindow::WatchFile() {
  if (FWatcher == nullptr) {
    FWatcher = new QFileSystemWatcher(this);
    connect(FWatcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) { DiskChanged(path); });
  }
  if (!FWatcher->files().isEmpty()) FWatcher->removePaths(FWatcher->files());
  if (!FFileName.isEmpty() && FStamp) FWatcher->addPath(FFileName);
}

// The question waits in the status bar instead of a message box, so that typing and the
// window's own dialogs go on undisturbed: the notice says what changed, and its button reloads.
void TEditorWindow::DiskChanged(const QString& path) {
  if (path != FFileName || !FStamp || FWritingFile) return;
  // A file replaced by a rename leaves the watch; its new self is watched again.
  const std::optional<TFileStamp> now = StampOf(path);
  if (now && !FWatcher->files().contains(path)) FWatcher->addPath(path);
  const QString change = DescribeChange(FShownName, *FStamp, now);
  if (change.isEmpty()) return;
  FDiskNotice->setText(change);
  FDiskNotice->show();
  FDiskReload->setVisible(now.has_value());
}

void TEditorWindow::HideDiskNotice() {
  FDiskNotice->hide();
  FDiskReload->hide();
}

void TEditorWindow::SetReadOnly(bool readOnly) {
  FReadOnly = readOnly;
  TCustomQuindle& c = Control();
  const TQuindleOptions editing = OptionBit(hoEditing);
  c.SetOptions(readOnly ? (c.GetOptions() & ~editing) : (c.GetOptions() | editing));
  UpdateStatus();
  UpdateTitle();
}

bool TEditorWindow::WriteDocument(const QString& fileName) {
  // The writes of this save are no change by another program.
  FWritingFile = true;
  const auto done = qScopeGuard([this] { FWritingFile = false; });
  if (IsEmptyDocument()) {
    ReplaceFileContent(LocalName(fileName), nullptr, 0);
    return true;
  }
  // Large data is written behind a progress dialog.
  const TBackground background = SaveInBackground(this, Control(), LocalName(fileName));
  if (background == TBackground::NotNeeded) Control().SaveToFile(LocalName(fileName));
  return background != TBackground::Cancelled;
}

bool TEditorWindow::MayOverwrite(const QString& fileName) {
  if (!FStamp) return true;
  const std::optional<TFileStamp> now = StampOf(fileName);
  const QString change = DescribeChange(FShownName, *FStamp, now);
  if (change.isEmpty()) return true;
  const QString question = now ? tr("%1\nOverwrite it with this document?").arg(change) : tr("%1\nSave it again?").arg(change);
  return QMessageBox::question(this, tr("quindle-edit"), question, QMessageBox::Save | QMessageBox::Cancel,
                               QMessageBox::Cancel) == QMessageBox::Save;
}

bool TEditorWindow::SaveFile(const QString& fileName) {
  const bool sameFile = !FFileName.isEmpty() && fileName == FFileName;
  if (sameFile && !MayOverwrite(fileName)) return false;
  try {
    if (!WriteDocument(fileName)) return false;
  } catch (const std::exception& e) {
    ShowError(tr("Cannot save %1:\n%2").arg(fileName, QString::fromLocal8Bit(e.what())));
    return false;
  }
  // A file that was replaced or deleted meanwhile comes back with the mode it was opened with.
  if (sameFile && FStamp && !RestoreMode(fileName, *FStamp)) {
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    ShowError(tr("Saved %1, but could not give it back its permissions:\n%2").arg(fileName, reason));
  }
  FStamp = StampOf(fileName);
  TakeDocument(fileName, ShownNameOf(fileName), false);
  return true;
}

void TEditorWindow::Open() {
  if (!MayDiscard()) return;
  const QString name = QFileDialog::getOpenFileName(this, tr("Open"), QFileInfo(FFileName).path());
  if (!name.isEmpty()) OpenFile(name);
}

void TEditorWindow::Reload() {
  if (FFileName.isEmpty()) return;
  if (IsModified() &&
      QMessageBox::question(this, tr("quindle-edit"), tr("Discard the changes and reload %1 from the disk?").arg(FShownName),
                            QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Discard)
    return;
  ReloadFromDisk();
}

void TEditorWindow::ReloadFromDisk() {
  const int32_t offset = Control().GetOffset();
  if (!OpenFile(FFileName, nullptr, FReadOnly)) return;
  if (offset < Control().GetDataSize()) Control().SetOffset(offset);
  statusBar()->showMessage(tr("Reloaded %1.").arg(FShownName), 5000);
}

// A read-only document says why Save does not write its file, and offers Save As.
bool TEditorWindow::Save() {
  if (FFileName.isEmpty()) return SaveAs();
  if (!FReadOnly) return SaveFile(FFileName);
  QMessageBox box(QMessageBox::Information, tr("quindle-edit"),
                  tr("\"%1\" is open read-only, so Save does not write it. Save the bytes under another name?").arg(FShownName),
                  QMessageBox::Cancel, this);
  QPushButton* saveAs = box.addButton(tr("Save &As..."), QMessageBox::AcceptRole);
  box.setDefaultButton(saveAs);
  box.exec();
  return box.clickedButton() == saveAs && SaveAs();
}

bool TEditorWindow::SaveAs() {
  const QString name = QFileDialog::getSaveFileName(this, tr("Save As"), FFileName);
  if (name.isEmpty()) return false;
  return SaveFile(name);
}
