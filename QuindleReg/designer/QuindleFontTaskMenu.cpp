// SPDX-License-Identifier: MIT
// The font task menu: the action that runs the registered editor, and the designer it reports to,
// which records the change in the form window.
#include "QuindleReg/designer/QuindleFontTaskMenu.h"

#include "Quindle/Quindle.h"
#include "host/DesignIntf.h"
#include "host/Graphics.h"
#include "QuindleQt/QuindleWidget.h"

#include <QDesignerFormEditorInterface>
#include <QDesignerFormWindowInterface>
#include <QDesignerPropertyEditorInterface>
#include <QDesignerPropertySheetExtension>
#include <QExtensionManager>
#include <QMessageBox>
#include <QUndoCommand>
#include <QUndoStack>

#include <exception>
#include <memory>

using namespace quindle;

namespace {

int ControlFontIndex(QDesignerPropertySheetExtension* sheet) {
  return sheet ? sheet->indexOf(QStringLiteral("controlFont")) : -1;
}

// A font the editor set, as a step of the form's history: the form is modified while the step is
// not undone, the saved form keeps the font, and undo brings the previous font back.
class TFontChange : public QUndoCommand {
 public:
  TFontChange(QDesignerFormWindowInterface* form, QuindleWidget* widget, const TFont& before, bool beforeStored)
      : QUndoCommand(QObject::tr("Change font of %1").arg(widget->objectName())),
        FForm(form),
        FWidget(widget),
        FBeforeStored(beforeStored) {
    FBefore.Assign(before);
    FAfter.Assign(*widget->control()->GetFont());
  }

  // The first redo comes when the step is pushed, after the editor already set the font.
  void redo() override {
    if (FApplied) return Apply(FAfter, true);
    FApplied = true;
    Show(true);
  }
  void undo() override { Apply(FBefore, FBeforeStored); }

 private:
  void Apply(TFont& font, bool stored) {
    if (!FWidget) return;
    // Both fonts were the control's once; should one be refused now, the step changes nothing.
    try {
      FWidget->control()->SetFont(&font);
    } catch (const std::exception& e) {
      qWarning("Quindle: %s", e.what());
      return;
    }
    FWidget->control()->Invalidate();
    FWidget->updateGeometry();
    Show(stored);
  }

  // Whether the form stores the font, and the property editor's view of it.
  void Show(bool stored) {
    QDesignerFormEditorInterface* core = FForm ? FForm->core() : nullptr;
    if (!core || !FWidget) return;
    auto* sheet = qt_extension<QDesignerPropertySheetExtension*>(core->extensionManager(), FWidget.data());
    const int index = ControlFontIndex(sheet);
    if (index >= 0) sheet->setChanged(index, stored);
    QDesignerPropertyEditorInterface* editor = core->propertyEditor();
    if (editor && editor->object() == FWidget)
      editor->setPropertyValue(QStringLiteral("controlFont"), FWidget->controlFont(), stored);
  }

  QPointer<QDesignerFormWindowInterface> FForm;
  QPointer<QuindleWidget> FWidget;
  TFont FBefore, FAfter;
  bool FBeforeStored;
  bool FApplied = false;
};

// The property editor's designer for one widget of a form: Modified records the font the editor
// set as a step of the form's history. A widget outside a form is only counted.
class TFormDesigner : public TDesigner {
 public:
  explicit TFormDesigner(QuindleWidget* widget)
      : FWidget(widget), FForm(QDesignerFormWindowInterface::findFormWindow(widget)) {
    FBefore.Assign(*widget->control()->GetFont());
    if (!FForm) return;
    auto* sheet = qt_extension<QDesignerPropertySheetExtension*>(FForm->core()->extensionManager(), widget);
    const int index = ControlFontIndex(sheet);
    FBeforeStored = index >= 0 && sheet->isChanged(index);
  }

  void Modified() override {
    TDesigner::Modified();
    if (FForm) FForm->commandHistory()->push(new TFontChange(FForm, FWidget, FBefore, FBeforeStored));
  }

 private:
  QuindleWidget* FWidget;
  QDesignerFormWindowInterface* FForm;
  TFont FBefore;
  bool FBeforeStored = false;
};

}  // namespace

QuindleFontTaskMenu::QuindleFontTaskMenu(QuindleWidget* widget, QObject* parent)
    : QObject(parent), FWidget(widget), FEditFont(new QAction(tr("Edit Font..."), this)) {
  connect(FEditFont, &QAction::triggered, this, &QuindleFontTaskMenu::editFont);
}

void QuindleFontTaskMenu::editFont() {
  if (!FWidget) return;
  TFormDesigner designer(FWidget);
  const std::unique_ptr<TPropertyEditor> editor =
      CreatePropertyEditor(designer, {FWidget->control()}, "Font", &TFont::StaticClass());
  if (!editor) {
    QMessageBox::warning(FWidget->window(), tr("Edit Font"), tr("No font editor is registered for this control."));
    return;
  }
  // An exception must not reach Qt's event dispatch; the editor changed nothing when it raised.
  try {
    editor->Edit();
  } catch (const std::exception& e) {
    QMessageBox::warning(FWidget->window(), tr("Edit Font"), QString::fromUtf8(e.what()));
  }
}

QObject* QuindleTaskMenuFactory::createExtension(QObject* object, const QString& iid, QObject* parent) const {
  if (iid != Q_TYPEID(QDesignerTaskMenuExtension)) return nullptr;
  auto* widget = qobject_cast<QuindleWidget*>(object);
  return widget ? new QuindleFontTaskMenu(widget, parent) : nullptr;
}
