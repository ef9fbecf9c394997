// SPDX-License-Identifier: MIT
// The bytes' context menu, built from the window's own actions so that each entry does exactly
// what its menu entry does.
#include "ContextMenu.h"

#include "EditorWindow.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

using namespace quindle;

namespace {

// Compares the visible text without '&' marks and without anything behind a tab, so "Cu&t" matches
// "Cut". Actions that open a submenu are skipped. Null means no match and BuildContextMenu then
// leaves that entry out, so rewording a menu entry means changing the text looked up here too.
QAction* WindowAction(TEditorWindow& window, const QString& text) {
  for (QAction* action : window.findChildren<QAction*>())
    if (action->menu() == nullptr && QString(action->text()).remove('&').section('\t', 0, 0) == text) return action;
  return nullptr;
}

}  // namespace

QMenu* BuildContextMenu(TEditorWindow& window) {
  auto* menu = new QMenu(&window);
  menu->setObjectName("bytesContextMenu");
  // Each right click builds a new child of the window; without this attribute the closed ones
  // would pile up until the window goes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  TCustomQuindle& c = window.Control();
  const bool editing = (c.GetOptions() & OptionBit(hoEditing)) != 0;
  const bool selected = c.GetSelLength() > 0;
  bool canPaste = false;
  // A throw from CanPaste leaves canPaste false, which greys both paste entries.
  try {
    canPaste = editing && c.CanPaste();
  } catch (const std::exception&) {
  }
  // Copy as Hex and Paste Over appear once the window has them.
  const struct {
    const char* Text;
    bool Enabled;
  } entries[] = {{"Cut", editing && selected}, {"Copy", selected},       {"Copy as Hex", selected},
                 {"Paste", canPaste},          {"Paste Over", canPaste}, {"Select All", true}};
  for (const auto& entry : entries) {
    QAction* action = WindowAction(window, QString::fromLatin1(entry.Text));
    if (action == nullptr) continue;
    // trigger does nothing on a disabled action, so this relies on the Edit menu enabling its
    // actions again when it hides.
    QAction* item = menu->addAction(action->text(), action, &QAction::trigger);
    item->setShortcut(action->shortcut());
    item->setEnabled(entry.Enabled);
  }
  menu->addSeparator();
  QMenu* bookmarks = menu->addMenu(QObject::tr("Set &Bookmark"));
  for (int i = 0; i <= 9; ++i)
    bookmarks->addAction(QObject::tr("Bookmark &%1").arg(i), &window, [&window, i] { window.Control().SetBookmark(i); });
  if (QAction* go = WindowAction(window, QStringLiteral("Offset...")))
    menu->addAction(QObject::tr("&Go to Offset..."), go, &QAction::trigger);
  return menu;
}

void InstallContextMenu(TEditorWindow& window) {
  TCustomQuindle& c = window.Control();
  // The earlier handler is kept and runs first, for every button. Installing twice would open two
  // menus.
  TMouseEvent before = c.OnMouseUp;
  c.OnMouseUp = [&window, before](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    if (before) before(sender, button, shift, x, y);
    if (button != mbRight) return;
    BuildContextMenu(window)->popup(QCursor::pos());
  };
}
