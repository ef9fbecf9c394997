// SPDX-License-Identifier: MIT
// The design-time unit of the package: registration of the control on its palette page, the
// font property editor that offers fixed-pitch fonts only, and the package's resources.
#pragma once

#include "host/DesignIntf.h"

#include <string>

namespace quindle {

using namespace host;

/// The palette page the control is registered on.
inline constexpr const char* QuindlePalettePage = "Orvanta";
/// The resource name of TQuindle's palette button: its class name in upper case.
inline constexpr const char* QuindleBitmapResource = "TQUINDLE";
/// The resource name of the package icon.
inline constexpr const char* QuindleIconResource = "QUINDLEPACKAGE";

/// Puts TQuindle on the palette and installs the font property editor. The environment calls it
/// when it loads the package; applications never do.
void Register();

/// The editor of TQuindle's Font property: an ellipsis button opens a font dialog that lists
/// fixed-pitch fonts only; the value cannot be typed in.
class TQuindleFontProperty : public TClassProperty {
  HOST_CLASS(TQuindleFontProperty)
 public:
  using TClassProperty::TClassProperty;

  /// Opens the font dialog, fixed-pitch fonts only, and sets the chosen font.
  void Edit() override;
  /// A dialog editor whose value cannot be typed in.
  TPropertyAttributes GetAttributes() override;
};

/// The 24 x 24, 16-colour palette bitmap of TQuindle, as the package registers it when it is loaded.
std::string QuindlePaletteBitmap();
/// The package icon, as the package registers it when it is loaded.
std::string QuindlePackageIcon();
/// Registers the package's resources under their names.
void RegisterPackageResources();
/// Removes the package's resources again.
void UnregisterPackageResources();

}  // namespace quindle
