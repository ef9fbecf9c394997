// SPDX-License-Identifier: MIT
// A Designer tool plugin for the tests, loaded beside the Quindle plugin when QUINDLE_DESIGNER_PROBE
// names an output path. Once Designer's widget box holds the "Orvanta" group it looks at what
// Designer made of the Quindle plugin, works the font task menu on a form as a user would (the
// font dialog answered by the probe), and writes PATH.txt (a report whose last line is "done")
// and PATH.png (a screenshot of Designer with the widget box narrowed to TQuindle and the property
// editor to the font properties).
#include "host/Dialogs.h"
#include "host/Graphics.h"

#include <QAction>
#include <QApplication>
#include <QDesignerFormEditorInterface>
#include <QDesignerFormEditorPluginInterface>
#include <QDesignerFormWindowInterface>
#include <QDesignerFormWindowManagerInterface>
#include <QDesignerPropertySheetExtension>
#include <QDesignerTaskMenuExtension>
#include <QDesignerWidgetBoxInterface>
#include <QDialog>
#include <QExtensionManager>
#include <QFile>
#include <QFontDatabase>
#include <QDesignerPropertyEditorInterface>
#include <QLineEdit>
#include <QMessageBox>
#include <QObject>
#include <QPixmap>
#include <QScreen>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>
#include <QUndoStack>
#include <QXmlStreamReader>

#include <optional>

using namespace quindle::host;

namespace {

const char* const Form = R"(<ui version="4.0">
 <class>ProbeForm</class>
 <widget class="QWidget" name="ProbeForm">
  <property name="geometry"><rect><x>0</x><y>0</y><width>700</width><height>400</height></rect></property>
  <widget class="QuindleWidget" name="hex">
   <property name="geometry"><rect><x>10</x><y>10</y><width>680</width><height>380</height></rect></property>
  </widget>
 </widget>
</ui>
)";

QString YesNo(bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); }

QString FamilyOfPitch(bool fixed) {
  for (const QString& family : QFontDatabase::families())
    if (QFontDatabase::isFixedPitch(family) == fixed && !QFontDatabase::isPrivateFamily(family)) return family;
  return {};
}

// The properties the saved form keeps for the widget named hex, other than its name and place.
QStringList StoredProperties(const QString& contents) {
  QStringList names;
  QXmlStreamReader reader(contents);
  int depth = 0, hexDepth = -1;
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isEndElement() && depth-- == hexDepth) hexDepth = -1;
    if (!reader.isStartElement()) continue;
    ++depth;
    if (reader.name() == QLatin1String("widget") && reader.attributes().value("name") == QLatin1String("hex")) hexDepth = depth;
    if (hexDepth >= 0 && depth == hexDepth + 1 && reader.name() == QLatin1String("property")) {
      const QString name = reader.attributes().value("name").toString();
      if (name != QLatin1String("geometry") && name != QLatin1String("objectName")) names << name;
    }
  }
  return names;
}

}  // namespace

