// SPDX-License-Identifier: MIT
// Common dialogs of the platform layer, and the application object that owns process-wide
// components such as dialogs. What a dialog shows is up to the runner that the backend (or a test)
// installs: the headless backend has none, so a dialog there answers as if cancelled.
#pragma once

#include "host/Graphics.h"
#include "host/System.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace quindle::host {

// The application object: a component that lives as long as the process and frees what it owns
// at exit.
class TApplication : public TComponent {
  HOST_CLASS(TApplication)
 public:
  TApplication() : TComponent(nullptr) {}
};
TApplication* Application();

enum TFontDialogOption : uint8_t {
  fdAnsiOnly = 0,     // only fonts of the ANSI character set
  fdTrueTypeOnly,     // only outline fonts
  fdEffects,          // offers colour, underline and strike-out
  fdFixedPitchOnly,   // only fixed-pitch fonts
  fdForceFontExist,   // refuses a typed name that is no installed font
  fdNoFaceSel,        // no face name preselected
  fdNoOEMFonts,       // no OEM character-set fonts
  fdNoSimulations,    // no simulated bold or italic
  fdNoSizeSel,        // no size preselected
  fdNoStyleSel,       // no style preselected
  fdNoVectorFonts,    // no vector fonts
  fdShowHelp,         // shows a help button
  fdWysiwyg,          // only fonts both screen and printer have
  fdLimitSize,        // sizes limited to MinFontSize..MaxFontSize
  fdScalableOnly,     // only scalable fonts
  fdApplyButton,      // shows an apply button
};
constexpr int FontDialogOptionCount = fdApplyButton + 1;
using TFontDialogOptions = uint32_t;  // bit i for TFontDialogOption i
constexpr TFontDialogOptions FontDialogOptionBit(TFontDialogOption o) { return TFontDialogOptions{1} << o; }

// Lets the user choose a font. Font holds the font the dialog starts with and, after Execute
// answered true, the chosen one.
class TFontDialog : public TComponent {
  HOST_CLASS(TFontDialog)
 public:
  explicit TFontDialog(TComponent* owner);
  ~TFontDialog() override;

  TFont* Font() const { return FFont.get(); }
  // Copies the values of font (the dialog keeps its own font object).
  void SetFont(const TFont* font) { FFont->Assign(*font); }
  TFontDialogOptions Options() const { return FOptions; }
  void SetOptions(TFontDialogOptions options) { FOptions = options; }
  int MinFontSize = 0;
  int MaxFontSize = 0;

  // Shows the dialog; true when the user pressed OK, and Font then holds the chosen font. On
  // cancel the font stays as it was.
  bool Execute();

  // Font dialogs alive in the process (to prove that their users free them).
  static int LiveCount();

 private:
  std::unique_ptr<TFont> FFont;
  TFontDialogOptions FOptions = FontDialogOptionBit(fdEffects);
};

// Shows a font dialog: it reads the dialog's font, options and owner, writes the user's choice
// into chosen (which starts as a copy of the dialog's font) and answers true for OK.
using TFontDialogRunner = std::function<bool(const TFontDialog& dialog, TFont& chosen)>;
// Installs the runner for every font dialog of the process and returns the one it replaces; an
// empty runner makes Execute answer false.
TFontDialogRunner SetFontDialogRunner(TFontDialogRunner runner);

}  // namespace quindle::host
