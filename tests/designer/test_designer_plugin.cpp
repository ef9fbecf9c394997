// SPDX-License-Identifier: MIT
// The Qt Designer plugin as Designer sees it: loaded with QPluginLoader, its widget box entry
// (group, class, icon, default size), the widgets it creates and the font task menu.
#include "host/Dialogs.h"
#include "host/Graphics.h"
#include "host/Resources.h"

#include <QAccessible>
#include <QApplication>
#include <QDesignerFormEditorInterface>
#include <QExtensionManager>
#include <QFontDatabase>
#include <QImage>
#include <QMessageBox>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using namespace quindle::host;

namespace {

// The plugin, loaded once for the whole program as Designer loads it.
QDesignerCustomWidgetCollectionInterface* Collection() {
  // Built on the first call and never deleted, so the plugin and the widget interfaces it hands
  // out stay loaded to the end of the program. A load failure is reported once, in the test that
  // first asks; the cast below then passes on a null instance.
  static QPluginLoader* loader = [] {
    auto* l = new QPluginLoader(QStringLiteral(QUINDLE_DESIGNER_PLUGIN));
    if (!l->load()) ADD_FAILURE() << l->errorString().toStdString();
    return l;
  }();
  return qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader->instance());
}

QDesignerCustomWidgetInterface* OnlyWidget() {
  QDesignerCustomWidgetCollectionInterface* collection = Collection();
  // No plugin, no widget or several widgets all give null, which the fixture's SetUp turns into a
  // failure before a test can use the pointer.
  if (!collection || collection->customWidgets().size() != 1) return nullptr;
  return collection->customWidgets().front();
}

// The first installed family of the given pitch, as the platform reports it.
QString FamilyOfPitch(bool fixed) {
  for (const QString& family : QFontDatabase::families())
    if (QFontDatabase::isFixedPitch(family) == fixed && !QFontDatabase::isPrivateFamily(family)) return family;
  // An empty string means that no family fits; the font test is skipped then.
  return {};
}

// A size still at -1 after reading means that the XML had no such element inside the geometry
// property.
struct TDomWidget {
  QString DisplayName, Class, Name;
  int Width = -1, Height = -1;
};

// The parts of a widget's dom XML that Designer reads for a new widget.
TDomWidget ReadDomXml(const QString& xml) {
  TDomWidget dom;
  QXmlStreamReader reader(xml);
  // The name of the last property element met. It outlives that element's start tag, so the width
  // and height nested deeper in its rect can be told from those of another property.
  QString property;
  while (!reader.atEnd()) {
    reader.readNext();
    if (!reader.isStartElement()) continue;
    const auto name = reader.name();
    if (name == QLatin1String("ui")) dom.DisplayName = reader.attributes().value("displayname").toString();
    if (name == QLatin1String("widget")) {
      dom.Class = reader.attributes().value("class").toString();
      dom.Name = reader.attributes().value("name").toString();
    }
    if (name == QLatin1String("property")) property = reader.attributes().value("name").toString();
    if (property == QLatin1String("geometry") && name == QLatin1String("width")) dom.Width = reader.readElementText().toInt();
    if (property == QLatin1String("geometry") && name == QLatin1String("height")) dom.Height = reader.readElementText().toInt();
  }
  // Malformed XML ends the loop as well, so without this check it would look like XML with values
  // missing.
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  return dom;
}

class DesignerPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    widget = OnlyWidget();
    // A fatal failure here makes GoogleTest skip the test body, so the tests use the pointer
    // without checking it.
    ASSERT_NE(widget, nullptr) << "the plugin offers exactly one widget";
  }
  QDesignerCustomWidgetInterface* widget = nullptr;
};

TEST_F(DesignerPluginTest, PluginOffersTQuindleInTheOrvantaGroupAsAQuindleWidget) {
  EXPECT_EQ(widget->group(), "Orvanta");
  EXPECT_EQ(widget->name(), "QuindleWidget");
  // The header that uic includes in the code it generates for a form with this widget.
  EXPECT_EQ(widget->includeFile(), "QuindleQt/QuindleWidget.h");
  EXPECT_FALSE(widget->isContainer());
  EXPECT_TRUE(widget->toolTip().contains("TQuindle")) << widget->toolTip().toStdString();
  EXPECT_FALSE(widget->whatsThis().isEmpty());
}

