// SPDX-License-Identifier: MIT
// The recent files menu and the drop of files onto the window.
#include "RecentFiles.h"

#include "EditorFeatures.h"
#include "EditorSettings.h"
#include "EditorWindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>

namespace {

// The whole list sits in the settings under this one key. RecentFiles reads it, while
// RememberRecentFile and the menu's cleanup write it back, so all of them must keep using the same
// name.
const QString RecentKey = QStringLiteral("recentFiles");

// Takes drops of local files on the window: the first one is opened.
class TDropTarget : public QObject {
 public:
  // The window is also the QObject parent, so the filter is deleted with it.
  explicit TDropTarget(TEditorWindow& window) : QObject(&window), FWindow(window) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Moves are accepted as well as the entry. Both events derive from QDropEvent, which makes the
    // cast valid. Returning false leaves a drag without a local file to the window's own handling.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      auto* drag = static_cast<QDropEvent*>(event);
      if (FirstLocalFile(drag->mimeData()).isEmpty()) return false;
      drag->acceptProposedAction();
      return true;
    }
    if (event->type() == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString file = FirstLocalFile(drop->mimeData());
      if (file.isEmpty()) return false;
      drop->acceptProposedAction();
      OpenAsUser(FWindow, file);
      return true;
    }
    return false;
  }

 private:
  static QString FirstLocalFile(const QMimeData* data) {
    if (data == nullptr) return {};
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) return url.toLocalFile();
    return {};
  }

  TEditorWindow& FWindow;
};

}  // namespace

QStringList RecentFiles() { return EditorSettings().value(RecentKey).toStringList(); }

void RememberRecentFile(const QString& fileName) {
  const QString path = QFileInfo(fileName).absoluteFilePath();
  QStringList list = RecentFiles();
  // Removing the path before putting it in front keeps it in the list once. With ten stored, a new
  // file makes eleven and the oldest falls off.
  list.removeAll(path);
  list.prepend(path);
  while (list.size() > RecentFilesKept) list.removeLast();
  EditorSettings().setValue(RecentKey, list);
}

bool OpenAsUser(TEditorWindow& window, const QString& fileName) {
  if (!window.MayDiscard()) return false;
  return window.OpenFile(fileName);
}

void InstallRecentFiles(TEditorWindow& window) {
  QMenu* file = MenuTitled(window, QObject::tr("File"));
  auto* recent = new QMenu(QObject::tr("Open &Recent"), file);
  recent->setObjectName("recentFilesMenu");
  // Right after Open..., the first entry.
  QAction* after = file->actions().size() > 1 ? file->actions().at(1) : nullptr;
  // With fewer than two entries, after is null and insertMenu appends the submenu at the end.
  file->insertMenu(after, recent);
  QObject::connect(recent, &QMenu::aboutToShow, &window, [&window, recent] {
    recent->clear();
    // A file that is gone since it was opened leaves the list.
    QStringList files = RecentFiles();
    // The settings are written only when a file was dropped from the list.
    if (files.removeIf([](const QString& name) { return !QFileInfo::exists(name); }) > 0)
      EditorSettings().setValue(RecentKey, files);
    for (int i = 0; i < files.size(); ++i) {
      const QString name = files[i];
      // The mnemonics run &1 to &9, then &0 for the tenth file (10 % 10). The name is captured by
      // value because files is gone by the time an entry is clicked.
      recent->addAction(QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(name), &window, [&window, name] { OpenAsUser(window, name); });
    }
    if (files.isEmpty()) recent->addAction(QObject::tr("(none)"))->setEnabled(false);
  });
  window.setAcceptDrops(true);
  auto* target = new TDropTarget(window);
  window.installEventFilter(target);
}
