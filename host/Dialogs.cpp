// SPDX-License-Identifier: MIT
// The application object, the font dialog and the process-wide dialog runner.
#include "host/Dialogs.h"

namespace quindle::host {

namespace {

int gLiveFontDialogs = 0;

TFontDialogRunner& FontDialogRunner() {
  static TFontDialogRunner runner;
  return runner;
}

}  // namespace

const TClassInfo& TApplication::StaticClass() {
  static const TClassInfo info{"TApplication", &TComponent::StaticClass()};
  return info;
}

TApplication* Application() {
  static TApplication application;
  return &application;
}

const TClassInfo& TFontDialog::StaticClass() {
  static const TClassInfo info{"TFontDialog", &TComponent::StaticClass(),
                               [](TComponent* owner) -> TComponent* { return new TFontDialog(owner); }};
  return info;
}

TFontDialog::TFontDialog(TComponent* owner) : TComponent(owner), FFont(std::make_unique<TFont>()) {
  ++gLiveFontDialogs;
}

TFontDialog::~TFontDialog() { --gLiveFontDialogs; }

int TFontDialog::LiveCount() { return gLiveFontDialogs; }

bool TFontDialog::Execute() {
  // A copy of the runner, so that a runner replacing itself while it runs stays alive.
  const TFontDialogRunner runner = FontDialogRunner();
  if (!runner) return false;
  // The runner works on a copy: a cancelled dialog leaves Font untouched whatever it did.
  TFont chosen;
  chosen.Assign(*FFont);
  if (!runner(*this, chosen)) return false;
  FFont->Assign(chosen);
  return true;
}

TFontDialogRunner SetFontDialogRunner(TFontDialogRunner runner) {
  TFontDialogRunner previous = std::move(FontDialogRunner());
  FontDialogRunner() = std::move(runner);
  return previous;
}

}  // namespace quindle::host
