// SPDX-License-Identifier: MIT
// The widget's task menu in Designer: "Edit Font..." runs the font property editor that the
// package registered for the control's Font, and records the chosen font in the form.
#pragma once

#include <QAction>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtDesigner/QExtensionFactory>

class QuindleWidget;

class QuindleFontTaskMenu : public QObject, public QDesignerTaskMenuExtension {
  Q_OBJECT
  Q_INTERFACES(QDesignerTaskMenuExtension)

 public:
  QuindleFontTaskMenu(QuindleWidget* widget, QObject* parent);

  // Double-clicking the widget edits its font.
  QAction* preferredEditAction() const override { return FEditFont; }
  QList<QAction*> taskActions() const override { return {FEditFont}; }

  // Runs the registered editor on the widget's control. A font the control refuses is reported
  // in a message box and changes nothing.
  void editFont();

 private:
  QPointer<QuindleWidget> FWidget;
  QAction* FEditFont;
};

class QuindleTaskMenuFactory : public QExtensionFactory {
  Q_OBJECT

 public:
  using QExtensionFactory::QExtensionFactory;

 protected:
  QObject* createExtension(QObject* object, const QString& iid, QObject* parent) const override;
};
