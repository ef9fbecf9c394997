// SPDX-License-Identifier: MIT
// A form made in Designer, compiled with uic into an application that links the package: the
// control comes up with the form's values, set through the widget's writers, and every property
// the form leaves out keeps its default.
#include "Quindle/Quindle.h"
#include "QuindleQt/QuindleWidget.h"
#include "ui_QuindleForm.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace quindle;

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
  EXPECT_EQ(control->GetOptions(), OptionBit(hoEditing) | OptionBit(hoShowCaret) | OptionBit(hoAllowSelect));
  EXPECT_EQ(control->GetColors()->GetAddressColor(1), TColor{0x030201});
  EXPECT_EQ(control->GetColors()->GetHexColor(0), TColor{0xE6F0FA});
  EXPECT_EQ(control->GetColors()->GetSelectionColor(0), TColor{0x008000});
  EXPECT_TRUE(control->GetInsertMode());
  EXPECT_TRUE(control->GetMarkChanges());
  EXPECT_EQ(control->GetChangedColor(), TColor{0x6400C8});
  EXPECT_EQ(control->GetBytesPerRow(), 24);
  EXPECT_EQ(control->GetAddressOffset(), 4096u);
  EXPECT_EQ(control->GetAddressWidth(), 12);
  EXPECT_TRUE(control->GetShowAddress());
  EXPECT_FALSE(control->GetShowCharacters());
  // The widget's editing rules, on unless the form turns them off.
  EXPECT_FALSE(control->GetArrowsStepBytes());
  EXPECT_FALSE(control->GetExclusiveSelection());
  EXPECT_TRUE(control->GetAllowEmpty());
  EXPECT_TRUE(control->GetAppendAtEnd());
}

TEST_F(DesignerFormTest, FormFontIsTakenAndMeasured) {
  EXPECT_EQ(control->GetFont()->Name(), "DejaVu Sans Mono");
  EXPECT_EQ(control->GetFont()->Height(), -20);  // 15 points at 96 pixels per inch
  // The canvas draws with a copy taken at the change, so the cell was measured in it.
  EXPECT_EQ(control->Canvas()->Font().Name(), "DejaVu Sans Mono");
  EXPECT_EQ(control->Canvas()->Font().Height(), -20);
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

TEST_F(DesignerFormTest, FormShowsTheBytesInTheFormsColours) {
  const unsigned char bytes[32] = {0x41, 0x42};
  control->LoadFromBuffer(bytes, sizeof bytes);
  QCoreApplication::processEvents();

  const QImage shown = ui.hex->grab().toImage();
  int hexBack = 0, formBack = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const QRgb pixel = shown.pixel(x, y) & 0xFFFFFFu;
      hexBack += pixel == 0xFAF0E6u;
      formBack += pixel == 0x102030u;
    }
  EXPECT_GT(hexBack, 0) << "the hex area in its back colour";
  EXPECT_GT(formBack, 0) << "the control's own colour beside the rows";
}

}  // namespace
