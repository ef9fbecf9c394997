// SPDX-License-Identifier: MIT
// The property sheet of QuindleWidget in Designer: the control's font is shown but cannot be
// edited in place (its registered editor is reached through the task menu), and the widget's own
// Qt font, which the control does not draw with, is not offered.
#pragma once

#include <QtDesigner/private/qdesigner_propertysheet_p.h>

class QExtensionManager;

class QuindlePropertySheet : public QDesignerPropertySheet {
  Q_OBJECT

 public:
  explicit QuindlePropertySheet(QObject* object, QObject* parent = nullptr);

  bool isVisible(int index) const override;
  bool isEnabled(int index) const override;
};

// Makes Designer use QuindlePropertySheet for every QuindleWidget.
void RegisterQuindlePropertySheet(QExtensionManager* manager);