class DesignerProbe : public QObject, public QDesignerFormEditorPluginInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.Designer.QDesignerFormEditorPluginInterface")
  Q_INTERFACES(QDesignerFormEditorPluginInterface)

 public:
  bool isInitialized() const override { return FCore != nullptr; }
  QAction* action() const override { return nullptr; }
  QDesignerFormEditorInterface* core() const override { return FCore; }

  void initialize(QDesignerFormEditorInterface* core) override {
    FCore = core;
    FPath = qEnvironmentVariable("QUINDLE_DESIGNER_PROBE");
    if (FPath.isEmpty()) return;
    qInfo("Quindle probe: waiting for the widget box");
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll] {
      if (!Ready()) return;
      poll->stop();
      Probe();
    });
    poll->start(100);
  }

 private:
  // Designer is up: its main window is shown and the widget box holds the Orvanta group. The run
  // asks Designer not to open its new-form dialog at start; should a dialog of Designer's be open
  // all the same, it is closed first, so that it does not run nested inside the probe's.
  bool Ready() const {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      return false;
    }
    return FCore->topLevel() && FCore->topLevel()->isVisible() && FCore->widgetBox() && OrvantaGroup() >= 0;
  }

  int OrvantaGroup() const {
    QDesignerWidgetBoxInterface* box = FCore->widgetBox();
    for (int i = 0; i < box->categoryCount(); ++i)
      if (box->category(i).name() == QLatin1String("Orvanta")) return i;
    return -1;
  }

  // Also logged, so that Designer's output shows how far the probe came.
  void Line(const QString& text) {
    qInfo("Quindle probe: %s", qPrintable(text));
    FReport << text << "\n";
  }

  void Probe() {
    qInfo("Quindle probe: Designer is ready");
    QDesignerWidgetBoxInterface* box = FCore->widgetBox();
    const int group = OrvantaGroup();
    for (int i = 0; i < box->widgetCount(group); ++i) Line("widget box group Orvanta: " + box->widget(group, i).name());

    QDesignerFormWindowInterface* form = FCore->formWindowManager()->createFormWindow(nullptr);
    if (!form->setContents(QString::fromLatin1(Form))) return Finish("the form could not be read");
    FCore->formWindowManager()->setActiveFormWindow(form);
    QWidget* hex = form->mainContainer() ? form->mainContainer()->findChild<QWidget*>("hex") : nullptr;
    if (!hex) return Finish("the form has no widget hex");
    Line(QStringLiteral("form widget class: ") + hex->metaObject()->className());
    Screenshot(hex);

    auto* sheet = qt_extension<QDesignerPropertySheetExtension*>(FCore->extensionManager(), hex);
    for (const char* name : {"controlFont", "font", "undoLimit", "hexBackColor"}) {
      const int index = sheet->indexOf(QString::fromLatin1(name));
      if (index < 0) {
        Line(QStringLiteral("property %1: missing").arg(name));
        continue;
      }
      Line(QStringLiteral("property %1: %2").arg(name, !sheet->isVisible(index) ? "hidden"
                                                       : sheet->isEnabled(index) ? "editable"
                                                                                 : "shown, read-only"));
    }
    Line("new widget stores: " + StoredProperties(form->contents()).join(", "));

    auto* menu = qt_extension<QDesignerTaskMenuExtension*>(FCore->extensionManager(), hex);
    QAction* edit = menu ? menu->preferredEditAction() : nullptr;
    if (!edit) return Finish("the widget has no task menu edit action");
    Line("task menu edit action: " + edit->text());

    const QString mono = FamilyOfPitch(true), sans = FamilyOfPitch(false);
    const QString defaultFamily = hex->property("controlFont").value<QFont>().family();
    struct Case {
      const char* name;
      std::optional<QString> chosen;
    } cases[] = {{"cancel", std::nullopt}, {"fixed-pitch", mono}, {"proportional", sans}};
    for (const Case& c : cases) {
      form->setDirty(false);
      bool fixedPitchOnly = false;
      const TFontDialogRunner previous = SetFontDialogRunner([&](const TFontDialog& dialog, TFont& font) {
        fixedPitchOnly = (dialog.Options() & FontDialogOptionBit(fdFixedPitchOnly)) != 0;
        if (!c.chosen) return false;
        font.SetName(c.chosen->toStdString());
        font.SetHeight(-20);
        return true;
      });
      QString message;
      // Answers the message box the edit may show; any other dialog is reported.
      QTimer answer;
      connect(&answer, &QTimer::timeout, [&message] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
          if (!window->isVisible()) continue;
          if (!window->isModal()) continue;
          if (auto* box = qobject_cast<QMessageBox*>(window)) {
            message = box->text();
            box->accept();
          } else {
            qInfo("Quindle probe: modal window %s \"%s\"", window->metaObject()->className(),
                  qPrintable(window->windowTitle()));
          }
        }
      });
      answer.start(50);
      edit->trigger();
      answer.stop();
      SetFontDialogRunner(previous);
      const QFont font = hex->property("controlFont").value<QFont>();
      const QString shown = font.family() == defaultFamily ? "the default"
                            : font.family() == mono         ? "the fixed-pitch one"
                                                            : font.family();
      Line(QStringLiteral("%1: fixed-pitch only %2, message \"%3\", font %4 %5px, form modified %6, stores: %7")
               .arg(c.name, YesNo(fixedPitchOnly), message, shown)
               .arg(qRound(font.pointSizeF() * 96 / 72))  // the size a form stores, in the pixels it stands for
               .arg(YesNo(form->isDirty()), StoredProperties(form->contents()).join(", ")));
    }
    // Undo and redo of the font step, as the form's Edit menu runs them.
    for (const char* step : {"undo", "redo"}) {
      if (qstrcmp(step, "undo") == 0) form->commandHistory()->undo();
      else form->commandHistory()->redo();
      const QString family = hex->property("controlFont").value<QFont>().family();
      Line(QStringLiteral("%1: font %2, stores: %3")
               .arg(step, family == defaultFamily ? "the default" : family == mono ? "the fixed-pitch one" : family,
                    StoredProperties(form->contents()).join(", ")));
    }
    form->setDirty(false);
    Finish({});
  }

  // The screen with the widget box narrowed to TQuindle and the property editor to the fonts.
  void Screenshot(QWidget* hex) {
    if (auto* filter = FCore->widgetBox()->findChild<QLineEdit*>()) filter->setText(QStringLiteral("TQuindle"));
    if (auto* filter = FCore->propertyEditor()->findChild<QLineEdit*>()) filter->setText(QStringLiteral("font"));
    if (QDesignerFormWindowInterface* form = QDesignerFormWindowInterface::findFormWindow(hex)) {
      form->clearSelection(false);
      form->selectWidget(hex, true);
    }
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    QApplication::primaryScreen()->grabWindow(0).save(FPath + ".png");
  }

  void Finish(const QString& problem) {
    if (!problem.isEmpty()) Line("problem: " + problem);
    Line("done");
    FReport.flush();
    QSaveFile out(FPath + ".txt");
    if (!out.open(QIODevice::WriteOnly)) return;
    out.write(FReportText.toUtf8());
    out.commit();
  }

  QDesignerFormEditorInterface* FCore = nullptr;
  QString FPath;
  QString FReportText;
  QTextStream FReport{&FReportText};
};

#include "DesignerProbe.moc"
