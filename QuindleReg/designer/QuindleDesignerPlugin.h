// SPDX-License-Identifier: MIT
// The Qt Designer plugin of the package: on load it runs the package's registration and offers
// every registered class that has a Qt widget as a widget in the widget box group of its palette
// page, with the class's palette bitmap as the icon.
#pragma once

#include "host/System.h"

#include <QIcon>
#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <QList>
#include <QString>

// One registered class in the widget box. Designer knows it by its Qt class (QuindleWidget, the
// class a form names and uic creates) and shows it under the registered class's name.
class QuindleCustomWidget : public QObject, public QDesignerCustomWidgetInterface {
  Q_OBJECT
  Q_INTERFACES(QDesignerCustomWidgetInterface)

 public:
  QuindleCustomWidget(quindle::host::TClass componentClass, QString group, QObject* parent);

  // The registered class this entry stands for.
  quindle::host::TClass componentClass() const { return FComponentClass; }

  QString name() const override;
  QString group() const override { return FGroup; }
  QString toolTip() const override;
  QString whatsThis() const override;
  QString includeFile() const override;
  QIcon icon() const override { return FIcon; }
  bool isContainer() const override { return false; }
  QWidget* createWidget(QWidget* parent) override;
  bool isInitialized() const override { return FInitialized; }
  void initialize(QDesignerFormEditorInterface* core) override;
  // The widget with its default size, shown under the registered class's name.
  QString domXml() const override;

 private:
  quindle::host::TClass FComponentClass;
  QString FGroup;
  QIcon FIcon;
  bool FInitialized = false;
};

class QuindleDesignerPlugin : public QObject, public QDesignerCustomWidgetCollectionInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
  Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

 public:
  explicit QuindleDesignerPlugin(QObject* parent = nullptr);

  QList<QDesignerCustomWidgetInterface*> customWidgets() const override { return FWidgets; }

 private:
  QList<QDesignerCustomWidgetInterface*> FWidgets;
};

// The palette bitmap registered under the class name in upper case, as an icon whose pixels of
// the bottom-left colour are transparent; a null icon when the package has no such bitmap.
QIcon PaletteIcon(quindle::host::TClass componentClass);
