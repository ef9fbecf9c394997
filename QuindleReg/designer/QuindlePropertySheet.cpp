// SPDX-License-Identifier: MIT
// QuindleWidget's property sheet.
#include "QuindleReg/designer/QuindlePropertySheet.h"

#include "QuindleQt/QuindleWidget.h"

QuindlePropertySheet::QuindlePropertySheet(QObject* object, QObject* parent) : QDesignerPropertySheet(object, parent) {}

// The property is matched by name, as indexes are the sheet's own; all others keep the base
// sheet's answer.
bool QuindlePropertySheet::isVisible(int index) const {
  if (propertyName(index) == QLatin1String("font")) return false;
  return QDesignerPropertySheet::isVisible(index);
}

// Disabling leaves the value on show, so the property editor can still display a font set through
// the task menu.
bool QuindlePropertySheet::isEnabled(int index) const {
  if (propertyName(index) == QLatin1String("controlFont")) return false;
  return QDesignerPropertySheet::isEnabled(index);
}

void RegisterQuindlePropertySheet(QExtensionManager* manager) {
  QDesignerPropertySheetFactory<QuindleWidget, QuindlePropertySheet>::registerExtension(manager);
}
