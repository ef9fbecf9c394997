// QuindleWidget's property sheet.
#include "QuindleReg/designer/QuindlePropertySheet.h"

#include "host/qt/QuindleWidget.h"

QuindlePropertySheet::QuindlePropertySheet(QObject* object, QObject* parent) : QDesignerPropertySheet(object, parent) {
  const int qtFont = indexOf(QStringLiteral("font"));
  if (qtFont >= 0) setVisible(qtFont, false);
}

bool QuindlePropertySheet::isEnabled(int index) const {
  if (propertyName(index) == QLatin1String("controlFont")) return false;
  return QDesignerPropertySheet::isEnabled(index);
}

void RegisterQuindlePropertySheet(QExtensionManager* manager) {
  QDesignerPropertySheetFactory<QuindleWidget, QuindlePropertySheet>::registerExtension(manager);
}