TEST_F(DesignerPluginTest, IconIsThePaletteBitmapWithItsBottomLeftColourTransparent) {
  const QIcon icon = widget->icon();
  // With this one size in the icon, the pixmap taken below is not scaled and can be compared pixel
  // by pixel.
  ASSERT_EQ(icon.availableSizes(), QList<QSize>{QSize(24, 24)});
  // This format keeps colour and alpha apart, not premultiplied, so both can be read directly.
  const QImage image = icon.pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);

  const TResource* resource = FindResource("TQUINDLE");
  ASSERT_NE(resource, nullptr) << "the package registers its bitmap when it is loaded";
  const TPaletteBitmap bitmap = DecodePaletteBitmap(resource->Bytes);
  // Row 0 is the top, so row 23 is the bottom one. The value is a palette index, and the loop
  // compares indexes, not colours.
  const uint8_t clear = bitmap.PixelAt(0, 23);
  int transparent = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      const QRgb pixel = image.pixel(x, y);
      if (bitmap.PixelAt(x, y) == clear) {
        EXPECT_EQ(qAlpha(pixel), 0);
        ++transparent;
      } else {
        EXPECT_EQ(qAlpha(pixel), 255);
        EXPECT_EQ(pixel & 0xFFFFFFu, bitmap.Colors[bitmap.PixelAt(x, y)]);
      }
    }
  // The frame's silver is clear; the picture inside is not.
  EXPECT_EQ(transparent, 4 * 23);
}

TEST_F(DesignerPluginTest, DomXmlShowsTQuindleAtTheSizeTheWidgetAsksFor) {
  const TDomWidget dom = ReadDomXml(widget->domXml());
  // Made without a parent, so the test has to delete it.
  const std::unique_ptr<QWidget> created(widget->createWidget(nullptr));

  EXPECT_EQ(dom.DisplayName, "TQuindle");
  EXPECT_EQ(dom.Class, "QuindleWidget");
  EXPECT_EQ(dom.Name, "quindle");
  EXPECT_EQ(dom.Width, created->sizeHint().width());
  EXPECT_EQ(dom.Height, created->sizeHint().height());
  // Every column of a row fits: 74 cells of at least one pixel each, and more than one row.
  EXPECT_GT(dom.Width, 74);
  // Two rows at the default font of 16 pixels need more than 32.
  EXPECT_GT(dom.Height, 2 * created->property("controlFont").value<QFont>().pixelSize());
}

TEST_F(DesignerPluginTest, CreateWidgetMakesAQuindleWidgetInsideTheParent) {
  QWidget parent;
  QWidget* created = widget->createWidget(&parent);

  ASSERT_NE(created, nullptr);
  EXPECT_STREQ(created->metaObject()->className(), "QuindleWidget");
  EXPECT_EQ(created->parentWidget(), &parent);
  EXPECT_EQ(created->property("controlFont").value<QFont>().pointSizeF(), 12.0);  // 16 pixels
  EXPECT_EQ(created->property("undoLimit").toInt(), 10);
  // Drawn with sample bytes, not blank (their hex text is what a screen reader gets); they are no
  // property, so no form stores them.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(created);
  ASSERT_NE(accessible, nullptr);
  ASSERT_NE(accessible->textInterface(), nullptr);
  EXPECT_GT(accessible->textInterface()->characterCount(), 3 * 256);
  EXPECT_FALSE(created->property("modified").toBool());
}

// ---- the font task menu ------------------------------------------------------------------------

// A form editor core of Designer's public interface, which the plugin installs its extensions in.
class TFormEditorCore : public QDesignerFormEditorInterface {
 public:
  // The extension manager is a child of the core and goes with it.
  TFormEditorCore() { setExtensionManager(new QExtensionManager(this)); }
};

// Designer initializes a plugin's widget once, with its one core.
TFormEditorCore& Core() {
  // Never deleted. Each SetUp calls initialize with this same core, and the menu is looked up in
  // its extension manager.
  static TFormEditorCore* core = new TFormEditorCore;
  return *core;
}

