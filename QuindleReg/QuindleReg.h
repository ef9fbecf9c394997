// The design-time unit of the package: registration of the control on its palette page, the
// font property editor that offers fixed-pitch fonts only, and the package's resources.
#pragma once

#include "host/DesignIntf.h"

#include <string>

namespace quindle {

using namespace host;

// The palette page the control is registered on.
inline constexpr const char* QuindlePalettePage = "Orvanta";
// Resource names: the palette button of TQuindle (its class name in upper case) and the package icon.
inline constexpr const char* QuindleBitmapResource = "TQUINDLE";
inline constexpr const char* QuindleIconResource = "QUINDLEPACKAGE";

// Puts TQuindle on the palette and installs the font property editor. The environment calls it
// when it loads the package; applications never do.
void Register();

// The editor of TQuindle's Font property: an ellipsis button opens a font dialog that lists
// fixed-pitch fonts only; the value cannot be typed in.
class TQuindleFontProperty : public TClassProperty {
  HOST_CLASS(TQuindleFontProperty)
 public:
  using TClassProperty::TClassProperty;

  void Edit() override;
  TPropertyAttributes GetAttributes() override;
};

// The package's resources: the 24 x 24, 16-colour palette bitmap and the package icon, as the
// package registers them when it is loaded.
std::string QuindlePaletteBitmap();
std::string QuindlePackageIcon();
void RegisterPackageResources();
void UnregisterPackageResources();

}  // namespace quindle
