// SPDX-License-Identifier: MIT
// View > Bytes per Row through the widget's row layout, the choice kept in the settings.
#include "BytesPerRow.h"

#include "EditorFeatures.h"
#include "EditorSettings.h"
#include "EditorWindow.h"
#include "QuindleQt/QuindleWidget.h"

#include <QActionGroup>
#include <QMenu>

namespace {

constexpr const char* SettingsKey = "view/bytesPerRow";
constexpr int Fit = 0;  // the settings value of the fitting choice

// Fitting is switched off before a fixed count is set, and Fit itself, being 0, is never passed on
// as a count.
void Apply(QuindleWidget& editor, int choice) {
  editor.setFitBytesPerLine(choice == Fit);
  if (choice != Fit) editor.setBytesPerLine(choice);
}

}  // namespace

void InstallBytesPerRow(TEditorWindow& window) {
  QuindleWidget& editor = *window.Editor();
  QMenu* menu = MenuTitled(window, QObject::tr("View"))->addMenu(QObject::tr("&Bytes per Row"));
  menu->setObjectName("bytesPerRowMenu");
  auto* group = new QActionGroup(menu);
  int current = EditorSettings().value(SettingsKey, 16).toInt();
  // A stored number that the menu does not offer, such as 24, falls back to 16, so one entry is
  // always checked.
  if (current != Fit && current != 8 && current != 16 && current != 32) current = 16;
  for (const auto& [choice, title] : {std::pair{8, QObject::tr("&8")}, std::pair{16, QObject::tr("&16")},
                                      std::pair{32, QObject::tr("&32")}, std::pair{Fit, QObject::tr("&Fit the Width")}}) {
    QAction* action = menu->addAction(title);
    action->setCheckable(true);
    action->setChecked(choice == current);
    group->addAction(action);
    // The choice is copied into the handler because the loop's variables are gone when it runs.
    QObject::connect(action, &QAction::triggered, &window, [&editor, choice = choice] {
      Apply(editor, choice);
      EditorSettings().setValue(SettingsKey, choice);
    });
  }
  // setChecked does not emit triggered, so the stored choice has to be applied here; nothing is
  // written back to the settings until the user picks an entry.
  Apply(editor, current);
}