class DesignerTaskMenuTest : public DesignerPluginTest {
 protected:
  void SetUp() override {
    DesignerPluginTest::SetUp();
    // A fatal failure leaves only the base's SetUp, not this one, and widget may be null here.
    if (HasFatalFailure()) return;
    widget->initialize(&Core());
    control.reset(widget->createWidget(nullptr));
    // The Qt backend made for the first widget installed its own runner; this test decides.
    previousRunner = SetFontDialogRunner(nullptr);
    // Null when no registered extension answers for the widget, so each test asserts menu before
    // using it.
    menu = qt_extension<QDesignerTaskMenuExtension*>(Core().extensionManager(), control.get());
  }

  void TearDown() override {
    // Puts back the runner that SetUp displaced and drops the test's own, whose captured locals
    // are gone by now.
    SetFontDialogRunner(previousRunner);
    control.reset();
  }

  // Triggers the action and answers the message box it may show; returns the box's text.
  QString TriggerAnsweringMessages(QAction* action) {
    QString message;
    // Queued before the trigger because a message box blocks inside it: the timer fires in the
    // box's own event loop, reads the text and closes the box. Started after the trigger, it would
    // never get its turn.
    QTimer::singleShot(0, [&message] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        message = box->text();
        box->accept();
      }
    });
    action->trigger();
    // When no box came up the timer is still waiting. It has to run before the return, because it
    // refers to the local message; it finds no modal widget and leaves the text empty.
    QCoreApplication::processEvents();
    return message;
  }

  std::unique_ptr<QWidget> control;
  QDesignerTaskMenuExtension* menu = nullptr;
  TFontDialogRunner previousRunner;
};

TEST_F(DesignerTaskMenuTest, TaskMenuOffersEditFontAsTheWidgetsEditAction) {
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->taskActions().size(), 1);
  EXPECT_EQ(menu->taskActions().front()->text(), "Edit Font...");
  EXPECT_EQ(menu->preferredEditAction(), menu->taskActions().front());
}

TEST_F(DesignerTaskMenuTest, EditFontRunsTheFixedPitchDialogAndKeepsOnlyAFixedPitchChoice) {
  ASSERT_NE(menu, nullptr);
  const QString mono = FamilyOfPitch(true), sans = FamilyOfPitch(false);
  if (mono.isEmpty() || sans.isEmpty()) GTEST_SKIP() << "needs a fixed-pitch and a proportional font installed";
  struct Case {
    const char* name;
    std::optional<QString> chosen;  // nullopt: the user cancels
    bool taken;
    QString message;
  } cases[] = {
      {"a fixed-pitch font is chosen", mono, true, ""},
      {"the dialog is cancelled", std::nullopt, false, ""},
      {"a proportional font is chosen", sans, false, "Font must have the same width"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QMetaObject* meta = control->metaObject();
    ASSERT_TRUE(meta->property(meta->indexOfProperty("controlFont")).reset(control.get()));  // the default font
    const QFont before = control->property("controlFont").value<QFont>();
    std::optional<TFontDialogOptions> options;
    SetFontDialogRunner([&](const TFontDialog& dialog, TFont& font) {
      options = dialog.Options();
      if (!c.chosen) return false;
      font.SetName(c.chosen->toStdString());
      font.SetHeight(-20);
      return true;
    });

    const QString message = TriggerAnsweringMessages(menu->preferredEditAction());

    ASSERT_TRUE(options.has_value()) << "the dialog was run";
    EXPECT_NE(*options & FontDialogOptionBit(fdFixedPitchOnly), 0u);
    EXPECT_EQ(message, c.message);
    const QFont after = control->property("controlFont").value<QFont>();
    if (c.taken) {
      EXPECT_EQ(after.family(), *c.chosen);
      EXPECT_EQ(after.pointSizeF(), 15.0);  // 20 pixels
    } else {
      EXPECT_EQ(after.family(), before.family());
      EXPECT_EQ(after.pointSizeF(), before.pointSizeF());
    }
  }
}

}  // namespace
