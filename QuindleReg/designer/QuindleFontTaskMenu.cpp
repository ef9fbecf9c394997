// The font task menu: a designer for the property editor that records a change in the form
// window, and the action that runs the editor.
#include "QuindleReg/designer/QuindleFontTaskMenu.h"

#include "host/DesignIntf.h"
#include "host/Graphics.h"
#include "host/qt/QuindleWidget.h"

#include <QDesignerFormWindowCursorInterface>
#include <QDesignerFormWindowInterface>
#include <QMessageBox>
#include <QVariant>

#include <exception>
#include <memory>

namespace {

// The property editor's designer for one widget of a form. Modified records the control's
// current font as the widget's property through the form's cursor, so that the form window marks
// itself modified, keeps the value and can undo it. A widget outside a form is only counted.
class TFormDesigner : public TDesigner {
 public:
  explicit TFormDesigner(QuindleWidget* widget) : FWidget(widget) {}

  void Modified() override {
    TDesigner::Modified();
    QDesignerFormWindowInterface* form = QDesignerFormWindowInterface::findFormWindow(FWidget);
    if (!form) return;
    form->cursor()->setWidgetProperty(FWidget, QStringLiteral("controlFont"), QVariant(FWidget->controlFont()));
  }

 private:
  QuindleWidget* FWidget;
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
