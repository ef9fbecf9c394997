// QuindleWidget: the control inside a Qt widget, its notifications as signals, its stored
// properties as Qt properties with the control's defaults, and the control on the system
// clipboard.
#include "tests/qt/QtTestSupport.h"

#include "QuindleQt/QuindleWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QMetaProperty>
#include <QCursor>
#include <QMimeData>
#include <QTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <string>

using namespace quindle;

namespace {

class QuindleWidgetTest : public QtBackendTest {
 protected:
  void SetUp() override {
    QtBackendTest::SetUp();
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    widget = new QuindleWidget(window.get());
    layout->addWidget(widget);
    window->resize(700, 300);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Settle();
  }
  void TearDown() override {
    window.reset();
    QtBackendTest::TearDown();
  }

  TQuindle& hex() { return *widget->control(); }
  void Load(const std::string& bytes) { hex().LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size())); }

  std::unique_ptr<QWidget> window;
  QuindleWidget* widget = nullptr;
};

TEST_F(QuindleWidgetTest, UsesTheInstalledQtBackend) { EXPECT_EQ(&QuindleQtBackend(), backend.get()); }

TEST_F(QuindleWidgetTest, TheControlsWindowFillsTheWidgetInItsLayout) {
  QWidget* controlWindow = backend->Widget(hex().Handle());
  ASSERT_NE(controlWindow, nullptr);
  EXPECT_EQ(controlWindow->parentWidget(), widget);
  EXPECT_EQ(controlWindow->size(), widget->size());
  window->resize(500, 200);
  Settle();
  EXPECT_EQ(hex().Width(), widget->width());
  EXPECT_EQ(hex().Height(), widget->height());
}

