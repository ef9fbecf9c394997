// SPDX-License-Identifier: MIT
// The main window of quindle-edit: the control in a QuindleWidget, the menus over its
// programming interface, the status bar, and the file handling that loses nothing.
#pragma once

#include "BackgroundFile.h"
#include "FileState.h"
#include "FindDialog.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QActionGroup;
class QLabel;
class QuindleWidget;
class QFileSystemWatcher;
class QPushButton;

class TEditorWindow : public QMainWindow {
 public:
  TEditorWindow();
  // Leaves the widget's signals before the window's parts go.
  ~TEditorWindow() override;

  quindle::TCustomQuindle& Control() const;
  QuindleWidget* Editor() const { return FEditor; }
  // Loads a file (standard input as /dev/stdin, a pipe or a FIFO read to its end); on failure
  // keeps what was shown and tells the user in a message box, or, given error, puts the message
  // there instead. True on success. forceReadOnly opens even a writable file read-only.
  bool OpenFile(const QString& fileName, QString* error = nullptr, bool forceReadOnly = false);
  // An open begun before there is a window: the file's stamp as its read began and, for a large
  // file, the read itself, which then goes on while the window is built.
  struct TOpenAhead {
    QString FileName;
    std::optional<TFileStamp> Stamp;
    std::unique_ptr<TReadAhead> Read;
  };
  static TOpenAhead StartOpen(const QString& fileName);
  // OpenFile that finishes an open begun with StartOpen.
  bool OpenFile(TOpenAhead ahead, QString* error = nullptr, bool forceReadOnly = false);
  bool SaveFile(const QString& fileName);
  // Gives the control the keyboard focus.
  void FocusEditor();
  // Shows a message box once the current input has been handled.
  void ShowErrorLater(const QString& message);
  // The document has no bytes.
  bool IsEmptyDocument() const;
  bool IsModified() const;
  // Asks whether unsaved changes may go (saving them if the user says so); true to go on.
  bool MayDiscard();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  // The command as a menu action that shows a failure in a message box.
  std::function<void()> Guarded(std::function<void()> command);

  // ---- files (EditorFiles.cpp)
  void NewDocument();
  void Open();
  void Reload();
  // Reads the file again, keeping the caret's offset where it still lies in the data.
  void ReloadFromDisk();
  // Watches the document's file for changes by other programs, and answers one.
  void WatchFile();
  void DiskChanged(const QString& path);
  void HideDiskNotice();
  bool Save();
  bool SaveAs();
  // Asks before a save over a file that changed or vanished on the disk since it was read or
  // written here; true when the save may go on.
  bool MayOverwrite(const QString& fileName);
  // Writes the document's bytes, none for an empty document; false when the user cancelled.
  bool WriteDocument(const QString& fileName);
  // The window now shows this content, as it is on the disk when fileName is not empty.
  void TakeDocument(const QString& fileName, const QString& shownName, bool readOnly);
  void SetReadOnly(bool readOnly);

  void ExportToFile();
  void ExportToClipboard();
  // The hex dump as the export options ask for it, one line per row.
  quindle::AnsiString ExportLines();

  // ---- editing (EditorEdit.cpp)
  void Cut();
  void Paste();
  void CopyAsHex();
  void PasteHex();
  void PasteOver();
  // After any change: the modified mark follows the history back to the saved state.
  void TrackHistory();
  // Undo (or Redo), then the modified mark as the history now stands: the control marks the data
  // modified once the step is done, after it has reported the change.
  void StepHistory(bool undo);

  // ---- search (EditorSearch.cpp)
  void Find();
  void FindAgain(quindle::TSearchDirection direction);
  // Runs the last search from an offset; selects and shows the hit or says in the status bar
  // that there is none.
  void SearchFrom(int32_t from, quindle::TSearchDirection direction);
  void ShowHit(const quindle::TSearchHit& hit);

  void ChooseFont();
  void SetCodePage(int codePage);
  void GoToOffset();
  void UpdateStatus();
  void UpdateTitle();
  void ShowError(const QString& message);

  QuindleWidget* FEditor;
  QString FFileName;   // where Save writes; empty for a new document or one read from a stream
  QString FShownName;  // what the title calls the document
  std::optional<TFileStamp> FStamp;  // the file as it was at the open or the last save
  QFileSystemWatcher* FWatcher = nullptr;
  bool FWritingFile = false;  // a save of this window's is writing the file
  // The notice of a change on the disk, and its button that reloads.
  QLabel* FDiskNotice;
  QPushButton* FDiskReload;
  bool FReadOnly = false;
  uint64_t FSavedPosition = 0;                 // the history position of the bytes on the disk
  std::optional<TSearchRequest> FLastSearch;
  quindle::TSearchRange FSearchRange;          // the range of the last search from the dialog
  QLabel* FOffsetLabel;
  QLabel* FSelectionLabel;
  QLabel* FSizeLabel;
  QLabel* FModifiedLabel;
  QLabel* FReadOnlyLabel;
  QActionGroup* FStyles = nullptr;
  QActionGroup* FCodePages = nullptr;
  QAction* FExportAddresses = nullptr;
  QAction* FExportSelection = nullptr;
  QAction* FSaveAction = nullptr;
  QAction* FReloadAction = nullptr;
  QAction* FReadOnlyAction = nullptr;
};
