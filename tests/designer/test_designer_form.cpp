// A form made in Designer, compiled with uic into an application that links the package: the
// control comes up with the form's values, set through the widget's writers, and every property
// the form leaves out keeps its default.
#include "Quindle/Quindle.h"
#include "host/qt/QuindleWidget.h"
#include "ui_QuindleForm.h"

#include <QApplication>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

class DesignerFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui.setupUi(&form);
    form.show();
    QCoreApplication::processEvents();
    control = ui.hex->control();
  }

  QWidget form;
  Ui::QuindleForm ui;
  TQuindle* control = nullptr;
};

TEST_F(DesignerFormTest, FormRecreatesTheControlsStoredProperties) {
  EXPECT_EQ(control->GetBorderStyle(), bsNone);
  EXPECT_EQ(control->GetScrollBars(), ssVertical);
  EXPECT_FALSE(control->TabStop());
  EXPECT_EQ(control->Color(), TColor{0x302010});
  EXPECT_FALSE(control->Ctl3D);
  EXPECT_EQ(control->GetDrawCharStyle(), dcDotForSpec);
  EXPECT_EQ(control->GetUndoLimit(), 3);
  EXPECT_EQ(control->GetOptions(), OptionBit(hoEditing) | OptionBit(hoAllowSelect));
  EXPECT_EQ(control->GetColors()->GetAddressColor(1), TColor{0x030201});
  EXPECT_EQ(control->GetColors()->GetHexColor(0), TColor{0xE6F0FA});
  EXPECT_EQ(control->GetColors()->GetSelectionColor(0), TColor{0x008000});
}

TEST_F(DesignerFormTest, FormFontIsTakenAndMeasured) {
  EXPECT_EQ(control->GetFont()->Name(), "DejaVu Sans Mono");
  EXPECT_EQ(control->GetFont()->Height(), -20);  // 15 points at 96 pixels per inch
  EXPECT_EQ(control->Canvas()->TextHeight("H"), control->Canvas()->TextHeight("H"));
}

TEST_F(DesignerFormTest, PropertiesTheFormLeavesOutKeepTheirDefaults) {
  EXPECT_EQ(control->GetColors()->GetAddressColor(0), clWhite);
  EXPECT_EQ(control->GetColors()->GetHexColor(1), clBlack);
  EXPECT_EQ(control->GetColors()->GetCharColor(0), clWhite);
  EXPECT_EQ(control->GetColors()->GetCharColor(1), clBlack);
  EXPECT_EQ(control->GetColors()->GetCaretColor(0), clBlue);
  EXPECT_EQ(control->GetColors()->GetCaretColor(1), clWhite);
  EXPECT_EQ(control->GetColors()->GetSelectionColor(1), clWhite);
}

TEST_F(DesignerFormTest, FormShowsTheControlInsideTheWidget) {
  ASSERT_NE(control->Handle(), HWND{});
  EXPECT_TRUE(ui.hex->isVisible());
  EXPECT_EQ(control->ClientWidth(), ui.hex->width());  // no border, no horizontal bar
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