TEST_F(QuindleWidgetTest, TheControlsNotificationsAreEmittedAsSignals) {
  Load(std::string(64, 'a'));
  QSignalSpy changed(widget, &QuindleWidget::changed);
  QSignalSpy selection(widget, &QuindleWidget::selectionChanged);
  QSignalSpy caret(widget, &QuindleWidget::caretMoved);
  hex().SetSelection(2, 5, true);
  EXPECT_EQ(selection.count(), 1);
  EXPECT_EQ(changed.count(), 0);
  hex().SetOffset(20);
  EXPECT_EQ(caret.count(), 1);
  const char byte = 'z';
  hex().ModifyData(3, &byte, 1, true);
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(QuindleWidgetTest, ARecreatedWindowTakesThePlaceOfTheOldInTheWidget) {
  const HWND before = hex().Handle();
  const int clientWithEdge = backend->ClientSize(before).cx;
  widget->setCtl3D(false);  // a plain border instead of the client edge: a new window
  Settle();
  const HWND after = hex().Handle();
  ASSERT_NE(after, before);
  EXPECT_EQ(backend->Widget(before), nullptr);
  QWidget* controlWindow = backend->Widget(after);
  ASSERT_NE(controlWindow, nullptr);
  EXPECT_EQ(controlWindow->parentWidget(), widget);
  EXPECT_EQ(controlWindow->size(), widget->size());
  EXPECT_EQ(backend->ClientSize(after).cx, clientWithEdge + 2);
  EXPECT_EQ(widget->focusProxy(), controlWindow);
}

TEST_F(QuindleWidgetTest, DraggingTheThumbPastSixteenBitsScrollsToTheRowDraggedTo) {
  Load(std::string(16 * 200000, '\x5A'));  // 200000 rows
  QScrollBar* bar = backend->ScrollBar(hex().Handle(), SB_VERT);
  ASSERT_NE(bar, nullptr);
  ASSERT_GT(bar->maximum(), 150000);
  bar->setSliderDown(true);
  bar->setSliderPosition(150000);
  EXPECT_EQ(hex().GetTopRow(), 150000);
  bar->setSliderDown(false);
  Settle();
  EXPECT_EQ(hex().GetTopRow(), 150000);
  EXPECT_EQ(bar->value(), 150000);
}

TEST_F(QuindleWidgetTest, TheAutomaticScrollOfADragStopsWhenTheButtonIsReleased) {
  Load(std::string(16 * 1000, '\x11'));
  QWidget* client = backend->ClientWidget(hex().Handle());
  QWindow* screenWindow = window->windowHandle();
  const QPoint press = client->mapTo(window.get(), QPoint(hex().GetHexAreaLeft() + 4, 4));
  const QPoint below = client->mapTo(window.get(), QPoint(hex().GetHexAreaLeft() + 4, client->height() + 6));  // on the bar below the rows
  QTest::mousePress(screenWindow, Qt::LeftButton, {}, press);
  Settle();
  ASSERT_EQ(hex().GetTopRow(), 0);
  // The release comes while the scroll pauses between its steps; the pointer stays below.
  QTimer::singleShot(0, [&] { QTest::mouseRelease(screenWindow, Qt::LeftButton, {}, below); });
  QCursor::setPos(window->mapToGlobal(below));
  QTest::mouseMove(screenWindow, below);
  Settle();
  EXPECT_EQ(hex().GetTopRow(), 1);
  EXPECT_FALSE(IsMouseButtonDown(VK_LBUTTON));
  EXPECT_GT(hex().GetSelLength(), 16);
}

TEST_F(QuindleWidgetTest, TypingIntoTheWidgetChangesTheBytesAndSaysSo) {
  Load(std::string(32, '\0'));
  QSignalSpy changed(widget, &QuindleWidget::changed);
  widget->setFocus();
  Settle();
  QTest::keyClicks(backend->Widget(hex().Handle()), "4a");
  Settle();
  const auto* data = static_cast<const uint8_t*>(hex().GetDataAddr());
  EXPECT_EQ(data[0], 0x4A);
  EXPECT_GE(changed.count(), 1);
}

TEST_F(QuindleWidgetTest, EveryPropertyStartsAtTheControlsDefaultAndResetsToIt) {
  struct Case {
    const char* name;
    QVariant other;
  };
  const Case cases[] = {
      {"borderStyle", QVariant::fromValue(QuindleWidget::NoBorder)},
      {"scrollBars", QVariant::fromValue(QuindleWidget::VerticalScrollBar)},
      {"tabStop", false},
      {"color", QColor(Qt::gray)},
      {"ctl3D", false},
      {"controlFont", QFont("DejaVu Sans Mono")},
      {"drawCharStyle", QVariant::fromValue(QuindleWidget::DotForSpecialChars)},
      {"undoLimit", 3},
      {"options", QVariant::fromValue(QuindleWidget::Options(QuindleWidget::Editing))},
      {"addressBackColor", QColor(Qt::red)},
      {"addressForeColor", QColor(Qt::red)},
      {"hexBackColor", QColor(Qt::red)},
      {"hexForeColor", QColor(Qt::red)},
      {"charBackColor", QColor(Qt::red)},
      {"charForeColor", QColor(Qt::red)},
      {"caretBackColor", QColor(Qt::red)},
      {"caretForeColor", QColor(Qt::red)},
      {"selectionBackColor", QColor(Qt::red)},
      {"selectionForeColor", QColor(Qt::red)},
  };
  const QuindleWidget fresh;
  for (const Case& c : cases) {
    const QMetaObject& meta = QuindleWidget::staticMetaObject;
    const QMetaProperty property = meta.property(meta.indexOfProperty(c.name));
    ASSERT_TRUE(property.isValid()) << c.name;
    EXPECT_TRUE(property.isResettable()) << c.name;
    const QVariant initial = property.read(&fresh);
    ASSERT_TRUE(property.write(widget, c.other)) << c.name;
    EXPECT_NE(property.read(widget), initial) << c.name;
    ASSERT_TRUE(property.reset(widget)) << c.name;
    EXPECT_EQ(property.read(widget), initial) << c.name;
  }
}

TEST_F(QuindleWidgetTest, ThePropertiesReadTheControlsDefaults) {
  struct Case {
    const char* name;
    QVariant value;
  };
  const Case cases[] = {
      {"borderStyle", QVariant::fromValue(QuindleWidget::SingleBorder)},
      {"scrollBars", QVariant::fromValue(QuindleWidget::BothScrollBars)},
      {"tabStop", true},
      {"color", QColor(Qt::white)},
      {"ctl3D", true},
      {"drawCharStyle", QVariant::fromValue(QuindleWidget::DoubleByteChars)},
      {"undoLimit", 10},
      {"options", QVariant::fromValue(QuindleWidget::Options(QuindleWidget::Editing | QuindleWidget::ShowCaret |
                                                             QuindleWidget::AutoHideSelection |
                                                             QuindleWidget::AllowSelect))},
      {"addressBackColor", QColor(Qt::white)},
      {"addressForeColor", QColor(Qt::blue)},
      {"hexBackColor", QColor(Qt::white)},
      {"hexForeColor", QColor(Qt::black)},
      {"charBackColor", QColor(Qt::white)},
      {"charForeColor", QColor(Qt::black)},
      {"caretBackColor", QColor(Qt::blue)},
      {"caretForeColor", QColor(Qt::white)},
      {"selectionBackColor", QColor(0, 0, 128)},
      {"selectionForeColor", QColor(Qt::white)},
  };
  for (const Case& c : cases) EXPECT_EQ(widget->property(c.name), c.value) << c.name;
  const QFont font = widget->controlFont();
  EXPECT_EQ(font.family(), "Fixedsys");
  EXPECT_EQ(font.pixelSize(), 16);
}

TEST_F(QuindleWidgetTest, PropertyWritersReachTheControl) {
  widget->setSelectionBackColor(QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(hex().GetColors()->GetSelectionColor(0), static_cast<TColor>(0x563412));
  widget->setOptions(QuindleWidget::ShowCaret);
  EXPECT_EQ(hex().GetOptions(), OptionBit(hoShowCaret));
  widget->setScrollBars(QuindleWidget::NoScrollBars);
  EXPECT_EQ(hex().GetScrollBars(), ssNone);
  EXPECT_EQ(backend->ClientSize(hex().Handle()).cx, widget->width() - 4);  // the client edge alone
  widget->setUndoLimit(2);
  EXPECT_EQ(hex().GetUndoLimit(), 2);
}

TEST_F(QuindleWidgetTest, AProportionalFontIsRefusedAndTheFontStaysAsItWas) {
  const QFont before = widget->controlFont();
  EXPECT_FALSE(widget->setControlFont(QFont("DejaVu Sans")));
  EXPECT_EQ(widget->controlFont(), before);
  EXPECT_EQ(hex().GetFont()->Name(), "Fixedsys");

  QFont mono("DejaVu Sans Mono");
  mono.setPixelSize(20);
  mono.setBold(true);
  EXPECT_TRUE(widget->setControlFont(mono));
  EXPECT_EQ(hex().GetFont()->Name(), "DejaVu Sans Mono");
  EXPECT_EQ(hex().GetFont()->Height(), -20);
  EXPECT_EQ(hex().GetFont()->Style(), 1u << fsBold);
}

TEST_F(QuindleWidgetTest, DisablingTheWidgetDisablesTheControl) {
  widget->setEnabled(false);
  EXPECT_FALSE(hex().Enabled());
  widget->setEnabled(true);
  EXPECT_TRUE(hex().Enabled());
}

TEST_F(QuindleWidgetTest, CopyPutsExactlyTheSelectedBytesUnderTheSharedMimeTypeBesideTheText) {
  Load(std::string("\x00\x41\xFF\x42\x10\x11", 6));
  hex().SetSelection(1, 3, true);
  hex().CopyToClipboard();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->data("application/x-qt-windows-mime;value=\"Quindle Clipboard Format\""),
            QByteArray("\x41\xFF\x42", 3));
  EXPECT_TRUE(data->hasText());
}

TEST_F(QuindleWidgetTest, TextFromAnotherProgramIsPastedIntoTheControl) {
  Load(std::string(8, '\0'));
  QGuiApplication::clipboard()->setText("xyz");
  ASSERT_TRUE(hex().CanPaste());
  hex().SetOffset(2);
  hex().PasteFromClipboard();
  std::string bytes(static_cast<const char*>(hex().GetDataAddr()), static_cast<size_t>(hex().GetDataSize()));
  EXPECT_NE(bytes.find("xyz"), std::string::npos);
}

}  // namespace
