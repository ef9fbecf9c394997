// SPDX-License-Identifier: MIT
// The editor window: menus, status bar, files, export, search, view and navigation, each
// reaching the control through its programming interface.
#include "EditorWindow.h"

#include "EditorFeatures.h"

#include "host/Classes.h"
#include "host/Clipbrd.h"
#include "host/CodePage.h"
#include "host/Dialogs.h"
#include "host/FileReplace.h"
#include "QuindleQt/QuindleWidget.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

using namespace quindle;

namespace {

std::string LocalName(const QString& fileName) { return QFile::encodeName(fileName).toStdString(); }

// Pads to at least eight digits. toUpper also raises the x of the prefix, which the replace puts
// back: 31 becomes 0x0000001f, then 0X0000001F, then 0x0000001F.
QString Hex(int64_t value) { return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0')).toUpper().replace("0X", "0x"); }

struct TCodePageItem {
  const char* Label;
  int CodePage;
};
// The labels are translated only when BuildMenus passes them to tr. The number travels as the
// action's data and is compared with SystemCodePage() whenever the View menu opens.
constexpr TCodePageItem CodePageItems[] = {
    {"Windows-&1252 (Western)", CP_WINDOWS_1252},
    {"&Latin-1 (ISO 8859-1)", CP_LATIN1},
    {"&Shift_JIS (Japanese)", CP_SHIFT_JIS},
    {"&GBK (Simplified Chinese)", CP_GBK},
};

}  // namespace

// The order matters. FEditor comes first because Control() dereferences it. The labels and the
// menu actions must exist before NewDocument, whose path through TakeDocument and SetReadOnly ends
// in UpdateStatus and writes to them. The features go in after BuildMenus, since they look up its
// menus and actions by their text.
TEditorWindow::TEditorWindow() {
  FEditor = new QuindleWidget(this);
  setCentralWidget(FEditor);
  // The largest history the control keeps; its own default holds about five typed bytes.
  Control().SetUndoLimit(100);
  // Whole words only would miss most byte patterns; the control's own default stays for others.
  Control().TextSearchOptions.WholeWord = false;
  FOffsetLabel = new QLabel;
  FSelectionLabel = new QLabel;
  FSizeLabel = new QLabel;
  FModifiedLabel = new QLabel;
  FReadOnlyLabel = new QLabel;
  FDiskNotice = new QLabel;
  FDiskNotice->setObjectName("diskNotice");
  FDiskReload = new QPushButton(tr("Reload"));
  FDiskReload->setObjectName("diskReload");
  FDiskReload->setFocusPolicy(Qt::NoFocus);  // the keys stay with the bytes
  // Goes through Reload rather than ReloadFromDisk, so unsaved changes are asked about first.
  connect(FDiskReload, &QPushButton::clicked, this, [this] { Reload(); });
  statusBar()->addWidget(FOffsetLabel);
  statusBar()->addWidget(FSelectionLabel);
  statusBar()->addPermanentWidget(FDiskNotice);
  statusBar()->addPermanentWidget(FDiskReload);
  statusBar()->addPermanentWidget(FReadOnlyLabel);
  statusBar()->addPermanentWidget(FSizeLabel);
  statusBar()->addPermanentWidget(FModifiedLabel);
  // An empty document is empty and typing behind the last byte appends, as the widget has it; the
  // selections, paste and the arrows keep the control's own rules for now.
  FEditor->setExclusiveSelection(false);
  FEditor->setPasteOverwrites(false);
  FEditor->setDoubleClickSelects(false);
  FEditor->setArrowsStepBytes(false);
  BuildMenus();
  InstallEditorFeatures(*this);
  // TrackHistory runs first: it clears the modified mark when the history is back at the saved
  // position, and the status bar and title then read the settled state.
  connect(FEditor, &QuindleWidget::dataChanged, this, [this] {
    TrackHistory();
    UpdateStatus();
    UpdateTitle();
  });
  connect(FEditor, &QuindleWidget::selectionChanged, this, [this] { UpdateStatus(); });
  connect(FEditor, &QuindleWidget::cursorPositionChanged, this, [this] { UpdateStatus(); });
  connect(FEditor, &QuindleWidget::overwriteModeChanged, this, [this] { UpdateStatus(); });
  connect(FEditor, &QuindleWidget::modificationChanged, this, [this] {
    UpdateStatus();
    UpdateTitle();
  });
  // Gives the window its first document: records the history position that counts as saved, clears
  // the modified mark, hides the disk notice and fills in the status bar and title.
  NewDocument();
}

// The widget outlives this class's part of the window (Qt deletes the children later) and may
// still report a change as it goes.
TEditorWindow::~TEditorWindow() { FEditor->disconnect(this); }

TCustomQuindle& TEditorWindow::Control() const { return *FEditor->control(); }

void TEditorWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(tr("&New"), QKeySequence::New, this, [this] {
    if (MayDiscard()) NewDocument();
  });
  file->addAction(tr("&Open..."), QKeySequence::Open, this, [this] { Open(); });
  FReloadAction = file->addAction(tr("&Reload"), QKeySequence(Qt::Key_F5), this, [this] { Reload(); });
  FSaveAction = file->addAction(tr("&Save"), QKeySequence::Save, this, [this] { Save(); });
  file->addAction(tr("Save &As..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this, [this] { SaveAs(); });
  // The handler receives the new check state. UpdateStatus later calls setChecked on this action,
  // which emits toggled but not triggered, so SetReadOnly is not entered again.
  FReadOnlyAction = file->addAction(tr("Read-Onl&y"), this, [this](bool on) { SetReadOnly(on); });
  FReadOnlyAction->setCheckable(true);
  file->addSeparator();
  QMenu* exportMenu = file->addMenu(tr("&Export Hex Dump"));
  exportMenu->addAction(tr("To &File..."), this, [this] { ExportToFile(); });
  exportMenu->addAction(tr("To &Clipboard"), this, [this] { ExportToClipboard(); });
  exportMenu->addSeparator();
  // This entry and Selected Rows Only have no handler: ExportLines reads their check marks at the
  // moment of an export, for the file and the clipboard alike.
  FExportAddresses = exportMenu->addAction(tr("With &Addresses"));
  FExportAddresses->setCheckable(true);
  FExportAddresses->setChecked(true);
  FExportSelection = exportMenu->addAction(tr("&Selected Rows Only"));
  FExportSelection->setCheckable(true);
  file->addSeparator();
  // Ctrl+Q alone belongs to the control's bookmark commands.
  file->addAction(tr("E&xit"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q), this, [this] { close(); });

  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  QAction* undo = edit->addAction(tr("&Undo"), QKeySequence::Undo, this, Guarded([this] { StepHistory(true); }));
  QAction* redo = edit->addAction(tr("&Redo"), this, Guarded([this] { StepHistory(false); }));
  // The first sequence is the one the menu shows; the second works as well.
  redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
  edit->addSeparator();
  QAction* cut = edit->addAction(tr("Cu&t"), QKeySequence::Cut, this, Guarded([this] { Cut(); }));
  QAction* copy = edit->addAction(tr("&Copy"), QKeySequence::Copy, this, Guarded([this] {
    if (!IsEmptyDocument()) Control().CopyToClipboard();
  }));
  QAction* copyHex = edit->addAction(tr("Copy as &Hex"), this, Guarded([this] { CopyAsHex(); }));
  QAction* paste = edit->addAction(tr("&Paste"), QKeySequence::Paste, this, Guarded([this] { Paste(); }));
  QAction* pasteHex = edit->addAction(tr("Paste He&x"), this, Guarded([this] { PasteHex(); }));
  QAction* pasteOver = edit->addAction(tr("Paste &Over"), this, Guarded([this] { PasteOver(); }));
  edit->addSeparator();
  edit->addAction(tr("Select &All"), QKeySequence::SelectAll, this, Guarded([this] { Control().SelectAll(); }));
  // The shortcuts stay live; the menu only shows what would do something now.
  connect(edit, &QMenu::aboutToShow, this, [=, this] {
    // Runs each time the menu opens. The action pointers are captured by value, because the locals
    // of BuildMenus are gone by then.
    TCustomQuindle& c = Control();
    const bool editing = (c.GetOptions() & OptionBit(hoEditing)) != 0;
    const bool selected = c.GetSelLength() > 0 && !IsEmptyDocument();
    undo->setEnabled(c.CanUndo());
    redo->setEnabled(c.CanRedo());
    cut->setEnabled(editing && selected);
    copy->setEnabled(selected);
    copyHex->setEnabled(selected);
    bool canPaste = false;
    // CanPaste may throw. The entry is then greyed instead of the exception leaving a Qt slot.
    try {
      canPaste = editing && c.CanPaste();
    } catch (const std::exception&) {
    }
    for (QAction* a : {paste, pasteOver}) a->setEnabled(canPaste);
    // Depends on editing alone: whether the clipboard holds valid hex is found out by PasteHex,
    // which reports a parse error itself.
    pasteHex->setEnabled(editing);
  });
  // A disabled action ignores its shortcut too. Without this, opening the menu with nothing
  // selected would leave Ctrl+X and Ctrl+C dead after it closes, even once bytes are selected.
  connect(edit, &QMenu::aboutToHide, this, [=] {
    for (QAction* a : {undo, redo, cut, copy, copyHex, paste, pasteHex, pasteOver}) a->setEnabled(true);
  });

  QMenu* search = menuBar()->addMenu(tr("&Search"));
  search->addAction(tr("&Find..."), QKeySequence::Find, this, [this] { Find(); });
  // With no earlier search, FindAgain opens the Find dialog instead. What a search throws is
  // caught and shown in SearchFrom.
  search->addAction(tr("Find &Next"), QKeySequence::FindNext, this, [this] { FindAgain(sdForward); });
  search->addAction(tr("Find &Previous"), QKeySequence::FindPrevious, this, [this] { FindAgain(sdBackward); });

  QMenu* view = menuBar()->addMenu(tr("&View"));
  QMenu* styles = view->addMenu(tr("&Character Style"));
  // An action group is exclusive by default, so checking one style unchecks the others.
  FStyles = new QActionGroup(this);
  const std::pair<QString, TDrawCharStyle> styleItems[] = {
      {tr("&General"), dcGeneral}, {tr("&Dots for Special Bytes"), dcDotForSpec}, {tr("Double-&Byte Characters"), dcDblByteChar},
      {tr("&UTF-8"), dcUtf8}};
  for (const auto& [label, style] : styleItems) {
    // s is a copy of the style, since the array it comes from ends with BuildMenus.
    QAction* a = styles->addAction(label, this, Guarded([this, s = style] { Control().SetDrawCharStyle(s); }));
    a->setCheckable(true);
    a->setData(static_cast<int>(style));
    FStyles->addAction(a);
  }
  view->addAction(tr("&Font..."), this, [this] { ChooseFont(); });
  QMenu* codePages = view->addMenu(tr("Code &Page"));
  FCodePages = new QActionGroup(this);
  for (const TCodePageItem& item : CodePageItems) {
    QAction* a = codePages->addAction(tr(item.Label), this, [this, cp = item.CodePage] { SetCodePage(cp); });
    a->setCheckable(true);
    a->setData(item.CodePage);
    FCodePages->addAction(a);
  }
  connect(view, &QMenu::aboutToShow, this, [this] {
    // The marks are set from the live values on each opening. This also corrects them after a
    // failed SetCodePage, where the click has checked an entry although the code page did not
    // change.
    for (QAction* a : FStyles->actions()) a->setChecked(a->data().toInt() == Control().GetDrawCharStyle());
    for (QAction* a : FCodePages->actions()) a->setChecked(a->data().toInt() == SystemCodePage());
  });

  QMenu* go = menuBar()->addMenu(tr("&Go"));
  go->addAction(tr("&Offset..."), QKeySequence(Qt::CTRL | Qt::Key_G), this, [this] { GoToOffset(); });
  go->addSeparator();
  QMenu* set = go->addMenu(tr("&Set Bookmark"));
  QMenu* jump = go->addMenu(tr("&Go to Bookmark"));
  // Text behind the tab is drawn in the shortcut column without registering a key. The digit
  // replaces both %1 marks: 3 gives "Bookmark &3" with Ctrl+3 beside it.
  for (int i = 0; i <= 9; ++i) {
    // The control takes Ctrl+Shift+digit and Ctrl+digit itself; the menus only show them.
    set->addAction(tr("Bookmark &%1\tCtrl+Shift+%1").arg(i), this, Guarded([this, i] { Control().SetBookmark(i); }));
    jump->addAction(tr("Bookmark &%1\tCtrl+%1").arg(i), this, Guarded([this, i] { Control().GotoBookmark(i); }))->setData(i);
  }
  connect(jump, &QMenu::aboutToShow, this, [this, jump] {
    // The digit stored with setData says which bookmark to ask for. Nothing has to be enabled
    // again on hiding, unlike in the Edit menu, because these actions hold no shortcut of their
    // own.
    for (QAction* a : jump->actions()) a->setEnabled(Control().BookmarkExists(a->data().toInt()));
  });
}

// Wraps a command for use as a slot. The wrapper owns its copy of the command, and holds this as a
// plain pointer, so it must not be called after the window is gone. Only exceptions derived from
// std::exception are caught.
std::function<void()> TEditorWindow::Guarded(std::function<void()> command) {
  return [this, command = std::move(command)] {
    // An exception must not cross Qt's event loop; the control raises before it changes anything.
    try {
      command();
    } catch (const std::exception& e) {
      ShowError(QString::fromLocal8Bit(e.what()));
    }
  };
}

// Focus has two levels here: the Qt widget's and the control's own. The control is asked
// separately when it still does not report the focus, and only if it can take it.
void TEditorWindow::FocusEditor() {
  FEditor->setFocus(Qt::OtherFocusReason);
  if (!Control().Focused() && Control().CanFocus()) Control().SetFocus();
}

void TEditorWindow::ShowError(const QString& message) { QMessageBox::warning(this, tr("quindle-edit"), message); }

// The zero timer fires once control is back in the event loop, so the caller finishes before the
// message box opens. The text is captured by copy, and with the window as context the call is
// dropped if the window is destroyed first.
void TEditorWindow::ShowErrorLater(const QString& message) {
  QTimer::singleShot(0, this, [this, message] { ShowError(message); });
}

// True means the caller may drop the current data. Choosing Save passes on the result of Save, so
// a cancelled file dialog or a failed write returns false and New, Open or closing stops with the
// document intact.
bool TEditorWindow::MayDiscard() {
  if (!IsModified()) return true;
  const auto answer = QMessageBox::question(this, tr("quindle-edit"),
                                            tr("The data has been modified. Save the changes?"),
                                            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
  if (answer == QMessageBox::Save) return Save();
  return answer == QMessageBox::Discard;
}

void TEditorWindow::closeEvent(QCloseEvent* event) {
  if (MayDiscard())
    event->accept();
  else
    event->ignore();
}

// Every line, the last included, ends with a line feed. Nothing is caught here; both callers call
// it inside their own try block.
AnsiString TEditorWindow::ExportLines() {
  TStringList lines;
  Control().GetEditorText(&lines, FExportAddresses->isChecked(), FExportSelection->isChecked());
  AnsiString text;
  for (const AnsiString& line : lines.Items()) text += line + "\n";
  return text;
}

void TEditorWindow::ExportToFile() {
  const QString name = QFileDialog::getSaveFileName(this, tr("Export Hex Dump"), QString(), tr("Text files (*.txt);;All files (*)"));
  if (name.isEmpty()) return;
  try {
    // Written through a temporary file, so a failed export leaves an existing file as it was.
    const AnsiString text = ExportLines();
    ReplaceFileContent(LocalName(name), text.data(), text.size());
  } catch (const std::exception& e) {
    ShowError(tr("Cannot export to %1:\n%2").arg(name, QString::fromLocal8Bit(e.what())));
  }
}

void TEditorWindow::ExportToClipboard() {
  try {
    Clipboard().SetAsText(ExportLines());
  } catch (const std::exception& e) {
    ShowError(tr("Cannot export to the clipboard:\n%1").arg(QString::fromLocal8Bit(e.what())));
  }
}

void TEditorWindow::ChooseFont() {
  TFontDialog dialog(nullptr);
  dialog.SetFont(Control().GetFont());
  // SetOptions gets exactly these two bits, so any option wanted besides them has to be added
  // here.
  dialog.SetOptions(FontDialogOptionBit(fdFixedPitchOnly) | FontDialogOptionBit(fdForceFontExist));
  if (!dialog.Execute()) return;
  try {
    Control().SetFont(dialog.Font());
  } catch (const std::exception& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
  }
}

void TEditorWindow::SetCodePage(int codePage) {
  try {
    SetSystemCodePage(codePage);
  } catch (const std::exception& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
    // Leaves before the repaint, as the code page was not set.
    return;
  }
  // SetSystemCodePage is not given the control, so the bytes are redrawn explicitly to show their
  // characters in the new code page.
  Control().DoPaint();
}

// An offset, or with a sign a distance from the caret; a jump out of the selection ends it.
void TEditorWindow::GoToOffset() {
  bool ok = false;
  const QString text = QInputDialog::getText(this, tr("Go to Offset"),
                                             tr("Offset (decimal, or hex as 0x1F, $1F or 1Fh; +N or -N from the caret):"),
                                             QLineEdit::Normal, Hex(Control().GetOffset()), &ok);
  if (!ok) return;
  int64_t value = 0;
  if (!ParseInteger(text, value)) return ShowError(tr("\"%1\" is not an offset.").arg(text));
  const QString trimmed = text.trimmed();
  // The sign in the typed text decides, not the value: "+16" and "16" both parse to 16, but with
  // the caret at 100 the first leads to 116 and the second to 16.
  const bool relative = trimmed.startsWith('+') || trimmed.startsWith('-');
  const int64_t offset = relative ? FEditor->cursorPosition() + value : value;
  // The last valid offset: 255 for 256 bytes. For empty data the max keeps it at 0 instead of -1,
  // so offset 0 is still accepted.
  const int64_t last = std::max<int64_t>(0, FEditor->dataSize() - 1);
  // The message shows the computed offset for a relative jump, as the typed distance alone would
  // not explain it: "-200" from 100 is reported as -100. An absolute offset is shown as typed.
  if (offset < 0 || offset > last)
    return ShowError(tr("Offset %1 lies outside the data (0 to %2).").arg(relative ? QString::number(offset) : text).arg(last));
  const qint64 start = FEditor->selectionStart();
  // A negative start means no selection. The end is exclusive: start 10 with length 4 covers 10 to
  // 13, so a jump to 13 keeps the selection and one to 14 clears it. Clearing comes first, so that
  // the caret position set next is the one that stands.
  if (start >= 0 && (offset < start || offset >= start + FEditor->selectionLength())) FEditor->setSelection(0, 0);
  FEditor->setCursorPosition(offset);
  FocusEditor();
}

// Asks the widget, not the control. UpdateStatus, Copy and WriteDocument check this before they
// use the control's own size or bytes.
bool TEditorWindow::IsEmptyDocument() const { return FEditor->dataSize() == 0; }

bool TEditorWindow::IsModified() const { return Control().GetModified(); }

// Reads everything afresh from the control and the window's fields, so any change can call it
// without saying what changed. It needs the labels and the File menu's actions to exist.
void TEditorWindow::UpdateStatus() {
  TCustomQuindle& c = Control();
  const bool empty = IsEmptyDocument();
  if (empty) {
    FOffsetLabel->setText(tr("Empty"));
    FSelectionLabel->clear();
  } else {
    FOffsetLabel->setText(tr("Offset %1 (%2)").arg(Hex(c.GetOffset())).arg(c.GetOffset()));
    // The range shown includes its last byte, hence the -1: start 16 with length 4 reads
    // 0x00000010-0x00000013 (4 bytes).
    const int32_t length = c.GetSelLength();
    if (length > 0)
      FSelectionLabel->setText(tr("Selection %1-%2 (%3 bytes)").arg(Hex(c.GetSelStart()), Hex(c.GetSelStart() + length - 1)).arg(length));
    else
      FSelectionLabel->setText(tr("No selection"));
  }
  const int32_t size = empty ? 0 : c.GetDataSize();
  FSizeLabel->setText(size == 1 ? tr("1 byte") : tr("%1 bytes").arg(size));
  FModifiedLabel->setText(IsModified() ? tr("Modified") : QString());
  FReadOnlyLabel->setText(FReadOnly ? tr("Read-only: Save As writes a copy") : QString());
  FReloadAction->setEnabled(!FFileName.isEmpty());
  FReadOnlyAction->setChecked(FReadOnly);
  setWindowModified(IsModified());
}

// Qt replaces [*] with its modified mark while windowModified is set and with nothing otherwise,
// so each title must keep that placeholder.
void TEditorWindow::UpdateTitle() {
  const QString name = FShownName.isEmpty() ? tr("untitled") : FShownName;
  if (FReadOnly)
    setWindowTitle(tr("%1[*] (read-only) - quindle-edit").arg(name));
  else
    setWindowTitle(tr("%1[*] - quindle-edit").arg(name));
  setWindowModified(IsModified());
}
