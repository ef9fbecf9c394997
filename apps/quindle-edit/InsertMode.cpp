// SPDX-License-Identifier: MIT
// The Insert key and Edit > Insert Mode switch the control's insert mode; the status bar shows
// INS or OVR.
#include "InsertMode.h"

#include "EditorFeatures.h"
#include "EditorWindow.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

void InstallInsertMode(TEditorWindow& window) {
  auto* label = new QLabel(&window);
  label->setObjectName("insertModeLabel");
  window.statusBar()->addPermanentWidget(label);
  QMenu* edit = MenuTitled(window, QObject::tr("Edit"));
  edit->addSeparator();
  QAction* toggle = edit->addAction(QObject::tr("&Insert Mode"));
  toggle->setCheckable(true);
  toggle->setShortcut(QKeySequence(Qt::Key_Insert));
  auto show = [&window, label, toggle] {
    const bool insert = window.Control().GetInsertMode();
    toggle->setChecked(insert);
    label->setText(insert ? QObject::tr("INS") : QObject::tr("OVR"));
  };
  QObject::connect(toggle, &QAction::triggered, &window, [&window, show](bool on) {
    window.Control().SetInsertMode(on);
    show();
  });
  show();
}
