// SPDX-License-Identifier: MIT
// The font dialogs of the layer as Qt's font dialog; a dialog that asks for fixed-pitch fonts
// lists those alone.
#include "host/qt/QtBackendImpl.h"

#include <QApplication>
#include <QFontDialog>
#include <QFontInfo>

#include <algorithm>

namespace quindle::host::qtbackend {

// Runs Qt's modal font chooser from the dialog's current font and writes the pick back as family,
// height and style bits. Cancelling returns false and leaves chosen as it was.
bool RunQtFontDialog(TQtBackend& backend, const TFontDialog& dialog, TFont& chosen) {
  QFontDialog::FontDialogOptions options;
  if (dialog.Options() & FontDialogOptionBit(fdFixedPitchOnly)) options |= QFontDialog::MonospacedFonts;
  if (dialog.Options() & FontDialogOptionBit(fdScalableOnly)) options |= QFontDialog::ScalableFonts;
  bool ok = false;
  const QFont initial = backend.QtFont(FontSpecOf(*dialog.Font()));
  const QFont font = QFontDialog::getFont(&ok, initial, QApplication::activeWindow(), QString(), options);
  if (!ok) return false;
  const QFontInfo info(font);
  chosen.SetName(info.family().toStdString());
  // Negative, because FontFor reads a negative height as the character size in pixels and a
  // positive one as the cell height: 16 pixels become -16. The floor of 1 keeps out 0, which would
  // select the default size.
  chosen.SetHeight(-std::max(1, info.pixelSize()));
  TFontStyles style = 0;
  if (info.bold()) style |= 1u << fsBold;
  if (info.italic()) style |= 1u << fsItalic;
  if (font.underline()) style |= 1u << fsUnderline;
  if (font.strikeOut()) style |= 1u << fsStrikeOut;
  chosen.SetStyle(style);
  return true;
}

}  // namespace quindle::host::qtbackend
