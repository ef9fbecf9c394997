// SPDX-License-Identifier: MIT
// The font and the character cell: the default font after loading from a form, measuring the
// cell, re-measuring on every font change, and refusing fonts whose characters differ in width.
#include "tests/support/QuindleFixture.h"
#include "tests/support/RaisedMessage.h"

#include <algorithm>
#include <string>

using namespace quindle;

namespace {

constexpr const char* Proportional = "Quindle Test Proportional";
constexpr const char* OtherFixed = "Quindle Test Mono";

class FontTest : public QuindleTest {
 protected:
  void SetUp() override {
    QuindleTest::SetUp();
    // The flag tells whether the font has a fixed pitch. SetFont refuses the first font and takes
    // the second.
    backend().AddFont({Proportional, false});
    backend().AddFont({OtherFixed, true});
  }
  // Runs the step that normally follows reading a component from a form, so the tests need no
  // form.
  static void CallLoaded(TComponent& c) { c.Loaded(); }
};

TEST_F(FontTest, LoadedGivesTheDefaultFontWhateverWasStored) {
  MakeControl();
  TFont stored;
  // Each value set here differs from the default expected below, so a property that Loaded failed
  // to reset would show up.
  stored.SetName(OtherFixed);
  stored.SetHeight(-30);
  stored.SetStyle(1 << fsBold);
  stored.SetCharset(ANSI_CHARSET);
  stored.SetColor(clRed);
  control->SetFont(&stored);
  // Without this the test would also pass if SetFont had ignored the font and the default had been
  // there all along.
  ASSERT_EQ(control->GetFont()->Name(), OtherFixed);

  CallLoaded(*control);

  const TFont* font = control->GetFont();
  EXPECT_EQ(font->Name(), "Fixedsys");
  EXPECT_EQ(font->Height(), -16);
  EXPECT_EQ(font->Pitch(), fpDefault);
  EXPECT_EQ(font->Style(), 0);
  EXPECT_EQ(font->Charset(), DEFAULT_CHARSET);
  EXPECT_EQ(font->Color(), clBlack);
  EXPECT_EQ(Q::CharWidth(*control), control->Canvas()->TextWidth("H"));
  EXPECT_EQ(Q::CharHeight(*control), control->Canvas()->TextHeight("H"));
  // The two checks above compare the cell with the canvas's own measurement; these pin the numbers
  // that other tests build on, such as 160 / 16 = 10 visible rows.
  EXPECT_EQ(Q::CharWidth(*control), 8);
  EXPECT_EQ(Q::CharHeight(*control), 16);
}

TEST_F(FontTest, ControlMadeInCodeIsUnmeasuredUntilItsFontChanges) {
  // Built directly because MakeControl yields a control that is already measured at 8 by 16.
  TQuindle q(nullptr);
  EXPECT_EQ(Q::CharWidth(q), 0);
  EXPECT_EQ(Q::CharHeight(q), 0);
  EXPECT_NE(q.GetFont()->Name(), "Fixedsys") << "no default font without Loaded";
  // Editing the font object is enough to trigger the measuring; no call to the control is needed.
  q.GetFont()->SetName(OtherFixed);
  EXPECT_GT(Q::CharWidth(q), 0);
  EXPECT_GT(Q::CharHeight(q), 0);
}

TEST_F(FontTest, GetFontIsTheControlsOwnFontObject) {
  MakeControl();
  EXPECT_EQ(control->GetFont(), control->Font());
}

TEST_F(FontTest, FixedPitchFontIsTakenRemeasuredAndLaidOut) {
  MakeControl(640, 160);
  // 1600 bytes make 100 rows against 10 visible ones, so the vertical scroll bar has a real range
  // to work with.
  LoadCounting(1600);
  ASSERT_EQ(Q::VisibleRows(*control), 10);
  TFont font;
  font.SetName(OtherFixed);
  font.SetHeight(-32);
  // Empties the log so that the drawing found later can come only from SetFont.
  backend().ClearDrawLog(Window());

  control->SetFont(&font);

  EXPECT_EQ(control->GetFont()->Name(), OtherFixed);
  EXPECT_NE(control->GetFont(), &font) << "the values are copied, not the object";
  EXPECT_EQ(Q::CharHeight(*control), control->Canvas()->TextHeight("H"));
  EXPECT_EQ(Q::CharWidth(*control), control->Canvas()->TextWidth("H"));
  // Proves the cell really grew. With a height still at 16, the row count and page checks could
  // pass on stale values.
  ASSERT_GT(Q::CharHeight(*control), 16);
  EXPECT_EQ(Q::VisibleRows(*control), 160 / Q::CharHeight(*control));
  // A page is one row less than the window shows.
  EXPECT_EQ(ScrollBarState(Window(), SB_VERT).Page, Q::VisibleRows(*control) - 1);
  EXPECT_EQ(control->Canvas()->Font().Name(), OtherFixed) << "the canvas draws with a copy";
  EXPECT_FALSE(backend().DrawLog(Window()).empty()) << "repainted";
  for (const auto& op : backend().DrawLog(Window())) {
    // The font matters for text output alone, so fills and other operations are skipped.
    if (op.Op != THeadlessDrawOp::TextOut) continue;
    EXPECT_EQ(op.Font.Name, OtherFixed);
  }
}

TEST_F(FontTest, ProportionalFontIsRefusedAndNothingChanges) {
  MakeControl(640, 160);
  LoadCounting(1600);
  const std::string name = control->GetFont()->Name();
  const int height = control->GetFont()->Height();
  const int rows = Q::VisibleRows(*control);
  TFont font;
  font.SetName(Proportional);
  // Unlike the current height, so a refusal that came after part of the font had been applied
  // would be seen.
  font.SetHeight(-24);
  backend().ClearDrawLog(Window());

  EXPECT_EQ(RaisedMessage<EQuindle>([&] { control->SetFont(&font); }), "Font must have the same width");

  // The font object, the canvas's copy, the cell, the layout and the window are checked in turn:
  // the pitch test has to come before any of them is touched.
  EXPECT_EQ(control->GetFont()->Name(), name);
  EXPECT_EQ(control->GetFont()->Height(), height);
  EXPECT_EQ(control->Canvas()->Font().Name(), name);
  EXPECT_EQ(Q::CharWidth(*control), 8);
  EXPECT_EQ(Q::CharHeight(*control), 16);
  EXPECT_EQ(Q::VisibleRows(*control), rows);
  EXPECT_TRUE(backend().DrawLog(Window()).empty());
}

TEST_F(FontTest, ChangingTheFontObjectDirectlyRemeasuresWithoutAPitchTest) {
  MakeControl(640, 160);
  LoadCounting(64);
  control->GetFont()->SetHeight(-32);
  EXPECT_EQ(Q::CharHeight(*control), control->Canvas()->TextHeight("H"));
  EXPECT_EQ(Q::VisibleRows(*control), 160 / Q::CharHeight(*control));
  EXPECT_GT(Q::CharHeight(*control), 16);

  // Only the property writer tests the pitch.
  control->GetFont()->SetName(Proportional);
  EXPECT_EQ(control->GetFont()->Name(), Proportional);
  EXPECT_EQ(control->Canvas()->Font().Name(), Proportional);
}

TEST_F(FontTest, ChangingTheSizeOfTheFontRemeasuresAndLaysOutAgain) {
  const struct {
    const char* name;
    int points;
  } cases[] = {{"smaller", 6}, {"larger", 24}};
  for (const auto& c : cases) {
    // A fresh control for each case starts again from the 16 pixel cell, which the inequality
    // below relies on.
    MakeControl(640, 160);
    LoadCounting(1600);
    backend().ClearDrawLog(Window());
    control->GetFont()->SetSize(c.points);
    EXPECT_EQ(control->Canvas()->Font().Size(), c.points) << c.name;
    EXPECT_EQ(Q::CharHeight(*control), control->Canvas()->TextHeight("H")) << c.name;
    EXPECT_EQ(Q::CharWidth(*control), control->Canvas()->TextWidth("H")) << c.name;
    EXPECT_NE(Q::CharHeight(*control), 16) << c.name;
    EXPECT_EQ(Q::VisibleRows(*control), 160 / Q::CharHeight(*control)) << c.name;
    // The page never drops below 1, even where visible rows minus one would be 0.
    EXPECT_EQ(ScrollBarState(Window(), SB_VERT).Page, std::max(Q::VisibleRows(*control) - 1, 1)) << c.name;
    EXPECT_FALSE(backend().DrawLog(Window()).empty()) << c.name << ": repainted";
  }
}

TEST_F(FontTest, FontChangeWhileFocusedGivesTheCaretTheNewCellSize) {
  MakeControl(640, 160);
  LoadCounting(64);
  control->SetFocus();
  ASSERT_EQ(CaretState().Height, 16);
  control->GetFont()->SetHeight(-32);
  const int w = Q::CharWidth(*control), h = Q::CharHeight(*control);
  ASSERT_GT(h, 16);
  EXPECT_EQ(CaretState().Width, w);
  EXPECT_EQ(CaretState().Height, h);
  EXPECT_TRUE(CaretState().Visible());
  EXPECT_EQ(CaretState().X, control->GetHexAreaLeft()) << "on the first digit of byte 0, in the new cells";
  // Hides add up on this platform and a new caret starts hidden, so exactly one more show than
  // hides leaves it visible. A surplus hide would keep it invisible after later redraws.
  EXPECT_EQ(CaretState().Shows, CaretState().Hides + 1);
  control->DrawAllRow();
  EXPECT_TRUE(CaretState().Visible());
}

TEST_F(FontTest, FontChangeWithoutTheFocusMakesNoCaret) {
  MakeControl(640, 160);
  LoadCounting(64);
  control->GetFont()->SetHeight(-32);
  EXPECT_FALSE(CaretState().Created);
}

TEST_F(FontTest, NullFontChangesNothing) {
  MakeControl();
  const std::string name = control->GetFont()->Name();
  EXPECT_NO_THROW(control->SetFont(nullptr));
  EXPECT_EQ(control->GetFont()->Name(), name);
}

TEST_F(FontTest, MeasuringDoesNothingElse) {
  MakeControl();
  LoadCounting(64);
  // Deliberately wrong values. InitCharSize has to correct the width from 3 to 8 but leave the row
  // count at 2, which a layout would have recomputed.
  Q::CharWidth(*control) = 3;
  Q::VisibleRows(*control) = 2;
  backend().ClearDrawLog(Window());
  control->InitCharSize();
  EXPECT_EQ(Q::CharWidth(*control), 8);
  EXPECT_EQ(Q::VisibleRows(*control), 2) << "no re-layout";
  EXPECT_TRUE(backend().DrawLog(Window()).empty()) << "no repaint";
}

TEST_F(FontTest, AFontTallerThanThePlatformDrawsIsRefusedAndTheCellStays) {
  MakeControl();
  LoadCounting(300);
  // One past each end, then far outside. The last value is the lowest int whose negation still
  // fits.
  for (int height : {MaxFontHeight + 1, -MaxFontHeight - 1, 1 << 30, -2147483647}) {
    TFont font;
    // Starts from the current font, so name and height are what differ; the name check below then
    // shows that neither was taken.
    font.Assign(*control->GetFont());
    font.SetName("Courier New");
    font.SetHeight(height);
    EXPECT_EQ(RaisedMessage<EArgumentError>([&] { control->SetFont(&font); }),
              "Font height " + std::to_string(height) + " is out of range (-32767..32767)");
    EXPECT_EQ(control->GetFont()->Name(), "Fixedsys");
    EXPECT_EQ(Q::CharHeight(*control), 16);
  }
  TFont tallest;
  tallest.Assign(*control->GetFont());
  // The limit itself is allowed.
  tallest.SetHeight(-MaxFontHeight);
  EXPECT_NO_THROW(control->SetFont(&tallest));
  EXPECT_EQ(Q::CharHeight(*control), MaxFontHeight);
  // No expectation follows: moving to the end, typing and painting with the tallest cell just have
  // to finish without throwing.
  control->SetFocus();
  DeliverKeyDown(*control, VK_END, ssCtrl);
  DeliverChar(*control, 'A');
  backend().ProcessPaints();
}

}  // namespace
