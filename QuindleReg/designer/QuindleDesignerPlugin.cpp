// SPDX-License-Identifier: MIT
// The widget collection: registration, the widget box entries and their icons.
#include "QuindleReg/designer/QuindleDesignerPlugin.h"

#include "Quindle/Quindle.h"
#include "QuindleReg/QuindlePackage.h"
#include "QuindleReg/designer/QuindleFontTaskMenu.h"
#include "QuindleReg/designer/QuindlePropertySheet.h"
#include "host/DesignIntf.h"
#include "host/Resources.h"
#include "QuindleQt/QuindleWidget.h"

#include <QDesignerFormEditorInterface>
#include <QExtensionManager>
#include <QImage>
#include <QPixmap>
#include <QtGlobal>

#include <exception>
#include <memory>
#include <string>

using namespace quindle;

namespace {

// Only the ASCII letters a to z change, whatever the locale: "TQuindle" becomes "TQUINDLE", the
// name RegisterPackageResources files the bitmap under.
std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// The one Qt widget that hosts a registered class; QuindleWidget always makes a TQuindle.
bool HasQtWidget(TClass componentClass) { return componentClass == &TQuindle::StaticClass(); }

}  // namespace

// The lookup finds only what is registered by then, which is why the plugin's constructor runs
// QuindleRegister before it builds any entry.
QIcon PaletteIcon(TClass componentClass) {
  const TResource* resource = FindResource(UpperAscii(componentClass->Name));
  // No resource of that name, or one of another type, gives a null icon without a warning; only a
  // bitmap that cannot be decoded is logged.
  if (!resource || resource->Type != rtBitmap) return {};
  TPaletteBitmap bitmap;
  try {
    bitmap = DecodePaletteBitmap(resource->Bytes);
  } catch (const EInvalidGraphic& e) {
    qWarning("Quindle: palette bitmap %s: %s", resource->Name.c_str(), e.Message().c_str());
    return {};
  }
  QImage image(bitmap.Width, bitmap.Height, QImage::Format_ARGB32);
  // Transparency goes by palette index. In PaletteArt the bottom-left pixel is index 8, which
  // occurs only in the outermost ring of pixels, so just that ring disappears and the black frame
  // inside it stays.
  const uint8_t clear = bitmap.PixelAt(0, bitmap.Height - 1);
  for (int y = 0; y < bitmap.Height; ++y)
    for (int x = 0; x < bitmap.Width; ++x) {
      const uint8_t index = bitmap.PixelAt(x, y);
      // Palette colours are 0x00RRGGBB, so the alpha byte has to be set or the pixel would be
      // invisible: 0xFF0000 becomes 0xFFFF0000, opaque red.
      image.setPixel(x, y, index == clear ? qRgba(0, 0, 0, 0) : (0xFF000000u | bitmap.Colors[index]));
    }
  return QIcon(QPixmap::fromImage(image));
}

// ---- one widget box entry ----------------------------------------------------------------------

QuindleCustomWidget::QuindleCustomWidget(TClass componentClass, QString group, QObject* parent)
    : QObject(parent), FComponentClass(componentClass), FGroup(std::move(group)), FIcon(PaletteIcon(componentClass)) {}

// This is the Qt class name, not the registered one. domXml writes the same string as the widget's
// class, and the two must agree for Designer to match the entry to its XML.
QString QuindleCustomWidget::name() const { return QStringLiteral("QuindleWidget"); }

QString QuindleCustomWidget::toolTip() const {
  return QStringLiteral("%1: hex editor control").arg(QString::fromLatin1(FComponentClass->Name));
}

QString QuindleCustomWidget::whatsThis() const {
  return QStringLiteral(
      "%1 shows and edits a block of bytes as addresses, hex digits and characters. Its font is chosen "
      "with Edit Font... from the widget's context menu, which offers fixed-pitch fonts only.")
      .arg(QString::fromLatin1(FComponentClass->Name));
}

// uic writes this path into the #include of the code it generates for a form, so it must resolve
// from the projects that use the widget.
QString QuindleCustomWidget::includeFile() const { return QStringLiteral("QuindleQt/QuindleWidget.h"); }

// A form shows the widget with bytes in it, so that the colours and the font chosen are seen;
// the bytes are not a property and stay out of the form.
QWidget* QuindleCustomWidget::createWidget(QWidget* parent) {
  auto* widget = new QuindleWidget(parent);
  QByteArray sample("Quindle: bytes as addresses, hex digits and characters. ");
  // After the text comes every byte value once, 0x00 to 0xFF, so unprintable characters show up in
  // the preview too.
  for (int i = 0; i < 256; ++i) sample.append(static_cast<char>(i));
  widget->setData(sample);
  return widget;
}

void QuindleCustomWidget::initialize(QDesignerFormEditorInterface* core) {
  // A repeated call ends here; otherwise this entry would register its extension factories a
  // second time.
  if (FInitialized) return;
  FInitialized = true;
  QExtensionManager* manager = core->extensionManager();
  RegisterQuindlePropertySheet(manager);
  // The manager is the factory's parent and so deletes it. The factory is asked only for task menu
  // extensions, and returns null for objects that are not a QuindleWidget.
  manager->registerExtensions(new QuindleTaskMenuFactory(manager), Q_TYPEID(QDesignerTaskMenuExtension));
}

// The size is measured on a temporary QuindleWidget, so a QApplication must exist when this is
// called.
QString QuindleCustomWidget::domXml() const {
  // The size the widget asks for: every column of sixteen rows in the default font.
  const QSize size = QuindleWidget().sizeHint();
  // The two-string arg fills %1 and %2 in one pass; each later arg replaces the lowest marker
  // left, so width must come before height.
  return QStringLiteral(
             "<ui language=\"c++\" displayname=\"%1\">\n"
             " <widget class=\"%2\" name=\"quindle\">\n"
             "  <property name=\"geometry\">\n"
             "   <rect><x>0</x><y>0</y><width>%3</width><height>%4</height></rect>\n"
             "  </property>\n"
             " </widget>\n"
             "</ui>\n")
      .arg(QString::fromLatin1(FComponentClass->Name), name())
      .arg(size.width())
      .arg(size.height());
}

// ---- the collection ----------------------------------------------------------------------------

QuindleDesignerPlugin::QuindleDesignerPlugin(QObject* parent) : QObject(parent) {
  // A failed registration is logged and leaves FWidgets empty: the plugin still loads but offers
  // no widgets, and no std::exception escapes into Qt's plugin loader.
  try {
    QuindleRegister();
  } catch (const std::exception& e) {
    qWarning("Quindle: registering the package failed: %s", e.what());
    return;
  }
  for (const TPalettePage& page : PalettePages())
    for (TClass componentClass : page.Classes) {
      // createWidget can only make a QuindleWidget, so an entry for another class would show the
      // wrong control under that class's name.
      if (!HasQtWidget(componentClass)) {
        qWarning("Quindle: %s on palette page %s has no Qt widget and is not offered", componentClass->Name,
                 page.Name.c_str());
        continue;
      }
      // The plugin is the parent and owns the entry; the page name becomes its widget box group.
      FWidgets.append(new QuindleCustomWidget(componentClass, QString::fromStdString(page.Name), this));
    }
}
