// SPDX-License-Identifier: MIT
// The Help menu: About and the list of keys.
#include "HelpMenu.h"


#include "EditorFeatures.h"
#include "EditorWindow.h"
#include "QuindleQt/QuindleWidget.h"  // the version and the licence

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The keys the control handles itself, whatever window holds it.
const char* const ControlKeys[][2] = {
    {"0-9, A-F", "Type a hex digit (hex area)"},
    {"Any character", "Type a byte (character area)"},
    {"Tab", "Switch between the hex and the character area"},
    {"Left, Right, Up, Down", "Move the caret"},
    {"Home, End", "Start, end of the row"},
    {"Page Up, Page Down", "Move by a page"},
    {"Ctrl+Home, Ctrl+End", "Start, end of the data"},
    {"Ctrl+Page Up, Ctrl+Page Down", "Start, end of the data"},
    {"Ctrl+Left, Ctrl+Right", "Move by one byte in either area"},
    {"Ctrl+Up, Ctrl+Down", "Scroll by one row"},
    {"Shift+movement", "Extend the selection"},
    {"Ctrl+A", "Select all"},
    {"Ctrl+C, Ctrl+X, Ctrl+V", "Copy, cut, paste"},
    {"Ctrl+Z, Ctrl+Y", "Undo, redo"},
    {"Ctrl+J", "Next character style"},
    {"Ctrl+K B, Ctrl+K K", "Mark the start, the end of a selection"},
    {"Ctrl+K H", "Hide or show the selection"},
    {"Ctrl+Shift+0-9, Ctrl+K 0-9", "Set a bookmark"},
    {"Ctrl+0-9, Ctrl+Q 0-9", "Go to a bookmark"},
    {"Delete, Backspace", "Delete the byte at, before the caret (insert mode)"},
    {"Wheel", "Scroll"},
};

}  // namespace

// The list is built anew on each call, so it reflects the actions the window holds at that moment.
// The fixed table comes first, then the zoom line, then the actions in the order findChildren
// returns them, which includes those nested in menus and docks.
QList<QPair<QString, QString>> KeyboardShortcuts(const TEditorWindow& window) {
  QList<QPair<QString, QString>> keys;
  // Only the second column goes through tr; the key names stay as they are in the table.
  for (const auto& k : ControlKeys) keys.append({QString::fromLatin1(k[0]), QObject::tr(k[1])});
  keys.append({QObject::tr("Ctrl+Wheel"), QObject::tr("Zoom")});
  QStringList seen;
  for (const QAction* action : window.findChildren<QAction*>()) {
    // The menu text is reduced to its plain name: "&Keyboard Shortcuts" becomes "Keyboard
    // Shortcuts", and anything after a tab is cut off. The result is both the shown text and the
    // key for spotting duplicates.
    const QString text = QString(action->text()).remove('&').section('\t', 0, 0);
    QStringList shortcuts;
    for (const QKeySequence& key : action->shortcuts()) shortcuts << key.toString(QKeySequence::NativeText);
    // An action without keys is skipped before its text enters seen, so a later action of the same
    // name that has keys is still listed. Among actions with equal text the first one with keys
    // wins.
    if (shortcuts.isEmpty() || seen.contains(text)) continue;
    seen << text;
    keys.append({shortcuts.join(", "), text});
  }
  return keys;
}

QString AboutText() {
  // QT_VERSION_STR is fixed when the program is built, while qVersion asks the Qt library loaded
  // at run time, so the two numbers can differ. The single arg call with four values fills all
  // places in one pass, so a percent sign inside a value is not taken for a place.
  return QObject::tr("quindle-edit %1\nA hex editor on the Quindle control.\n\nReleased under the %2 licence.\nBuilt with Qt %3, "
                     "running on Qt %4.")
      .arg(QStringLiteral(QUINDLE_VERSION), QStringLiteral(QUINDLE_LICENSE), QStringLiteral(QT_VERSION_STR),
           QString::fromLatin1(qVersion()));
}

void InstallHelpMenu(TEditorWindow& window) {
  QMenu* help = MenuTitled(window, QObject::tr("Help"));
  help->setTitle(QObject::tr("&Help"));
  // The window is both the receiver and the captured reference, so the connection ends with the
  // window and the lambda cannot run after it.
  help->addAction(QObject::tr("&Keyboard Shortcuts"), QKeySequence(Qt::Key_F1), &window, [&window] {
    // The dialog lives on the stack and exec blocks until it closes. The layout, list and buttons
    // are its children and are destroyed with it, which is why nothing here deletes them.
    QDialog dialog(&window);
    dialog.setWindowTitle(QObject::tr("Keyboard Shortcuts"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QTreeWidget(&dialog);
    list->setObjectName("shortcutsList");
    list->setHeaderLabels({QObject::tr("Key"), QObject::tr("Does")});
    list->setRootIsDecorated(false);
    for (const auto& [key, does] : KeyboardShortcuts(window)) list->addTopLevelItem(new QTreeWidgetItem({key, does}));
    list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // A Close button has the reject role, so the box reports it through rejected and not accepted.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(560, 520);
    dialog.exec();
  });
  help->addAction(QObject::tr("&About quindle-edit"), &window,
                  [&window] { QMessageBox::about(&window, QObject::tr("About quindle-edit"), AboutText()); });
}
