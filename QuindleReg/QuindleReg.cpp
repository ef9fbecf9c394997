// SPDX-License-Identifier: MIT
// Registration of TQuindle and its font property editor.
#include "QuindleReg/QuindleReg.h"

#include "Quindle/Quindle.h"
#include "host/Dialogs.h"

#include <memory>

namespace quindle {

void Register() {
  RegisterComponents(QuindlePalettePage, {&TQuindle::StaticClass()});
  RegisterPropertyEditor(&TFont::StaticClass(), &TQuindle::StaticClass(), "Font",
                         PropertyEditorClass<TQuindleFontProperty>());
}

const TClassInfo& TQuindleFontProperty::StaticClass() {
  static const TClassInfo info{"TQuindleFontProperty", &TClassProperty::StaticClass()};
  return info;
}

void TQuindleFontProperty::Edit() {
  TQuindle* control = As<TQuindle>(GetComponent(0));
  // Owned by the application like every dialog, and freed here on every path.
  auto dialog = std::make_unique<TFontDialog>(Application());
  dialog->SetFont(control->GetFont());
  dialog->SetOptions(dialog->Options() | FontDialogOptionBit(fdFixedPitchOnly));
  if (!dialog->Execute()) return;
  // SetFont refuses a proportional font before anything changed; then neither repaint nor mark.
  control->SetFont(dialog->Font());
  control->Invalidate();
  Modified();
}

TPropertyAttributes TQuindleFontProperty::GetAttributes() { return Attributes({paDialog, paReadOnly}); }

}  // namespace quindle
