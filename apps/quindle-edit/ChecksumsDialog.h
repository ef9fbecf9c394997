// SPDX-License-Identifier: MIT
// Tools > Checksums: every checksum and hash of the document or of the selection, each copyable;
// a large document is hashed on a worker thread with a progress bar and Cancel.
#pragma once

#include <QByteArray>
#include <QDialog>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QThread;
class QTreeWidget;
class TEditorWindow;

class TChecksumsDialog : public QDialog {
 public:
  explicit TChecksumsDialog(TEditorWindow& window);
  ~TChecksumsDialog() override;
  // Hashes the chosen bytes again: at once when they are few, else on the worker.
  void Compute();
  // Whether the worker is running.
  bool Busy() const { return FThread != nullptr; }
  // Data larger than this is hashed on the worker thread.
  static constexpr qint64 BackgroundThreshold = 4 << 20;
  // The bytes fed to the hashers at a time.
  static constexpr qint64 SpanSize = 1 << 20;

 private:
  void StopWorker();
  void ShowDigests(const std::vector<std::string>& digests);
  void ShowPending(const QString& text);

  TEditorWindow& FWindow;
  QRadioButton* FDocument;
  QRadioButton* FSelection;
  QTreeWidget* FList;
  QProgressBar* FProgress;
  QPushButton* FCancel;
  QLabel* FState;
  QThread* FThread = nullptr;
  // Whether the data changed after the digests shown were computed.
  bool FStale = false;
  std::shared_ptr<std::atomic<bool>> FCancelled;
};

// Opens the dialog on the window's current document (one dialog, raised again when open).
void ShowChecksums(TEditorWindow& window);
void InstallChecksums(TEditorWindow& window);
