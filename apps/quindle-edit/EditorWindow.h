// The main window of quindle-edit: the control in a QuindleWidget, the menus over its
// programming interface, the status bar, and the file handling that loses nothing.
#pragma once

#include "FindDialog.h"

#include <QMainWindow>

#include <functional>
#include <optional>

class QActionGroup;
class QLabel;
class QuindleWidget;

class TEditorWindow : public QMainWindow {
 public:
  TEditorWindow();

  quindle::TCustomQuindle& Control() const;
  QuindleWidget* Editor() const { return FEditor; }
  // Loads a file; on failure keeps what was shown and tells the user in a message box, or,
  // given error, puts the message there instead. True on success.
  bool OpenFile(const QString& fileName, QString* error = nullptr);
  bool SaveFile(const QString& fileName);
  // Gives the control the keyboard focus.
  void FocusEditor();
  // Shows a message box once the current input has been handled.
  void ShowErrorLater(const QString& message);
  // Asks whether unsaved changes may go (saving them if the user says so); true to go on.
  bool MayDiscard();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  // The command as a menu action that shows a failure in a message box.
  std::function<void()> Guarded(std::function<void()> command);
  void Open();
  bool Save();
  bool SaveAs();
  void ExportToFile();
  void ExportToClipboard();
  // The hex dump as the export options ask for it, one line per row.
  quindle::AnsiString ExportLines();
  void Find();
  void FindNext();
  void ChooseFont();
  void SetCodePage(int codePage);
  void GoToOffset();
  void UpdateStatus();
  void UpdateTitle();
  void TakeFileName(const QString& fileName);
  void ShowError(const QString& message);

  QuindleWidget* FEditor;
  QString FFileName;
  std::optional<TSearchRequest> FLastSearch;
  QLabel* FOffsetLabel;
  QLabel* FSelectionLabel;
  QLabel* FSizeLabel;
  QLabel* FModifiedLabel;
  QActionGroup* FStyles = nullptr;
  QActionGroup* FCodePages = nullptr;
  QAction* FExportAddresses = nullptr;
  QAction* FExportSelection = nullptr;
};
